// The level-select scene: seven bodies in a tree (node 6 the root, node 3 the
// globe that carries the levels), each turning about its parent at its own
// rate. Once per frame the walk rebuilds every node's matrices on a stack of
// float matrices and finds its world position and camera eye; the camera then
// looks from the eye of the current region's body at that body, the body
// lists are built, sorted by distance and called farthest first.
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

// The walk's stack of five float matrices, depth d at +64d: the identity on
// top (depth 4), each level of the tree one below its parent.
constexpr uint32_t kMatrixStack = 0x80217A10;
constexpr uint32_t kFloatMatrixBytes = 64;
constexpr int32_t kStackTop = 4;
constexpr qv::GuestVar<int32_t> gWord_80217B50{0x80217B50};  // the walk's depth
constexpr qv::GuestVar<float> gFloat_80217B60{0x80217B60};   // the camera's target x, y, z

constexpr uint32_t kTurnRate = 0x8020F090;     // f64
constexpr uint32_t kTurnDivisor = 0x8020F098;  // f64
constexpr uint32_t kGlobe = SceneNode::at(SceneNode::kGlobe);
constexpr uint32_t kRoot = SceneNode::at(SceneNode::kRoot);
constexpr uint32_t kNodeMatricesBytes = SceneNodeMatrices::kSize;
constexpr uint32_t kSortComparison = 0x801F36B0;  // func_801F36B0: farthest first

uint32_t stack_matrix(int32_t depth) { return kMatrixStack + kFloatMatrixBytes * static_cast<uint32_t>(depth); }

float node_float(const uint8_t* rdram, uint32_t node, uint32_t field) { return qv::read_f32(rdram, node + field); }

// The body's scale: its size over the globe's.
float body_scale(const uint8_t* rdram, uint32_t node) {
    return node_float(rdram, node, SceneNode::kBodySize) / node_float(rdram, kGlobe, SceneNode::kBodySize);
}

class SceneWalk {
public:
    SceneWalk(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    // The nodes of the sibling list from first, each with its children.
    void run(uint32_t first) {
        uint32_t visited = 0;
        for (uint32_t node = first; node != 0; node = qv::read_u32(rdram_, node + SceneNode::kNextSibling)) {
            // Seven nodes make no longer list: a sibling that comes round again would walk for ever.
            if (++visited > SceneNode::kCount) qv::fatal_event("scene_depth", node);
            visit(node);
        }
    }

private:
    static constexpr uint32_t kFrameSize = 0x70;
    static constexpr uint32_t kLatitude = 0x18;     // f32 0.0
    static constexpr uint32_t kPoint = 0x1C;        // f32 x, y, z
    static constexpr uint32_t kTranslation = 0x28;  // float matrix

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }

    void turn(uint32_t node);
    void visit(uint32_t node);

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
};

// One frame's turn at the rate the node's period gives against the globe's.
void SceneWalk::turn(uint32_t node) {
    const float period = node_float(rdram_, node, SceneNode::kTurnPeriod);
    if (period == 0.0f) return;
    const double globe_period = node_float(rdram_, kGlobe, SceneNode::kTurnPeriod);
    const double step =
        globe_period * qv::read_f64(rdram_, kTurnRate) / double{period} / qv::read_f64(rdram_, kTurnDivisor);
    const double angle = node_float(rdram_, node, SceneNode::kAngle);
    qv::write_f32(rdram_, node + SceneNode::kAngle, static_cast<float>(angle + step * 60.0 / 60.0));
}

void SceneWalk::visit(uint32_t node) {
    const auto k = static_cast<uint32_t>(SceneNode::index_of(node));
    const uint32_t frame_index = gFrameIndex.get(rdram_);
    const float scale = body_scale(rdram_, node);
    turn(node);

    // Its place on the circle about the parent, in the plane of latitude 0.
    const uint32_t point = frame_.at(kPoint);
    qv::write_f32(rdram_, frame_.at(kLatitude), 0.0f);
    call(func_801FD484, frame_.at(kLatitude), node + SceneNode::kAngle, point, point + 4, point + 8,
         node_float(rdram_, node, SceneNode::kDistance));
    const uint32_t translation = frame_.at(kTranslation);
    call(guTranslateF, translation, -qv::read_f32(rdram_, point), -qv::read_f32(rdram_, point + 4),
         -qv::read_f32(rdram_, point + 8));
    call(guScale, SceneNodeMatrices::scale(k, frame_index), scale, scale, scale);

    // The node's matrix one below its parent's; the stack holds four levels below the identity.
    const int32_t depth = gWord_80217B50.get(rdram_);
    if (depth < 1 || depth > kStackTop) qv::fatal_event("scene_depth", node);
    call(guMtxCatF, stack_matrix(depth), translation, stack_matrix(depth - 1));
    gWord_80217B50.set(rdram_, depth - 1);
    call(guMtxF2L, stack_matrix(depth - 1), SceneNodeMatrices::accumulated(k, frame_index));
    call(guest_empty_function, SceneNodeMatrices::at(k), kNodeMatricesBytes);  // osWritebackDCache

    call(func_801F4C3C, node, scale);
    call(func_801F374C, qv::read_u32(rdram_, node + SceneNode::kFirstChild));
    gWord_80217B50.set(rdram_, gWord_80217B50.get(rdram_) + 1);
}

// The scene of one frame into the list at p, for the frame graphics buffer b.
class Scene {
public:
    Scene(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    uint32_t run(uint32_t p, uint32_t buffer);

private:
    static constexpr uint32_t kFrameSize = 0x30;

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    void place_camera(uint32_t buffer);

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
};

uint32_t Scene::run(uint32_t p, uint32_t buffer) {
    qv::GfxCursor c(rdram_, p);
    qv::f3d::rdp_half_1(c, gPerspNorm.get(rdram_));
    gWord_80217B50.set(rdram_, kStackTop);
    call(guMtxIdentF, stack_matrix(kStackTop));
    call(func_801F374C, kRoot);
    place_camera(buffer);
    call(func_801F4878, buffer + LevelSelectFrame::kBodyLists, buffer);
    call(func_802595E0, SceneDrawEntry::kFirst, SceneNode::kCount, SceneDrawEntry::kSize, kSortComparison);

    // Farthest first; on the globe the bodies nearer than it are hidden behind it.
    const bool on_globe = gLevelSelectRegion.get(rdram_) == LevelSelectRegion::kGlobe;
    bool globe_drawn = false;
    for (uint32_t j = 0; j < SceneNode::kCount; ++j) {
        const uint32_t entry = SceneDrawEntry::at(j);
        if (!(on_globe && globe_drawn)) qv::f3d::call_list(c, qv::read_u32(rdram_, entry + SceneDrawEntry::kList));
        if (qv::read_s32(rdram_, entry + SceneDrawEntry::kNode) == static_cast<int32_t>(SceneNode::kGlobe)) {
            globe_drawn = true;
        }
    }
    return c.address();
}

// The camera at the eye of the region's body, looking at the body.
void Scene::place_camera(uint32_t buffer) {
    const uint32_t body = SceneNode::at(static_cast<uint32_t>(gLevelSelectRegion.get(rdram_)));
    for (uint32_t i = 0; i < 3; ++i) {
        qv::write_f32(rdram_, gFloat_80217B54.at(i), node_float(rdram_, body, SceneNode::kEye + 4 * i));
        qv::write_f32(rdram_, gFloat_80217B60.at(i), node_float(rdram_, body, SceneNode::kPosition + 4 * i));
    }
    auto eye = [this](uint32_t i) { return qv::read_f32(rdram_, gFloat_80217B54.at(i)); };
    auto target = [this](uint32_t i) { return qv::read_f32(rdram_, gFloat_80217B60.at(i)); };
    call(guLookAt, buffer + LevelSelectFrame::kLookAt, eye(0) + 1.0f, eye(1), eye(2), target(0), target(1), target(2),
         0.0f, 1.0f, 0.0f);
}

}  // namespace

// The scene into the list at a0 for the frame graphics buffer a1; v0 = the
// position after its commands.
QV_GUEST_FUNCTION(0x801F3450, func_801F3450) {
    const uint32_t p = ctx->u32(qv::reg::a0), buffer = ctx->u32(qv::reg::a1);
    qv::return_u32(ctx, Scene(rdram, ctx).run(p, buffer));
}

// Walks the sibling list from node a0 (0: none) and the children of each.
QV_GUEST_FUNCTION(0x801F374C, func_801F374C) { SceneWalk(rdram, ctx).run(ctx->u32(qv::reg::a0)); }

// Node a0's world position (from the matrix at the walk's depth; not for the
// root) and its camera eye, at the zoom times its scale a1 (float bits) from
// it: on the globe under the two view angles, elsewhere at latitude 0 and
// longitude 0.
QV_GUEST_FUNCTION(0x801F4C3C, func_801F4C3C) {
    const uint32_t node = ctx->u32(qv::reg::a0);
    const float scale = std::bit_cast<float>(ctx->u32(qv::reg::a1));
    constexpr uint32_t kFrameSize = 0x28;
    constexpr uint32_t kLatitude = 0x18, kLongitude = 0x1C;  // f32 0.0 each
    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);

    if (node != kRoot) {
        const uint32_t world = stack_matrix(gWord_80217B50.get(rdram));
        const float w = qv::read_f32(rdram, world + 0x3C);
        for (uint32_t i = 0; i < 3; ++i) {
            qv::write_f32(rdram, node + SceneNode::kPosition + 4 * i, qv::read_f32(rdram, world + 0x30 + 4 * i) / w);
        }
    }
    const float radius = gLevelSelectZoom.get(rdram) * scale;
    const uint32_t eye = node + SceneNode::kEye;
    if (node == kGlobe) {
        qv::call_guest(rdram, ctx, func_801FD484, gLevelSelectAngleA.address, gLevelSelectAngleB.address, eye, eye + 4,
                       eye + 8, radius);
    } else {
        qv::write_f32(rdram, frame.at(kLatitude), 0.0f);
        qv::write_f32(rdram, frame.at(kLongitude), 0.0f);
        qv::call_guest(rdram, ctx, func_801FD484, frame.at(kLatitude), frame.at(kLongitude), eye, eye + 4, eye + 8,
                       radius);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t field = eye + 4 * i;
        qv::write_f32(rdram, field, qv::read_f32(rdram, field) + node_float(rdram, node, SceneNode::kPosition + 4 * i));
    }
}
