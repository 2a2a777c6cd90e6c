// Synthetic workloads for the frame matching, interpolation and debugger
// tests: the arrays the geometry processor and the State would fill for a few
// cameras, world transforms, draws, tiles and lookAts, and for the debugger
// the screen geometry of draws, rectangles, load operations, warnings and
// S2D commands.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "renderer/gpu/frame_interpolation.h"
#include "renderer/gpu/frame_matching.h"
#include "renderer/gpu/workload.h"

namespace frame_test {

using Kiln::Matrix4;

Matrix4 translationMatrix(float x, float y, float z);
Matrix4 rotationZ(float degrees);
Matrix4 rotationY(float degrees);
Matrix4 scaleMatrix(float x, float y, float z);
// A right-handed perspective for row vectors (w = -z).
Matrix4 perspectiveMatrix(float fovYRadians, float aspect, float nearPlane, float farPlane);

class WorkloadBuilder {
public:
    explicit WorkloadBuilder(Kiln::Workload& workload);

    uint32_t group(const Kiln::TransformGroup& group);
    // A view-projection transform whose merged matrix is view × projection.
    uint32_t camera(const Matrix4& view, const Matrix4& projection, uint32_t groupIndex = 0);
    // A world transform owning `positions.size() / 3` new vertices (texture
    // coordinates from `texcoords`, zeros when empty).
    uint32_t world(const Matrix4& matrix, uint32_t groupIndex = 0, const std::vector<float>& positions = {},
                   const std::vector<float>& texcoords = {});
    // A framebuffer pair 320 pixels wide whose scissor covers it.
    void pair(uint32_t colorAddress = 0x100000);
    void projection(uint32_t type, uint32_t transform);
    // A draw of world transforms [minWorld, maxWorld] in the last projection.
    // (Draws are not counted into `drawCallCount`: `countDraws` sets it.)
    Kiln::DrawCall& draw(uint32_t minWorld, uint32_t maxWorld, uint32_t triangles = 1, uint32_t geometryMode = 0);
    uint32_t tile(const Kiln::RDPTile& tile, uint64_t tmemHash = 0);
    uint32_t lookAt(const Kiln::RSPLookAt& lookAt);

    // A draw-call tile; `nativeSampler` fills the GPU tile's field.
    uint32_t callTile(uint64_t tmemHash, uint32_t nativeSampler = 0, bool fromTileCopy = false);
    // The draw's tiles become [first, first + count).
    static void useTiles(Kiln::DrawCall& call, uint32_t first, uint32_t count);
    // A rectangle draw (10.2 corners) in the last projection.
    Kiln::DrawCall& rectangle(const Kiln::FixedRect& rect);
    // A triangle of screen vertices (x, y, z each) appended to the faces of
    // the last draw of an indexed (perspective or orthographic) projection.
    void screenTriangle(const std::array<std::array<float, 3>, 3>& corners);
    // A triangle of corner positions appended to the last draw of a
    // non-indexed projection.
    void cornerTriangle(const std::array<std::array<float, 3>, 3>& corners);
    // The workload's draw total becomes the number of draws of all pairs.
    void countDraws();
    uint32_t loadOperation(uint32_t type, uint16_t lrt);
    void warning(uint32_t kind, const std::string& text, uint32_t a, uint32_t b = 0, uint32_t c = 0);
    void s2dCommand(uint32_t pair, uint32_t projection, uint32_t firstCall, uint32_t callCount, uint64_t hash);

    Kiln::Workload& workload;

private:
    Kiln::DrawCall& lastDraw();
};

// Four workloads and four game frames, matched as the workload thread does.
struct MatchingSetup {
    MatchingSetup();

    Kiln::Workload& workload(uint32_t ring) { return (*workloads)[ring]; }
    // Rebuilds frame `frame` from ring slot `ring`.
    void prepare(uint32_t frame, uint32_t ring);
    // Matches frame `current` against frame `previous` (no velocity upload expected).
    void match(uint32_t current, uint32_t previous);

    std::unique_ptr<std::array<Kiln::Workload, 4>> workloads;
    std::array<Kiln::GameFrame, 4> frames;
    bool uploadedVelocities = false;
    bool tilesChanged = false;
    bool lookAtsChanged = false;
};

}  // namespace frame_test
