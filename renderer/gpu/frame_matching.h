// Frame matching: for every camera, world transform, texture tile and lookAt
// of a new game frame, which one of the previous game frame stands for the
// same thing. The workload thread runs it once per game frame, after the
// frame's workloads are recorded and before its display frames are drawn;
// frame interpolation then reads the match records it leaves in the two
// game-frame records.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "renderer/base/matrix4.h"
#include "renderer/gpu/matrix_decomposition.h"
#include "renderer/tools/preset_scene.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

class BufferUploader;
struct InterpolationContext;
struct TransformGroup;
struct UploadSet;
struct Workload;

// Sum of the absolute differences of the 16 elements.
float matrixDistance(const Matrix4& a, const Matrix4& b);

struct TransformMatch {
    std::array<DecomposedTransform, 2> decompositions{};
    Lanes4 translationDelta{};  // the last translation step, for the automatic position mode
    uint8_t currentSlot = 0;    // the current frame's decomposition; the other is the previous frame's
    bool interpolatePosition = false;
    bool interpolateRotation = false;
    bool interpolateScale = false;
    bool interpolateSkew = false;
    bool interpolatePerspective = false;
    bool decompositionEnabled = true;
    uint32_t previousIndex = 0;
    bool matched = false;

    // Everything but `previousIndex` and `matched`.
    void copyHistory(const TransformMatch& other);
    // The matrix at weight x between the previous matrix a and the current b.
    Matrix4 interpolate(float x, const Matrix4& a, const Matrix4& b, bool spherical) const;
};

struct TileMatch {
    Lanes4 delta{};  // per-frame step of uls, ult, lrs, lrt
    Lanes4 base{};   // where the coordinates start at weight 0
    bool matched = false;
};

struct LookAtMatch {
    Lanes4 deltaX{};  // current minus previous
    Lanes4 deltaY{};
    bool matched = false;
};

struct GameFrameWorkload {
    std::vector<TransformMatch> viewTransforms;
    std::vector<TransformMatch> worldTransforms;
    std::vector<TileMatch> tiles;
    std::vector<LookAtMatch> lookAts;
    // What of the previous workload is already paired.
    std::vector<bool> takenWorldTransforms;
    std::vector<bool> takenTiles;
    std::vector<bool> takenLookAts;
    uint32_t previousWorkload = 0;  // ring index
    bool valid = false;
};

struct ProjectionReference {
    uint32_t workloadIndex = 0;  // ring index
    uint32_t framebufferPairIndex = 0;
    uint32_t projectionIndex = 0;
};
using ProjectionGroup = std::vector<ProjectionReference>;

struct GameFrame {
    PresetScene scene;
    std::array<GameFrameWorkload, 4> workloads;  // by ring index
    std::vector<ProjectionGroup> perspectiveGroups;
    std::vector<ProjectionGroup> orthographicGroups;
    std::vector<uint32_t> workloadIndices;  // in submission order
    bool matched = false;
};

#pragma pack(push, 4)
// The draw-call fields two draws must share to be paired (hashed as bytes).
struct DrawCallMatchKey {
    uint64_t combine = 0;
    uint64_t otherMode = 0;
    uint32_t geometryMode = 0;
    uint32_t triangleCount = 0;
    uint32_t groupIdHash = 0;  // h = h * 33 ^ id over the draw's world transforms
};
#pragma pack(pop)
static_assert(sizeof(DrawCallMatchKey) == 28);

// The three distances of a candidate world-transform pair.
struct TransformPairScore {
    float translation = 3.4028235e38f;
    float rotation = 3.4028235e38f;
    float screen = 3.4028235e38f;
    bool valid = false;
};

// Which velocity arrays of a workload matching rewrote.
struct VelocityChanges {
    bool positions = false;
    bool texcoords = false;
};

class FrameInterpolator {
public:
    using Workloads = std::array<Workload, 4>;

    // Rebuilds `frame` from the `count` workloads just recorded.
    static void prepareFrame(GameFrame& frame, Workloads& workloads, const uint32_t* workloadIndices, uint32_t count);
    // Matches `current` against `previous` and queues the changed velocity
    // arrays through `uploader`.
    static void matchFrames(GameFrame& current, rhi::RenderDevice* device, Workloads& workloads,
                            const GameFrame& previous, BufferUploader* uploader, bool& uploadedVelocities,
                            bool& tilesChanged, bool& lookAtsChanged);
    // Some workload of the frame draws through the debugger's free camera.
    static bool usesFreeCamera(const GameFrame& frame, const Workloads& workloads);

    // The steps of matching.
    static bool sameProjectionGroup(const Workloads& workloads, const ProjectionReference& reference,
                                    const ProjectionGroup& group);
    static void indexTransformGroups(Workload& workload);
    // Pairs world transform `currentIndex` of `current` with `previousIndex`
    // of `previous`; `history` is the previous frame's record of that
    // workload when it has one.
    static void matchTransform(Workload& current, const Workload& previous, GameFrameWorkload& record,
                               const GameFrameWorkload* history, uint32_t currentIndex, uint32_t previousIndex,
                               VelocityChanges& changes);
    static TransformPairScore scoreTransformPair(const Matrix4& currentWorld, const Matrix4& currentViewProjection,
                                                 const Matrix4& previousWorld, const Matrix4& previousViewProjection,
                                                 const TransformMatch* previousRecord);
    // Steps 2 to 4 of `matchTransform`: the interpolation modes and the
    // decompositions of a newly paired transform.
    static void updateTransformMatch(TransformMatch& record, const Matrix4& previousMatrix,
                                     const Matrix4& currentMatrix, const TransformGroup& group, bool setPerspective);

    // Frame interpolation's passes, once per display frame.
    static void interpolateCameras(const InterpolationContext& context);
    static void uploadCameras(const InterpolationContext& context, UploadSet& uploads);
    static void interpolateWorlds(const InterpolationContext& context);
    static void uploadWorlds(const InterpolationContext& context, UploadSet& uploads);
    static void interpolateTiles(const InterpolationContext& context);
    static void uploadTiles(const InterpolationContext& context, UploadSet& uploads);
    static void interpolateLookAts(const InterpolationContext& context);
    static void uploadLookAts(const InterpolationContext& context, UploadSet& uploads);
};

}  // namespace Kiln
