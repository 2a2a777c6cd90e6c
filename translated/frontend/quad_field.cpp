// The field of 128 small textured squares that drifts toward the viewer
// behind the level-select globe: its static display list, with its own
// projection and view, the seeding of a square at a random place, the draw
// of the field in a frame and its flight from frame to frame. The vertices
// live in each frame graphics buffer's field table, reached through segment
// 2, so the one list draws whichever buffer segment 2 points at.
#include <cstdlib>
#include <utility>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_records.h"

namespace {

constexpr uint32_t kFieldFar = 0x8020F080;  // f32: far plane of the field's projection
constexpr uint32_t kAspect = 0x3FAAAAAB;    // 4/3 in single precision
constexpr uint32_t kQuadBytes = 4 * ObjectVtx::kSize;
constexpr uint32_t kTableBytes = LevelSelectFrame::kFieldQuads * kQuadBytes;
constexpr uint32_t kQuadsPerLoad = 16 / 4;  // one vertex load: four quads
constexpr uint32_t kPictureEvery = 43;      // quads 0, 43 and 86 load the next picture
constexpr uint32_t kPictureBytes = 512;     // 16 x 16 texels of 16 bits
constexpr uint32_t kSquareLow = 55, kSquareHigh = 54;  // corners from the centre
constexpr uint16_t kTextureEnd = 960;                  // 15 texels in s10.5

uint32_t field_table(uint32_t buffer) { return FrameRecord::at(buffer) + LevelSelectFrame::kFieldVertices; }

// Commands of the list: the normalisation, two matrices and G_TEXTURE; per
// load of four quads the load, a pipe sync and eight triangles; three
// picture loads of seven; the closing sync and G_ENDDL.
constexpr uint32_t kLoads = LevelSelectFrame::kFieldQuads / kQuadsPerLoad;
constexpr uint32_t kFieldListCommands = 4 + kLoads * (2 + 2 * kQuadsPerLoad) + 3 * 7 + 2;

int32_t random_in(uint8_t* rdram, GuestCpuContext* ctx, int32_t low, int32_t high) {
    qv::call_guest(rdram, ctx, func_8026A828, low, high);
    return qv::result_s32(ctx);
}

void load_picture(qv::GfxCursor& c, uint32_t picture) {
    using namespace qv::f3d;
    const TileAxes clamped{.cm_t = kClamp, .cm_s = kClamp};
    set_texture_image(c, kRgba, kSize16, 1, picture);
    set_tile(c, kRgba, kSize16, 0, 0, 7, 0, clamped);
    load_sync(c);
    load_block(c, 7, 255, 512);
    pipe_sync(c);
    set_tile(c, kRgba, kSize16, 4, 0, 0, 0, clamped);
    set_tile_size(c, 0, 0, 0, 60, 60);
}

}  // namespace

// Builds the field's list and seeds all 128 squares in both buffers; v0 = the list.
QV_GUEST_FUNCTION(0x801F2E20, func_801F2E20) {
    constexpr uint32_t kFrameSize = 0x48;
    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    const uint32_t matrices = frontend_heap::take(rdram, 128, "field matrices", frontend_heap::kFrontEndSegment);
    qv::call_guest(rdram, ctx, guPerspective, matrices, gQuadFieldPerspNorm.address, 45.0f, kAspect, 100.0f,
                   qv::read_f32(rdram, kFieldFar), 1.0f);
    qv::call_guest(rdram, ctx, guLookAt, matrices + 64, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);

    const uint32_t list = frontend_heap::take(rdram, 8 * kFieldListCommands, "field list", frontend_heap::kFrontEndSegment);
    qv::GfxCursor c(rdram, list);
    qv::f3d::rdp_half_1(c, gQuadFieldPerspNorm.get(rdram));
    qv::f3d::matrix(c, qv::f3d::kMtxProjection | qv::f3d::kMtxLoad, matrices);
    qv::f3d::matrix(c, qv::f3d::kMtxLoad, matrices + 64);
    qv::f3d::texture(c, 0x8000, 0x8000, 0, 0, true);
    const uint32_t table = field_table(0);
    uint32_t pictures = 0;
    for (uint32_t g = 0; g < kLoads; ++g) {
        qv::f3d::vertices(c, 16, 0, qv::segmented_address(2, LevelSelectFrame::kFieldVertices + g * 16 * ObjectVtx::kSize));
        qv::f3d::pipe_sync(c);
        for (uint32_t k = 0; k < kQuadsPerLoad; ++k) {
            const uint32_t q = kQuadsPerLoad * g + k;
            if (q % kPictureEvery == 0) load_picture(c, gLevelSelectFieldTexture.get(rdram) + kPictureBytes * pictures++);
            qv::f3d::triangle(c, 4 * k, 4 * k + 1, 4 * k + 2);
            qv::f3d::triangle(c, 4 * k, 4 * k + 2, 4 * k + 3);

            const int32_t z = random_in(rdram, ctx, 0, 25000);
            qv::call_guest(rdram, ctx, func_801FDCA4, table, q, z);
            const uint16_t texture[4][2] = {{0, 0}, {0, kTextureEnd}, {kTextureEnd, kTextureEnd}, {kTextureEnd, 0}};
            for (uint32_t v = 0; v < 4; ++v) {
                const uint32_t vertex = ObjectVtx::at(table + q * kQuadBytes, v);
                qv::write_u16(rdram, vertex + ObjectVtx::kS, texture[v][0]);
                qv::write_u16(rdram, vertex + ObjectVtx::kT, texture[v][1]);
            }
        }
    }
    const uint32_t copy = field_table(1);
    for (uint32_t b = 0; b < kTableBytes; ++b) qv::write_u8(rdram, copy + b, qv::read_u8(rdram, table + b));
    qv::f3d::pipe_sync(c);
    qv::f3d::end_list(c);
    qv::call_guest(rdram, ctx, guest_empty_function, table, kTableBytes);  // osWritebackDCache
    qv::return_u32(ctx, list);
}

// Seeds square a1 of the field table a0 at depth a2: its speed, then a random
// centre; its corners at -55 and +54 from the centre.
QV_GUEST_FUNCTION(0x801FDCA4, func_801FDCA4) {
    const uint32_t table = ctx->u32(qv::reg::a0);
    const uint32_t quad = ctx->u32(qv::reg::a1);
    const auto z = static_cast<uint16_t>(ctx->u32(qv::reg::a2));
    qv::write_u8(rdram, gQuadFieldSpeeds.at(quad), static_cast<uint8_t>(random_in(rdram, ctx, 80, 200)));
    const int32_t x = random_in(rdram, ctx, -4000, 4000);
    const int32_t y = random_in(rdram, ctx, -4000, 4000);
    const int32_t low = static_cast<int32_t>(kSquareLow), high = static_cast<int32_t>(kSquareHigh);
    const int32_t corners[4][2] = {{x - low, y - low}, {x - low, y + high}, {x + high, y + high}, {x + high, y - low}};
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t vertex = ObjectVtx::at(table + quad * kQuadBytes, v);
        qv::write_u16(rdram, vertex + ObjectVtx::kX, static_cast<uint16_t>(corners[v][0]));
        qv::write_u16(rdram, vertex + ObjectVtx::kY, static_cast<uint16_t>(corners[v][1]));
        qv::write_u16(rdram, vertex + ObjectVtx::kZ, z);
    }
}

namespace {

constexpr uint32_t kSpeedDivisor = 0x80210538;   // f64
constexpr uint32_t kCentreWindowX = 0x80210540;  // f64 each, over the zoom
constexpr uint32_t kCentreWindowY = 0x80210548;
constexpr float kStepScale = 40.0f;   // field units per degree of the view's step
constexpr int32_t kFieldEdge = 4000;  // beyond it a quad is wrapped or replaced
constexpr float kWrapHalf = 3890.0f;  // a wrap brings a coordinate into [-3890, 3890)
constexpr int32_t kNoMinimum = 0x40000000;
constexpr uint32_t kReseedDepth = 25000;

int16_t vertex_half(const uint8_t* rdram, uint32_t vertex, uint32_t field) {
    return qv::read_s16(rdram, vertex + field);
}
void set_vertex_half(uint8_t* rdram, uint32_t vertex, uint32_t field, int32_t value) {
    qv::write_u16(rdram, vertex + field, static_cast<uint16_t>(value));
}
int16_t to_half(double value) { return static_cast<int16_t>(qv::trunc_w(value)); }

// One frame of the field: this buffer's table from the other buffer's.
class FieldAnimation {
public:
    FieldAnimation(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run();

private:
    // Per quad: the smallest |x| and |y| of its moved vertices and the last
    // coordinate beyond the edge in each axis (0 for none).
    struct Moved {
        int32_t min_x = kNoMinimum, min_y = kNoMinimum;
        int32_t over_x = 0, over_y = 0;
        int16_t last_z = 0;
    };

    Moved move(uint32_t quad);
    bool wrap(uint32_t quad, const Moved& moved);
    int16_t wrapped(int16_t value);

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t table_ = 0, previous_ = 0;
    float step_x_ = 0.0f, step_y_ = 0.0f;
};

void FieldAnimation::run() {
    const uint32_t frame_index = gFrameIndex.get(rdram_);
    table_ = field_table(frame_index);
    previous_ = field_table(frame_index ^ 1);
    const float zoom = gLevelSelectZoom.get(rdram_);
    for (uint32_t j = 0; j < LevelSelectFrame::kFieldQuads; ++j) {
        const Moved moved = move(j);
        const bool reseed = wrap(j, moved);
        const bool centred = qv::read_f64(rdram_, kCentreWindowX) / double{zoom} > double(moved.min_x) &&
                             qv::read_f64(rdram_, kCentreWindowY) / double{zoom} > double(moved.min_y);
        if (reseed || moved.last_z < 0 || centred) qv::call_guest(rdram_, ctx_, func_801FDCA4, table_, j, kReseedDepth);
    }
}

// Toward the viewer at the quad's speed and, on the globe, sideways with the view's steps.
FieldAnimation::Moved FieldAnimation::move(uint32_t quad) {
    const bool on_globe = gLevelSelectRegion.get(rdram_) == LevelSelectRegion::kGlobe;
    const float sx = on_globe ? qv::read_f32(rdram_, gLevelSelectAngleStep.at(0)) * kStepScale : 0.0f;
    const float sy = on_globe ? qv::read_f32(rdram_, gLevelSelectAngleStep.at(1)) * kStepScale : 0.0f;
    const float speed = float(qv::read_u8(rdram_, gQuadFieldSpeeds.at(quad))) * gLevelSelectZoom.get(rdram_);
    const double depth_step = double{speed} / qv::read_f64(rdram_, kSpeedDivisor);
    Moved moved;
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t from = ObjectVtx::at(previous_ + quad * kQuadBytes, v);
        const uint32_t to = ObjectVtx::at(table_ + quad * kQuadBytes, v);
        const int16_t x = to_half(float(vertex_half(rdram_, from, ObjectVtx::kX)) - sx);
        const int16_t y = to_half(float(vertex_half(rdram_, from, ObjectVtx::kY)) + sy);
        const int16_t z = to_half(double(vertex_half(rdram_, from, ObjectVtx::kZ)) - depth_step);
        set_vertex_half(rdram_, to, ObjectVtx::kX, x);
        set_vertex_half(rdram_, to, ObjectVtx::kY, y);
        set_vertex_half(rdram_, to, ObjectVtx::kZ, z);
        const int32_t ax = std::abs(int32_t{x}), ay = std::abs(int32_t{y});
        if (ax > kFieldEdge) moved.over_x = x;
        if (ay > kFieldEdge) moved.over_y = y;
        if (ax < moved.min_x) moved.min_x = ax;
        if (ay < moved.min_y) moved.min_y = ay;
        moved.last_z = z;
    }
    return moved;
}

int16_t FieldAnimation::wrapped(int16_t value) {
    qv::call_guest(rdram_, ctx_, func_801FD6B8, 0.0f, float(value), kWrapHalf);
    return to_half(qv::result_f32(ctx_));
}

// In an axis with a vertex beyond the edge every vertex wraps; true when one
// kept its side (the quad straddles the edge and is replaced).
bool FieldAnimation::wrap(uint32_t quad, const Moved& moved) {
    if (moved.over_x == 0 && moved.over_y == 0) return false;
    bool reseed = false;
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t vertex = ObjectVtx::at(table_ + quad * kQuadBytes, v);
        for (const auto& [over, field] :
             {std::pair{moved.over_x, ObjectVtx::kX}, std::pair{moved.over_y, ObjectVtx::kY}}) {
            if (over == 0) continue;
            const int16_t old = vertex_half(rdram_, vertex, field);
            const int16_t now = wrapped(old);
            set_vertex_half(rdram_, vertex, field, now);
            if (int32_t{old} * int32_t{now} > 0) reseed = true;
        }
    }
    return reseed;
}

}  // namespace

// The field's render state and its list (the vertices of the buffer segment 2
// points at) at a0; v0 = a0 + 72.
QV_GUEST_FUNCTION(0x801FE5D0, func_801FE5D0) {
    using namespace qv::f3d;
    qv::GfxCursor c(rdram, ctx->u32(qv::reg::a0));
    pipe_sync(c);
    set_other_mode_h(c, 20, 2, 0);  // one cycle
    clear_geometry_mode(c, 0xFFFFFFFF);
    set_geometry_mode(c, kShade | kSmoothShading);
    set_other_mode_l(c, 3, 29, 0x0F0A7008);
    set_combine(c, 0xFCFFFFFF, 0xFFFCF279);  // TEXEL0 in both cycles
    set_other_mode_h(c, 12, 2, 0x00002000);  // bilinear
    call_list(c, gLevelSelectFieldList.get(rdram));
    pipe_sync(c);
    qv::return_u32(ctx, c.address());
}

// One frame of the field's flight: this buffer's quads from the other
// buffer's, wrapped at the edges and replaced through func_801FDCA4 when they
// pass the viewer, come near the centre or straddle an edge.
QV_GUEST_FUNCTION(0x801FD748, func_801FD748) { FieldAnimation(rdram, ctx).run(); }
