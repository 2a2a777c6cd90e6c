// The RDU beacons: the level load, the per-frame collection, the camera-facing
// draw and the two index operations of the level snapshot.
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/objects/overlay_commands.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;

constexpr uint32_t kRduUncollectedTexture = 0x802F9A00;  // 16 x 16 RGBA32
constexpr uint32_t kRduCollectedTexture = 0x802F9E00;
constexpr uint32_t kRduYawSentinel = 0x8030BFC0;  // f32 stored as the last yaw at load
constexpr uint32_t kRduYawOffset = 0x8030BFC8;    // f64 taken from the camera yaw
constexpr uint32_t kRduMessageEvent = 70;
constexpr uint32_t kRduMessageFrom = 4;
constexpr uint32_t kRduLevelKindAlternate = 64;
constexpr uint32_t kRduSound = 39, kRduSoundAlternate = 59;
constexpr int32_t kRduEffectRaise = 5;
constexpr GameState kRduKeepOrderState = state_lo(64);

int32_t rdu_grid(const uint8_t* rdram, uint32_t field) { return qv::read_s32(rdram, GridInfo::at(0) + field); }

// The low 8 bits of the cell of (x, z) for cells of the given width and depth.
uint8_t rdu_cell(const uint8_t* rdram, int32_t x, int32_t z, int32_t width, int32_t depth, uint32_t break_address) {
    const auto columns = static_cast<int16_t>(qv::read_u16(rdram, GridInfo::at(0) + GridInfo::kWidth));
    const int32_t row = qv::div32(z, depth, break_address).quotient;
    const int32_t column = qv::div32(x, width, break_address).quotient;
    return static_cast<uint8_t>(qv::add32(qv::mul32(row, columns), column));
}

uint32_t rdu_beacon(const uint8_t* rdram, uint32_t index) { return RduBeacon::at(gRduBeacons.get(rdram), index); }

bool rdu_state_keeps_order(const uint8_t* rdram) { return gGameState.get(rdram) == kRduKeepOrderState; }

void rdu_copy_template(uint8_t* rdram, uint32_t to) {
    for (uint32_t offset = 0; offset < RduBeacon::kVertexSetSize; offset += 4) {
        qv::write_u32(rdram, to + offset, qv::read_u32(rdram, gRduQuadTemplate.address + offset));
    }
}

// The standard block load of a 16 x 16 RGBA 32-bit texture into tile 7, then render tile 0.
void rdu_texture_load(uint8_t* rdram, GuestCpuContext* ctx, qv::GfxCursor& list, uint32_t texture) {
    qv::call_guest(rdram, ctx, osVirtualToPhysical, texture);
    f3d::set_texture_image(list, f3d::kRgba, f3d::kSize32, 1, qv::result_u32(ctx));
    const f3d::TileAxes clamp{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp};
    f3d::set_tile(list, f3d::kRgba, f3d::kSize32, 0, 0, 7, 0, clamp);
    f3d::load_sync(list);
    f3d::load_block(list, 7, 0xFF, 0x100);
    f3d::pipe_sync(list);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize32, 4, 0, 0, 0, clamp);
    f3d::set_tile_size(list, 0, 0, 0, 15 * 4, 15 * 4);
}

// The draw, step by step: set-up, the quad rebuild on a yaw change, then
// the uncollected and the collected beacons, each after its texture.
class RduDraw {
public:
    RduDraw(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor_word)
        : rdram_(rdram), ctx_(ctx), cursor_word_(cursor_word), list_(rdram, qv::read_u32(rdram, cursor_word)),
          frame_(rdram, ctx, 0x70) {}

    void run() {
        set_up();
        const float yaw = gCameraYaw.get(rdram_);
        if (!(yaw == gRduLastYaw.get(rdram_))) rebuild(yaw);
        rdu_texture_load(rdram_, ctx_, list_, kRduUncollectedTexture);
        beacons(false);
        f3d::pipe_sync(list_);
        rdu_texture_load(rdram_, ctx_, list_, kRduCollectedTexture);
        beacons(true);
        f3d::pipe_sync(list_);
        qv::write_u32(rdram_, cursor_word_, list_.address());
        gRduLastYaw.set(rdram_, gCameraYaw.get(rdram_));
    }

private:
    // Above the outgoing stack arguments (sp+16..sp+24 of the transform call):
    // the float matrix, then the three results.
    static constexpr uint32_t kRotation = 0x20;
    static constexpr uint32_t kResults = 0x60;

    void set_up() { world_quad_render_state(list_); }

    void rebuild(float yaw) {
        const uint8_t set = gRduVertexBuffer.get(rdram_) ^ 1;
        gRduVertexBuffer.set(rdram_, set);
        const auto angle = static_cast<float>(static_cast<double>(yaw) - qv::read_f64(rdram_, kRduYawOffset));
        const uint32_t rotation = frame_.at(kRotation);
        qv::call_guest(rdram_, ctx_, guRotateF, rotation, std::bit_cast<uint32_t>(angle), std::bit_cast<uint32_t>(0.0f),
                       std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(0.0f));
        int16_t offset[4][3];
        const uint32_t results = frame_.at(kResults);
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t vertex = ObjectVtx::at(gRduQuadTemplate.address, j);
            auto coordinate = [&](uint32_t field) {
                return std::bit_cast<uint32_t>(static_cast<float>(qv::read_s16(rdram_, vertex + field)));
            };
            qv::call_guest(rdram_, ctx_, guMtxXFMF, rotation, coordinate(ObjectVtx::kX), coordinate(ObjectVtx::kY),
                           coordinate(ObjectVtx::kZ), results, results + 4, results + 8);
            for (uint32_t axis = 0; axis < 3; ++axis) {
                offset[j][axis] = static_cast<int16_t>(qv::trunc_w(qv::read_f32(rdram_, results + 4 * axis)));
            }
        }
        const uint32_t count = gRduTotal.get(rdram_);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t r = rdu_beacon(rdram_, i);
            for (uint32_t j = 0; j < 4; ++j) {
                const uint32_t vertex = ObjectVtx::at(RduBeacon::vertex_set(r, set), j);
                for (uint32_t axis = 0; axis < 3; ++axis) {
                    const int16_t at = qv::read_s16(rdram_, r + RduBeacon::kX + 2 * axis);
                    qv::write_s16(rdram_, vertex + ObjectVtx::kX + 2 * axis, static_cast<int16_t>(offset[j][axis] + at));
                }
            }
        }
    }

    void beacons(bool collected) {
        const uint32_t count = gRduTotal.get(rdram_);
        const uint8_t set = gRduVertexBuffer.get(rdram_);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t r = rdu_beacon(rdram_, i);
            if ((qv::read_u8(rdram_, r + RduBeacon::kCollected) != 0) != collected) continue;
            qv::call_guest(rdram_, ctx_, func_80270A54, r);
            if (qv::result_u32(ctx_) != 1) continue;
            f3d::vertices(list_, 4, 0, RduBeacon::vertex_set(r, set));
            f3d::triangle(list_, 0, 1, 2);
            f3d::triangle(list_, 0, 2, 3);
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    qv::GfxCursor list_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Level load: a0 = first 6-byte beacon entry, a1 = the list's end.
QV_GUEST_FUNCTION(0x8026FBB0, func_8026FBB0) {
    uint32_t entry = ctx->u32(a0);
    const uint32_t end = ctx->u32(a1);
    gRduTotal.set(rdram, 0);
    gRdusFound.set(rdram, 0);
    if (!rdu_state_keeps_order(rdram)) {
        qv::write_u16(rdram, gRduCollectOrder.at(0), 0);
        gRduCollectOrderCount.set(rdram, 0);
    }
    gRduBeacons.set(rdram, gHeapTop.get(rdram));
    gRduVertexBuffer.set(rdram, 0);
    gRduLastYaw.set(rdram, qv::read_f32(rdram, kRduYawSentinel));
    const int32_t width = qv::shift_right_arith(rdu_grid(rdram, GridInfo::kCellX), 5);
    const int32_t depth = qv::shift_right_arith(rdu_grid(rdram, GridInfo::kCellZ), 5);
    while (entry != end) {
        const uint16_t index = gRduTotal.get(rdram);
        const uint32_t r = rdu_beacon(rdram, index);
        const int16_t x = qv::read_s16(rdram, entry);
        const int16_t y = qv::read_s16(rdram, entry + 2);
        const int16_t z = qv::read_s16(rdram, entry + 4);
        qv::write_s16(rdram, r + RduBeacon::kX, x);
        qv::write_s16(rdram, r + RduBeacon::kY, y);
        qv::write_s16(rdram, r + RduBeacon::kZ, z);
        qv::write_u8(rdram, r + RduBeacon::kCollected, 0);
        qv::write_u8(rdram, r + RduBeacon::kCell, rdu_cell(rdram, x, z, width, depth, 0x8026FBB0));
        rdu_copy_template(rdram, RduBeacon::vertex_set(r, 0));
        rdu_copy_template(rdram, RduBeacon::vertex_set(r, 1));
        entry += RduBeaconEntry::kSize;
        gRduTotal.set(rdram, static_cast<uint16_t>(index + 1));
    }
    gHeapTop.set(rdram, gHeapTop.get(rdram) + RduBeacon::kSize * gRduTotal.get(rdram));
}

// Per-frame update: collects every uncollected beacon of the player's cell
// within the pick-up radius of the current vehicle type.
QV_GUEST_FUNCTION(0x8026FEC4, func_8026FEC4) {
    qv::GuestStackFrame frame(rdram, ctx, 0x28);  // the distance call's stack arguments
    const int32_t px = gPlayerPos.get(rdram), py = qv::read_s32(rdram, gPlayerPos.at(1));
    const int32_t pz = qv::read_s32(rdram, gPlayerPos.at(2));
    const uint8_t player_cell =
        rdu_cell(rdram, px, pz, rdu_grid(rdram, GridInfo::kCellX), rdu_grid(rdram, GridInfo::kCellZ), 0x8026FEC4);
    bool sound_played = false;
    for (uint32_t i = 0; i < gRduTotal.get(rdram); ++i) {
        const uint32_t r = rdu_beacon(rdram, i);
        if (qv::read_u8(rdram, r + RduBeacon::kCell) != player_cell || qv::read_u8(rdram, r + RduBeacon::kCollected) != 0) {
            continue;
        }
        const int32_t x = qv::read_s16(rdram, r + RduBeacon::kX);
        const int32_t y = qv::read_s16(rdram, r + RduBeacon::kY);
        const int32_t z = qv::read_s16(rdram, r + RduBeacon::kZ);
        qv::call_guest(rdram, ctx, func_8026A6F0, px >> 5, py >> 5, pz >> 5, x, y, z);
        const int32_t distance = qv::result_s32(ctx);
        if (distance >= qv::read_s32(rdram, gRduPickupRadius.at(gVehicleType.get(rdram)))) continue;

        const auto found = static_cast<uint16_t>(gRdusFound.get(rdram) + 1);
        gRdusFound.set(rdram, found);
        if (found >= kRduMessageFrom && gPaused.get(rdram) == 0) qv::call_guest(rdram, ctx, func_8026AD30, kRduMessageEvent);
        if (!rdu_state_keeps_order(rdram)) {
            const int32_t n = gRduCollectOrderCount.get(rdram);
            // Each collection writes entries n and n + 1; past the room the second would land on the count.
            if (n < 0 || static_cast<uint32_t>(n) + 1 >= RduBeacon::kCollectOrderRoom) {
                qv::fatal_event("gRduCollectOrder", gRduCollectOrder.address);
            }
            qv::write_u16(rdram, gRduCollectOrder.at(static_cast<uint32_t>(n) + 1), static_cast<uint16_t>(i));
            qv::write_u16(rdram, gRduCollectOrder.at(static_cast<uint32_t>(n)), static_cast<uint16_t>(i));
            gRduCollectOrderCount.set(rdram, n + 1);
        }
        qv::call_guest(rdram, ctx, func_802AC544, x, y + kRduEffectRaise, z);
        qv::write_u8(rdram, r + RduBeacon::kCollected, 1);
        if (!sound_played) {
            sound_played = true;
            const uint32_t sound = gLevelKind.get(rdram) == kRduLevelKindAlternate ? kRduSoundAlternate : kRduSound;
            qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), sound, 0u);
        }
    }
}

// Draw: a0 = the guest address of the frame's display-list pointer.
QV_GUEST_FUNCTION(0x802701A8, func_802701A8) { RduDraw(rdram, ctx, ctx->u32(a0)).run(); }

// v0 = the collected byte of beacon a0.
QV_GUEST_FUNCTION(0x8026FE6C, func_8026FE6C) {
    qv::return_u32(ctx, qv::read_u8(rdram, rdu_beacon(rdram, ctx->u32(a0)) + RduBeacon::kCollected));
}

// Marks beacon a0 collected and counts it (the snapshot restore).
QV_GUEST_FUNCTION(0x8026FE8C, func_8026FE8C) {
    qv::write_u8(rdram, rdu_beacon(rdram, ctx->u32(a0)) + RduBeacon::kCollected, 1);
    gRdusFound.set(rdram, static_cast<uint16_t>(gRdusFound.get(rdram) + 1));
}

// v0 = 1 when beacon a0's cell byte is in the frame's cell list, else 0.
QV_GUEST_FUNCTION(0x80270A54, func_80270A54) {
    const uint8_t cell = qv::read_u8(rdram, ctx->u32(a0) + RduBeacon::kCell);
    for (uint32_t entry = gVisibleCells.address;; entry += 2) {
        const uint16_t listed = qv::read_u16(rdram, entry);
        if (listed == 0xFFFF) {
            qv::return_u32(ctx, 0);
            return;
        }
        if (listed == cell) {
            qv::return_u32(ctx, 1);
            return;
        }
    }
}
