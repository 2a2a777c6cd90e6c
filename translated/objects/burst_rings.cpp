// The burst rings: once the level has failed and level object B has ended its
// run, a red layer covers the screen and up to two ring models grow at level
// object B's position, the second starting more than 10 retraces after the
// first. The first ring's size sets the radius in which standing buildings
// start their effect. The draw advances the rings; they grow without limit.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/overlay_commands.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;

// Game data: the rings' start scales and growth, the radius factor and the ring model.
constexpr uint32_t kBurstFirstScale = 0x8030C7D8;   // f32
constexpr uint32_t kBurstGrowth = 0x8030C7E0;       // f64, per drawn frame
constexpr uint32_t kBurstSecondScale = 0x8030C7E8;  // f32
constexpr uint32_t kBurstRadiusFactor = 0x8030C7EC;  // f32: ring 0's scale to level units
constexpr uint32_t kBurstRingData = 0x802FFF38;      // segment 6 of the ring model
constexpr uint32_t kBurstRingList = 0x80300A68;
constexpr uint32_t kBurstSecondDelay = 10;  // retraces, exceeded
constexpr float kBurstLevelUnit = 0.03125f;
constexpr uint32_t kBurstRingsPerBuffer = 2;
constexpr uint32_t kBurstMatrixSize = 64;

// The frame: the translation, the scale and their product as float matrices.
constexpr uint32_t kBurstFrame = 0xD8;
constexpr uint32_t kBurstTranslation = 0x18;
constexpr uint32_t kBurstScale = 0x58;
constexpr uint32_t kBurstPlacement = 0x98;

class BurstRings {
public:
    BurstRings(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          cursor_word_(ctx->u32(a0)),
          buffer_(static_cast<uint8_t>(ctx->u32(a1))),
          frame_(rdram, ctx, kBurstFrame) {}

    void run() {
        if (gLevelFailed.get(rdram_) == 0) return;
        start();
        qv::GfxCursor list(rdram_, qv::read_u32(rdram_, cursor_word_));
        f3d::pipe_sync(list);
        f3d::set_other_mode_h(list, 6, 2, 0xC0);  // colour dither off
        if (gBurstRingCount.get(rdram_) != 0) red_layer(list);
        for (uint32_t i = 0; i < gBurstRingCount.get(rdram_); ++i) ring(list, i);
        second_ring();
        f3d::pipe_sync(list);
        f3d::set_other_mode_h(list, 6, 2, 0);  // colour dither back to its default
        f3d::pipe_sync(list);
        qv::write_u32(rdram_, cursor_word_, list.address());
        if (gBurstRingCount.get(rdram_) != 0) {
            const float radius = qv::read_f32(rdram_, gBurstRingScale.at(0)) * qv::read_f32(rdram_, kBurstRadiusFactor);
            qv::call_guest(rdram_, ctx_, func_802AC1A0, qv::trunc_w(radius));
        }
    }

private:
    // The first ring starts with the first drawn frame after level object B's run ended.
    void start() {
        if (gByte_803EF6FF.get(rdram_) == 0 || gBurstRingCount.get(rdram_) != 0) return;
        gBurstRingCount.set(rdram_, 1);
        qv::write_f32(rdram_, gBurstRingScale.at(0), qv::read_f32(rdram_, kBurstFirstScale));
        gBurstLastTick.set(rdram_, Scheduler::retrace_count(rdram_));
    }

    void second_ring() {
        const uint32_t now = Scheduler::retrace_count(rdram_);
        if (!(gBurstLastTick.get(rdram_) + kBurstSecondDelay < now) || gBurstRingCount.get(rdram_) != 1) return;
        gBurstLastTick.set(rdram_, now);
        qv::write_f32(rdram_, gBurstRingScale.at(1), qv::read_f32(rdram_, kBurstSecondScale));
        gBurstRingCount.set(rdram_, 2);
    }

    static void red_layer(qv::GfxCursor& list) {
        f3d::pipe_sync(list);
        f3d::set_other_mode_l(list, 3, 29, 0x00504240);  // translucent surface, no z
        f3d::set_combine(list, 0xFCFFFFFF, 0xFFFDF6FB);  // primitive colour and alpha
        f3d::set_prim_color(list, 0, 0, 0x3700009B);
        f3d::fill_rectangle(list, 0, 0, 319, 239);
    }

    // Ring i at level object B, scaled by its size before this frame's growth.
    void ring(qv::GfxCursor& list, uint32_t i) {
        const uint32_t translation = frame_.at(kBurstTranslation), scale = frame_.at(kBurstScale);
        const uint32_t placement = frame_.at(kBurstPlacement);
        auto level_unit = [&](uint32_t axis) {
            return static_cast<float>(qv::read_s32(rdram_, gRouteObjectPos.at(axis))) * kBurstLevelUnit;
        };
        qv::call_guest(rdram_, ctx_, guTranslateF, translation, level_unit(0), level_unit(1), level_unit(2));
        const float s = qv::read_f32(rdram_, gBurstRingScale.at(i));
        qv::call_guest(rdram_, ctx_, guScaleF, scale, s, s, s);
        qv::write_f32(rdram_, gBurstRingScale.at(i),
                      static_cast<float>(static_cast<double>(s) + qv::read_f64(rdram_, kBurstGrowth)));
        const uint32_t slot = gBurstRingMatrices.address + kBurstMatrixSize * (kBurstRingsPerBuffer * buffer_ + i);
        qv::call_guest(rdram_, ctx_, guMtxCatF, scale, translation, placement);
        qv::call_guest(rdram_, ctx_, guMtxF2L, placement, slot);
        f3d::pipe_sync(list);
        f3d::set_prim_color(list, 0, 0, 0xFF000064);
        f3d::matrix(list, f3d::kMtxLoad, physical(slot));
        f3d::segment(list, 6, physical(kBurstRingData));
        f3d::call_list(list, physical(kBurstRingList));
        f3d::matrix(list, f3d::kMtxLoad, qv::segmented_address(2, FrameRecord::kIdentity));
    }

    uint32_t physical(uint32_t address) { return overlay_physical(rdram_, ctx_, address); }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t cursor_word_;
    uint32_t buffer_;
    qv::GuestStackFrame frame_;
};

}  // namespace

// Level init: no rings.
QV_GUEST_FUNCTION(0x80282728, func_80282728) {
    gBurstRingCount.set(rdram, 0);
    gBurstLastTick.set(rdram, 0);
}

// Draw: a0 = the guest address of the display-list pointer, a1 = the draw buffer index (low byte).
QV_GUEST_FUNCTION(0x8028273C, func_8028273C) { BurstRings(rdram, ctx).run(); }
