// The target marker: it locks onto the nearest remaining target once a side of
// the target's screen box shows, then for five pulses draws four arrow sprites
// just outside that box, coloured by the target's distance from level object
// B. It also fires the all-targets-gone event of levels of kind 1 once, and
// keeps the pointed-out list (which nothing in the game fills).
#include <bit>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"

namespace {

namespace f3d = qv::f3d;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;

constexpr uint32_t kMarkerQuadPoints = 4;
constexpr uint32_t kMarkerPointSize = 6;  // s16 x, y, z, level units
constexpr uint32_t kMarkerSides = 4;
constexpr uint32_t kMarkerFirstSlot = 16;  // the arrows take sprite slots 16..31
constexpr int32_t kMarkerPulseTop = 10;
constexpr int32_t kMarkerPulseTurns = 5;  // turning points of a lock
constexpr int32_t kMarkerArrowHalfSize = 8;
constexpr uint32_t kMarkerColourRamp = 0x8030C540;  // f32, game data
constexpr int32_t kMarkerRedDistance = 500;
constexpr int32_t kMarkerGreenDistance = 1501;
constexpr uint32_t kAllTargetsGoneMessage = 75;
constexpr uint32_t kAllTargetsGoneWindow = 0x803D;
constexpr uint32_t kPointedOutSlots = 10;
static_assert(gPointedOutQuads.at(kPointedOutSlots) == gMarkerDistance.address, "the list's ten slots");

// The frames of the marker draw and the prune: the projection's outgoing words up to sp+36, then
// the screen x and y it stores.
constexpr uint32_t kMarkerFrame = 0x38;
constexpr uint32_t kMarkerScreenX = 0x28;
constexpr uint32_t kMarkerScreenY = 0x2A;

struct SidePoint {
    int32_t x, y;
};

bool on_screen(SidePoint p) { return p.x > 10 && p.x < 310 && p.y > 10 && p.y <= 229; }

// The screen box of marker quads, widened point by point through the projection.
class ScreenBox {
public:
    ScreenBox(uint8_t* rdram, GuestCpuContext* ctx, uint32_t buffer, const qv::GuestStackFrame& frame)
        : rdram_(rdram), ctx_(ctx), buffer_(buffer), frame_(frame) {}

    void add_quad(uint32_t quad) {
        for (uint32_t i = 0; i < kMarkerQuadPoints; ++i) {
            const uint32_t point = quad + kMarkerPointSize * i;
            auto level = [&](uint32_t axis) {
                return std::bit_cast<uint32_t>(static_cast<float>(qv::read_s16(rdram_, point + 2 * axis)));
            };
            qv::call_guest(rdram_, ctx_, func_8027690C, buffer_, level(0), level(1), level(2),
                           frame_.at(kMarkerScreenX), frame_.at(kMarkerScreenY), 0u, 0u, 0u,
                           std::bit_cast<uint32_t>(1.0f));
            const int16_t x = qv::read_s16(rdram_, frame_.at(kMarkerScreenX));
            const int16_t y = qv::read_s16(rdram_, frame_.at(kMarkerScreenY));
            if (x < min_x_) min_x_ = x;
            if (x > max_x_) max_x_ = x;
            if (y < min_y_) min_y_ = y;
            if (y > max_y_) max_y_ = y;
        }
    }

    SidePoint side(uint32_t side, int32_t offset) const {
        const int32_t mid_x = min_x_ + (max_x_ - min_x_) / 2;
        const int32_t mid_y = min_y_ + (max_y_ - min_y_) / 2;
        switch (side) {
            case 0:
                return {mid_x, min_y_ - offset};
            case 1:
                return {mid_x, max_y_ + offset};
            case 2:
                return {min_x_ - offset, mid_y};
            default:
                return {max_x_ + offset, mid_y};
        }
    }

    // Whether a side point of the box with offset 0 is on screen, testing sides 0..3 in turn.
    bool any_side_on_screen() const {
        for (uint32_t s = 0; s < kMarkerSides; ++s) {
            if (on_screen(side(s, 0))) return true;
        }
        return false;
    }

private:
    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t buffer_;
    const qv::GuestStackFrame& frame_;
    int16_t min_x_ = 32767, max_x_ = -32768, min_y_ = 32767, max_y_ = -32768;
};

class TargetMarker {
public:
    TargetMarker(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          buffer_(ctx->u32(a0)),
          list_word_(ctx->u32(a1)),
          revisit_(static_cast<uint8_t>(ctx->u32(a2)) != 0),
          frame_(rdram, ctx, kMarkerFrame),
          box_(rdram, ctx, buffer_, frame_) {}

    void run() {
        uint32_t list = qv::read_u32(rdram_, list_word_);
        qv::call_guest(rdram_, ctx_, func_802BCE40);
        const uint32_t nearest = qv::result_u32(ctx_);
        const uint32_t nearest_quad = gNearestTargetQuad.get(rdram_);
        gMarkerArrowsOnScreen.set(rdram_, 0);
        all_targets_gone(nearest);
        lock_on(nearest, nearest_quad);
        if (gMarkedTargetQuad.get(rdram_) != 0) list = arrows(list);
        qv::call_guest(rdram_, ctx_, func_8027656C, buffer_);
        qv::write_u32(rdram_, list_word_, list);
    }

private:
    // Once per level of kind 1, when no target remains and the game runs: message 75, or when it is
    // not shown the window and the animated message.
    void all_targets_gone(uint32_t nearest) {
        if (gLevelDoneBefore.get(rdram_) != 0 || nearest != 0) return;
        if (gLevelKind.get(rdram_) != 1 || gPaused.get(rdram_) != 0) return;
        qv::call_guest(rdram_, ctx_, func_8026AD30, kAllTargetsGoneMessage);
        if (qv::result_u32(ctx_) == 0) {
            qv::call_guest(rdram_, ctx_, func_8026AF6C, kAllTargetsGoneWindow);
            qv::call_guest(rdram_, ctx_, func_80277EDC, 3u, 1u, 2u, 0x82u);
        }
        gLevelDoneBefore.set(rdram_, 1);
    }

    // Without a lock, the nearest target is locked when one of its side points shows.
    void lock_on(uint32_t nearest, uint32_t nearest_quad) {
        if (gNearestTargetQuad.get(rdram_) == 0) return;
        qv::call_guest(rdram_, ctx_, func_802768A8);
        if (qv::result_u32(ctx_) != 0 && !revisit_) return;
        if (gMarkedTargetQuad.get(rdram_) != 0) return;
        box_.add_quad(nearest_quad);
        gMarkerArrowsOnScreen.set(rdram_, 0);
        for (uint32_t s = 0; s < kMarkerSides; ++s) {
            if (!on_screen(box_.side(s, 0))) continue;
            gMarkedTargetQuad.set(rdram_, nearest_quad);
            gMarkedTarget.set(rdram_, nearest);
            gMarkedTargetKind.set(rdram_, gNearestTargetKind.get(rdram_));
            gMarkerPulseCount.set(rdram_, 0);
        }
    }

    // (r, g) of the arrows: red close to level object B, through yellow, to green far from it.
    void colour(uint32_t& r, uint32_t& g) {
        qv::call_guest(rdram_, ctx_, func_802BD10C, gMarkedTarget.get(rdram_));
        const int32_t d = gMarkerDistance.get(rdram_);
        if (d >= kMarkerGreenDistance || gTrackedObjectMode.get(rdram_) == 0) {
            r = 0, g = 255;
            return;
        }
        if (d < kMarkerRedDistance) {
            r = 255, g = 0;
            return;
        }
        const float ramp =
            static_cast<float>(d - kMarkerRedDistance) / 1000.0f * qv::read_f32(rdram_, kMarkerColourRamp);
        const auto v = static_cast<int16_t>(qv::trunc_w(ramp));
        if (v < 256) {
            r = 255, g = static_cast<uint32_t>(v) & 0xFF;
        } else {
            r = static_cast<uint32_t>(510 - v) & 0xFF, g = 255;
        }
    }

    uint32_t arrows(uint32_t list) {
        uint32_t r = 0, g = 0;
        colour(r, g);
        box_.add_quad(gMarkedTargetQuad.get(rdram_));
        const int32_t offset = gMarkerPulseOffset.get(rdram_);
        uint32_t slot = kMarkerFirstSlot;
        for (uint32_t s = 0; s < kMarkerSides; ++s) {
            const SidePoint p = box_.side(s, offset);
            if (on_screen(p))
                gMarkerArrowsOnScreen.set(rdram_, static_cast<uint8_t>(gMarkerArrowsOnScreen.get(rdram_) + 1));
            qv::call_guest(rdram_, ctx_, func_80276080, buffer_, s, slot, static_cast<uint32_t>(p.x),
                           static_cast<uint32_t>(p.y), static_cast<uint32_t>(kMarkerArrowHalfSize),
                           static_cast<uint32_t>(kMarkerArrowHalfSize), r, g, 0u, 255u);
            slot = qv::result_u32(ctx_);
        }
        pulse();
        qv::call_guest(rdram_, ctx_, func_80275DA4, list, 0u);
        qv::GfxCursor cursor(rdram_, qv::result_u32(ctx_));
        f3d::vertices(cursor, 16, 0, qv::segmented_address(2, FrameRecord::kSpriteVertices + 16 * kMarkerFirstSlot));
        for (uint32_t j = 0; j < 16; j += 4) {
            f3d::triangle(cursor, j, j + 1, j + 2);
            f3d::triangle(cursor, j, j + 2, j + 3);
        }
        return cursor.address();
    }

    // The arrows move one pixel a frame between 0 and 10; the fifth turning point ends the lock.
    void pulse() {
        int32_t offset = gMarkerPulseOffset.get(rdram_);
        if (gMarkerPulseOut.get(rdram_) == 0) {
            gMarkerPulseOffset.set(rdram_, ++offset);
            if (offset == kMarkerPulseTop) {
                gMarkerPulseOut.set(rdram_, 1);
                gMarkerPulseCount.set(rdram_, gMarkerPulseCount.get(rdram_) + 1);
            }
        } else {
            gMarkerPulseOffset.set(rdram_, --offset);
            if (offset == 0) {
                gMarkerPulseOut.set(rdram_, 0);
                gMarkerPulseCount.set(rdram_, gMarkerPulseCount.get(rdram_) + 1);
            }
        }
        if (gMarkerPulseCount.get(rdram_) == kMarkerPulseTurns) gMarkedTargetQuad.set(rdram_, 0);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t buffer_;
    uint32_t list_word_;
    bool revisit_;
    qv::GuestStackFrame frame_;
    ScreenBox box_;
};

}  // namespace

// Marker draw: a0 = the FrameGfxBuffer, a1 = the display-list pointer's word, a2 = u8 revisit flag
// (a target already pointed out may lock again).
QV_GUEST_FUNCTION(0x80275478, func_80275478) { TargetMarker(rdram, ctx).run(); }

// Prune: a pointed-out target none of whose side points shows leaves the list.
QV_GUEST_FUNCTION(0x8027656C, func_8027656C) {
    const uint32_t buffer = ctx->u32(a0);
    qv::GuestStackFrame frame(rdram, ctx, kMarkerFrame);
    for (uint32_t i = 0; i < kPointedOutSlots; ++i) {
        const uint32_t quad = qv::read_u32(rdram, gPointedOutQuads.at(i));
        if (quad == 0) continue;
        ScreenBox box(rdram, ctx, buffer, frame);
        box.add_quad(quad);
        if (!box.any_side_on_screen()) qv::write_u32(rdram, gPointedOutQuads.at(i), 0);
    }
}

// v0 = 1 when the nearest target's quad is in the pointed-out list.
QV_GUEST_FUNCTION(0x802768A8, func_802768A8) {
    const uint32_t nearest = gNearestTargetQuad.get(rdram);
    for (uint32_t i = 0; i < kPointedOutSlots; ++i) {
        const uint32_t quad = qv::read_u32(rdram, gPointedOutQuads.at(i));
        if (quad != 0 && quad == nearest) {
            qv::return_u32(ctx, 1);
            return;
        }
    }
    qv::return_u32(ctx, 0);
}

// Adds the marked target's quad to the first free slot; a full list stays as it is. Nothing in the
// game calls it; it is reached only through the lookup.
QV_GUEST_FUNCTION(0x8027684C, func_8027684C) {
    for (uint32_t i = 0; i < kPointedOutSlots; ++i) {
        if (qv::read_u32(rdram, gPointedOutQuads.at(i)) != 0) continue;
        qv::write_u32(rdram, gPointedOutQuads.at(i), gMarkedTargetQuad.get(rdram));
        return;
    }
}
