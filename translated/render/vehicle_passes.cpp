// The level's vehicles in the frame: the ground shadow of each object type
// as a translucent textured quad, the shadow of the first type-0xFE record,
// each vehicle's own display lists, all in three passes that the frame list
// interleaves with the level's geometry, and the shrink-and-spin matrices of
// the level-failed sequence that both apply to the controlled vehicle.
//
// The shadow quads' vertices go to the frame record's vertex room and their
// matrices to one slot per object-type record; a thirteenth quad or a record
// index past the matrix room would overwrite the next areas of the record,
// so either ends the program with a fatal event naming the area.
#include <cstdint>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace f3d = qv::f3d;

constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kVertexBytes = 16;
constexpr uint32_t kShadowImage32 = 0x802FA940;  // the 32 x 32 IA8 image of the special shadow
constexpr uint8_t kSpecialSurface = 0x65;
constexpr uint8_t kTypeFree = 0xFD, kTypeSpecial = 0xFE, kTypeHidden = 0xFF;
// f64 angle factors of the code segment's data: degrees per 4096 units.
constexpr uint32_t kExtraHeadingFactor = 0x803087B8;
constexpr uint32_t kUnturnFactor = 0x803087C0;
constexpr uint32_t kTiltXFactor = 0x803087C8;
constexpr uint32_t kTiltZFactor = 0x803087D0;
constexpr uint32_t kHeadingFactor = 0x803087D8;
constexpr uint32_t kSpecialHeadingFactor = 0x803087E0;
constexpr uint32_t kFailSpinScaleStep = 0x803087E8;
constexpr uint32_t kFailSpinEffect = 19;
constexpr uint32_t kFailSpinEffectValue = 400000;
constexpr uint8_t kShadowGrey = 10, kShadowAlpha = 140;

uint32_t shadow_segment(uint32_t offset) { return qv::segmented_address(2, offset); }

// The spin of the level-failed sequence applies while the level has failed
// and its objective kind is neither 0x01 nor 0x80.
bool fail_spin_runs(const uint8_t* rdram) { return gLevelFailed.get(rdram) != 0 && (gLevelKind.get(rdram) & 0x81) == 0; }

// Records of type 0 (the driver on foot) are drawn only while the driver is
// not aboard, after a vehicle was boarded or in the states that always show him.
bool type_zero_drawn(const uint8_t* rdram) {
    if (gDriverAboard.get(rdram) != 0) return false;
    return gByte_803649EC.get(rdram) != 0 || (gGameStateLo.get(rdram) & 0x1801) != 0;
}

// The skips both passes share: type 0 by its rule, hidden 0xFF records, and
// every type but 0xFD while the two level-object flags are both set.
bool skipped_type(const uint8_t* rdram, uint32_t type) {
    if (type == 0 && !type_zero_drawn(rdram)) return true;
    if (type == kTypeHidden && gByte_803EF6FF.get(rdram) != 0) return true;
    return type != kTypeFree && gByte_80364A84.get(rdram) != 0 && gFocusPointMode.get(rdram) != 0;
}

// What every shadow is drawn with: textured, shaded, translucent, no depth.
void shadow_state_block(qv::GfxCursor& list) {
    f3d::pipe_sync(list);
    f3d::set_other_mode_h(list, 19, 1, 0x00080000);  // texture perspective on
    f3d::set_other_mode_h(list, 20, 2, 0);           // one cycle
    f3d::clear_geometry_mode(list, 0xFFFFFFFF);
    f3d::set_geometry_mode(list, f3d::kShade | f3d::kSmoothShading | f3d::kCullBack | f3d::kLod);
    f3d::texture(list, 0xFFFF, 0xFFFF, 0, 0, true);
    f3d::set_combine(list, 0xFC121824, 0xFF33FFFF);  // texel 0 x shade, colour and alpha
    f3d::set_other_mode_h(list, 12, 2, 0x00002000);  // bilinear
    f3d::set_other_mode_l(list, 3, 29, 0x00504340);
}

// The shadow image into tile 0: a record's own 64 x 64 one or the 32 x 32 one.
void load_shadow_texture(qv::GfxCursor& list, uint32_t image, uint32_t side) {
    const f3d::TileAxes clamp{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp};
    const uint32_t texels = side * side / 2;  // loaded as 16-bit texels
    const uint32_t line = side / 8;           // 64-bit words per row of 8-bit texels
    f3d::set_texture_image(list, f3d::kIa, f3d::kSize16, 1, qv::physical_address(image));
    f3d::set_tile(list, f3d::kIa, f3d::kSize16, 0, 0, 7, 0, clamp);
    f3d::load_sync(list);
    f3d::load_block(list, 7, texels - 1, 2048 / line);
    f3d::pipe_sync(list);
    f3d::set_tile(list, f3d::kIa, f3d::kSize8, line, 0, 0, 0, clamp);
    f3d::set_tile_size(list, 0, 0, 0, 4 * (side - 1), 4 * (side - 1));
}

void write_shadow_vertex(uint8_t* rdram, uint32_t vertex, int16_t x, int16_t z, int16_t s, int16_t t) {
    qv::write_s16(rdram, vertex + 0, x);
    qv::write_s16(rdram, vertex + 2, 0);
    qv::write_s16(rdram, vertex + 4, z);
    qv::write_u16(rdram, vertex + 6, 0);
    qv::write_s16(rdram, vertex + 8, s);
    qv::write_s16(rdram, vertex + 10, t);
    qv::write_u8(rdram, vertex + 12, kShadowGrey);
    qv::write_u8(rdram, vertex + 13, kShadowGrey);
    qv::write_u8(rdram, vertex + 14, kShadowGrey);
    qv::write_u8(rdram, vertex + 15, kShadowAlpha);
}

// The four corners of a quad of half sizes hx, hz, texture edge `edge` (10.5).
void write_shadow_quad(uint8_t* rdram, uint32_t first, int16_t hx, int16_t hz, int16_t edge) {
    const auto lo_x = static_cast<int16_t>(-hx), lo_z = static_cast<int16_t>(-hz);
    write_shadow_vertex(rdram, first + 0 * kVertexBytes, lo_x, hz, edge, edge);
    write_shadow_vertex(rdram, first + 1 * kVertexBytes, hx, hz, 0, edge);
    write_shadow_vertex(rdram, first + 2 * kVertexBytes, hx, lo_z, 0, 0);
    write_shadow_vertex(rdram, first + 3 * kVertexBytes, lo_x, lo_z, edge, 0);
}

void shadow_triangles(qv::GfxCursor& list, uint32_t vertices) {
    f3d::vertices(list, 4, 0, vertices);
    f3d::triangle(list, 0, 1, 2);
    f3d::triangle(list, 0, 2, 3);
}

// An object-type record's position in model units: the s32 fields >> 5, as s16.
int16_t model_coordinate(const uint8_t* rdram, uint32_t field) {
    return static_cast<int16_t>(qv::read_s32(rdram, field) >> 5);
}

// The first object-type record of a type, 0 when there is none.
uint32_t first_record_of_type(const uint8_t* rdram, uint8_t type) {
    const uint32_t end = gWord_803643CC.get(rdram);
    for (uint32_t r = gWord_803643C8.get(rdram); r < end; r += ObjectTypeRecord::kSize) {
        if (qv::read_u8(rdram, r + ObjectTypeRecord::kType) == type) return r;
    }
    return 0;
}

// Float matrices built in two scratch matrices of the caller's frame: the
// product so far and the next factor, each factor applied after the ones before.
class FloatMatrixChain {
public:
    FloatMatrixChain(uint8_t* rdram, GuestCpuContext* ctx, uint32_t product, uint32_t factor)
        : rdram_(rdram), ctx_(ctx), product_(product), factor_(factor) {}

    void rotate_y(float degrees) { next(guRotateF, degrees, 0.0f, 1.0f, 0.0f); }
    void rotate(float degrees, float x, float y, float z) { next(guRotateF, degrees, x, y, z); }
    void translate(float x, float y, float z) { next(guTranslateF, x, y, z); }
    void scale(float s) { next(guScaleF, s, s, s); }
    void store(uint32_t fixed) { qv::call_guest(rdram_, ctx_, guMtxF2L, product_, fixed); }

private:
    template <class... Args>
    void next(GuestFunction* builder, Args... args) {
        qv::call_guest(rdram_, ctx_, builder, empty_ ? product_ : factor_, args...);
        if (!empty_) qv::call_guest(rdram_, ctx_, guMtxCatF, product_, factor_, product_);
        empty_ = false;
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t product_, factor_;
    bool empty_ = true;
};

// An angle in 4096 units to degrees with the routine's own f64 factor.
float degrees(const uint8_t* rdram, int32_t angle, uint32_t factor) {
    return static_cast<float>(static_cast<double>(angle) * qv::read_f64(rdram, factor) / 4096.0);
}

// The frame: outgoing argument words (guRotateF's z), then two float matrices.
constexpr uint32_t kPassFrameSize = 0xA0;
constexpr uint32_t kPassProduct = 0x18;
constexpr uint32_t kPassFactor = 0x58;

class ShadowPass {
public:
    ShadowPass(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), cursor_word_(ctx->u32(qv::reg::a0)), record_(ctx->u32(qv::reg::a1)),
          pass_(ctx->u32(qv::reg::a2) & 0xFF), frame_(rdram, ctx, kPassFrameSize),
          list_(rdram, qv::read_u32(rdram, cursor_word_)) {}

    void run() {
        if (pass_ == 0) gShadowVertexCount.set(rdram_, 0);
        shadow_state_block(list_);
        const uint32_t first = gWord_803643C8.get(rdram_), end = gWord_803643CC.get(rdram_);
        uint32_t index = 0;
        for (uint32_t r = first; r < end; r += ObjectTypeRecord::kSize, ++index) {
            if (!drawn(r)) continue;
            draw(r, index);
        }
        qv::write_u32(rdram_, cursor_word_, list_.address());
    }

private:
    bool drawn(uint32_t r) const {
        const uint8_t type = qv::read_u8(rdram_, r + ObjectTypeRecord::kType);
        if (type == kTypeSpecial || skipped_type(rdram_, type)) return false;
        return qv::read_u8(rdram_, r + ObjectTypeRecord::kPlacementKind) == pass_;  // the shadow's pass
    }

    void draw(uint32_t r, uint32_t index) {
        if (index >= FrameRecord::kShadowMatrixRoom) qv::fatal_event("shadow_matrices_full", r);
        const uint32_t k = gShadowVertexCount.get(rdram_);
        if (k + 4 > FrameRecord::kShadowVertexRoom) qv::fatal_event("shadow_vertices_full", r);

        const uint8_t type = qv::read_u8(rdram_, r + ObjectTypeRecord::kType);
        const int16_t x = model_coordinate(rdram_, r + ObjectTypeRecord::kX);
        const int16_t y = model_coordinate(rdram_, r + ObjectTypeRecord::kPlacementHeight);
        const int16_t z = model_coordinate(rdram_, r + ObjectTypeRecord::kZ);
        const int16_t hx = qv::read_s16(rdram_, r + ObjectTypeRecord::kFirstParameter);
        const int16_t hz = qv::read_s16(rdram_, r + ObjectTypeRecord::kSecondParameter);
        const int16_t tilt_x = qv::read_s16(rdram_, r + ObjectTypeRecord::kAngle1);
        const int16_t heading = qv::read_s16(rdram_, r + ObjectTypeRecord::kAngle2);
        const int16_t tilt_z = qv::read_s16(rdram_, r + ObjectTypeRecord::kAngle3);
        const bool special = type == gVehicleType.get(rdram_) && gTopSurfaceClass.get(rdram_) == kSpecialSurface;

        const uint32_t matrix = FrameRecord::kShadowMatrices + kMatrixBytes * index;
        FloatMatrixChain m(rdram_, ctx_, frame_.at(kPassProduct), frame_.at(kPassFactor));
        if (special) m.rotate_y(degrees(rdram_, gHalf_80364440.get(rdram_), kExtraHeadingFactor));
        m.rotate_y(degrees(rdram_, -heading, kUnturnFactor));
        m.rotate(degrees(rdram_, tilt_x, kTiltXFactor), 1.0f, 0.0f, 0.0f);
        m.rotate(degrees(rdram_, tilt_z, kTiltZFactor), 0.0f, 0.0f, 1.0f);
        m.rotate_y(degrees(rdram_, heading, kHeadingFactor));
        m.translate(x, y, z);
        m.store(record_ + matrix);

        const uint32_t side = special ? 32 : 64;
        load_shadow_texture(list_, special ? kShadowImage32 : r + ObjectTypeRecord::kPicture, side);
        const uint32_t vertices = FrameRecord::kShadowVertices + kVertexBytes * k;
        write_shadow_quad(rdram_, record_ + vertices, hx, hz, static_cast<int16_t>((side - 1) * 32));
        gShadowVertexCount.set(rdram_, k + 4);

        const bool spin = fail_spin_runs(rdram_) && type == gVehicleType.get(rdram_);
        if (spin) f3d::matrix(list_, f3d::kMtxPush, shadow_segment(FrameRecord::kFailSpinVehicle));
        f3d::matrix(list_, f3d::kMtxPush, shadow_segment(matrix));
        shadow_triangles(list_, shadow_segment(vertices));
        f3d::pop_matrix(list_);
        if (spin) f3d::pop_matrix(list_);
        f3d::pipe_sync(list_);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_, record_, pass_;
    qv::GuestStackFrame frame_;
    qv::GfxCursor list_;
};

}  // namespace

// a0 = address of the list pointer, a1 = the frame record, a2 = the pass (low byte).
QV_GUEST_FUNCTION(0x8024E4F4, func_8024E4F4) {
    ShadowPass pass(rdram, ctx);
    pass.run();
}

// a0 = address of the list pointer, a1 = the frame record: the type-0xFE shadow.
QV_GUEST_FUNCTION(0x8024F520, func_8024F520) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0), record = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    shadow_state_block(list);
    if (const uint32_t r = first_record_of_type(rdram, kTypeSpecial); r != 0) {
        load_shadow_texture(list, r + ObjectTypeRecord::kPicture, 64);
        write_shadow_quad(rdram, record + FrameRecord::kSpecialShadowVertices,
                          qv::read_s16(rdram, r + ObjectTypeRecord::kFirstParameter),
                          qv::read_s16(rdram, r + ObjectTypeRecord::kSecondParameter), 0x7E0);
        qv::call_guest(rdram, ctx, guTranslate, record + FrameRecord::kSpecialShadowTranslation,
                       static_cast<float>(model_coordinate(rdram, r + ObjectTypeRecord::kX)),
                       static_cast<float>(model_coordinate(rdram, r + ObjectTypeRecord::kPlacementHeight)),
                       static_cast<float>(model_coordinate(rdram, r + ObjectTypeRecord::kZ)));
        qv::call_guest(rdram, ctx, guRotate, record + FrameRecord::kSpecialShadowRotation,
                       degrees(rdram, qv::read_s16(rdram, CatcherBlock::kHeadingCopy), kSpecialHeadingFactor), 0.0f, 1.0f, 0.0f);
        f3d::matrix(list, f3d::kMtxPush, shadow_segment(FrameRecord::kSpecialShadowTranslation));
        f3d::matrix(list, 0, shadow_segment(FrameRecord::kSpecialShadowRotation));
        shadow_triangles(list, shadow_segment(FrameRecord::kSpecialShadowVertices));
        f3d::pop_matrix(list);
    }
    qv::write_u32(rdram, cursor_word, list.address());
}

// a0 = address of the list pointer, a1 = the pass (low byte): each vehicle's model lists.
QV_GUEST_FUNCTION(0x8024FC2C, func_8024FC2C) {
    const uint32_t cursor_word = ctx->u32(qv::reg::a0), pass = ctx->u32(qv::reg::a1) & 0xFF;
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    qv::GfxCursor list(rdram, qv::read_u32(rdram, cursor_word));
    const uint32_t end = VehicleRecord::list_end(rdram);
    for (uint32_t v = VehicleRecord::kFirst; v < end; v += VehicleRecord::kSize) {
        const uint32_t type = qv::read_u32(rdram, v + VehicleRecord::kType);
        if (skipped_type(rdram, type)) continue;
        f3d::segment(list, 6, qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, v + VehicleRecord::kModelSegment)));
        const bool own_buffer = (gGameStateLo.get(rdram) & 0x1801) != 0 && (type == 0 || type == kTypeSpecial);
        const uint32_t variant = own_buffer ? gFrameIndex.get(rdram) : gShownFrameIndex.get(rdram);
        const uint32_t segment7 = variant == 0 ? VehicleRecord::kBufferEven : VehicleRecord::kBufferOdd;
        f3d::segment(list, 7, qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, v + segment7)));
        f3d::pipe_sync(list);
        f3d::set_env_color(list, qv::read_u32(rdram, v + VehicleRecord::kWord60) & 0xFF);  // the model's alpha
        f3d::clear_geometry_mode(list, 0xFFFFFFFF);
        if (fail_spin_runs(rdram) && type == gVehicleType.get(rdram)) {
            f3d::matrix(list, f3d::kMtxLoad, shadow_segment(FrameRecord::kFailSpinPlayer));
        }
        if (pass < 3) {
            const uint32_t lists = variant == 0 ? VehicleRecord::kCopyTables : VehicleRecord::kModelTables;
            f3d::call_list(list, qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, v + lists + 4 * pass)));
        }
        f3d::matrix(list, f3d::kMtxLoad, shadow_segment(FrameRecord::kIdentity));
    }
    qv::write_u32(rdram, cursor_word, list.address());
}

// The level-failed sequence's two matrices and its step; nothing unless it runs.
QV_GUEST_FUNCTION(0x802502EC, func_802502EC) {
    if (!fail_spin_runs(rdram)) return;
    qv::GuestStackFrame frame(rdram, ctx, kPassFrameSize);
    const uint32_t record = FrameRecord::at(gFrameIndex.get(rdram));
    const float scale = gFailSpinScale.get(rdram), angle = gFailSpinAngle.get(rdram);

    // About a point: T(-P) x S(s) x Y(angle) x T(+P).
    const auto spin_about = [&](float x, float y, float z, uint32_t offset) {
        FloatMatrixChain m(rdram, ctx, frame.at(kPassProduct), frame.at(kPassFactor));
        m.translate(-x, -y, -z);
        m.scale(scale);
        m.rotate_y(angle);
        m.translate(x, y, z);
        m.store(record + offset);
    };
    const auto player = [&](uint32_t i) {
        return static_cast<float>(static_cast<double>(static_cast<float>(qv::read_s32(rdram, gPlayerPos.at(i)))) / 32.0);
    };
    spin_about(player(0), player(1), player(2), FrameRecord::kFailSpinPlayer);
    if (const uint32_t r = first_record_of_type(rdram, gVehicleType.get(rdram)); r != 0) {
        spin_about(model_coordinate(rdram, r + ObjectTypeRecord::kX),
                   model_coordinate(rdram, r + ObjectTypeRecord::kPlacementHeight),
                   model_coordinate(rdram, r + ObjectTypeRecord::kZ), FrameRecord::kFailSpinVehicle);
    }

    if (gFailSpinDone.get(rdram) == 0) {
        float next = static_cast<float>(static_cast<double>(scale) - qv::read_f64(rdram, kFailSpinScaleStep));
        if (next < 0.0f) next = 0.0f;
        gFailSpinScale.set(rdram, next);
    }
    if (gFailSpinScale.get(rdram) == 0.0f && gFailSpinDone.get(rdram) == 0) {
        qv::call_guest(rdram, ctx, func_802AC61C, qv::read_s32(rdram, gPlayerPos.at(0)),
                       qv::read_s32(rdram, gPlayerPos.at(1)), qv::read_s32(rdram, gPlayerPos.at(2)), kFailSpinEffect,
                       kFailSpinEffectValue);
        gFailSpinDone.set(rdram, 1);
    }
    const float speed = gFailSpinSpeed.get(rdram);
    gFailSpinAngle.set(rdram, gFailSpinAngle.get(rdram) + speed);
    gFailSpinSpeed.set(rdram, static_cast<float>(static_cast<double>(speed) + 3.0));
}
