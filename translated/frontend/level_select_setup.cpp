// The level select's set-up, run once before its first frame: the four
// static lists (globe, level markers, item markers, quad field), two path
// vertex buffers, the matrices of both frame graphics buffers, the sprite
// sets, every level's point on the sphere and the start value of every
// variable of the screen. Also the change of the cursor's level, with the
// region's arrive animation, music and move sound, and the menu sprite set.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"

namespace {

constexpr uint32_t kFar = 0x8021030C;                 // f32: far plane of the projection
constexpr uint32_t kGlowStart = 0x80210310;           // f32 x 3: the path glow's centre, width and gain
constexpr uint32_t kArriveZoom = 0x8021031C;          // f32: zoom distance at the start of an arrive
constexpr uint32_t kLevelSelectSprites = 0x8020E39C;  // 4 ROM ranges of one image
constexpr uint32_t kAspect = 0x3FAAAAAB;              // 4/3 in single precision
// The world frame draw's screen-space projection planes, for the halos.
constexpr uint32_t kHaloOrthoNear = 0x803087A0, kHaloOrthoFar = 0x803087A4;

using LevelMenuRecord::kLevels;
constexpr uint32_t kPathVertexBytes = 0x17000;
constexpr float kSphereRadius = LevelMenuRecord::kSphereRadius;
constexpr uint32_t kMusicLeavingGlobe = 19, kMusicEnteringGlobe = 12;
constexpr uint32_t kSoundMoveOnGlobe = 29, kSoundMove = 63;

class LevelSelectSetUp {
public:
    LevelSelectSetUp(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    void run(uint32_t level);

private:
    static constexpr uint32_t kFrameSize = 0x48;
    static constexpr uint32_t kLatitudeCopy = 0x30, kLongitudeCopy = 0x34;

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    float wrapped_start_angle(float angle) {
        call(func_801FD6B8, 90.0f, angle, 180.0f);
        return qv::result_f32(ctx_);
    }
    uint32_t list_of(GuestFunction* builder) {
        call(builder);
        return qv::result_u32(ctx_);
    }
    void matrices(uint32_t buffer);
    void start_values(uint32_t level);
    void sphere_points();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
};

void LevelSelectSetUp::run(uint32_t level) {
    gCurrentSlotRecord.set(rdram_, SaveSlotRecord::current(rdram_));
    gLevelSelectLevelInfo.set(rdram_, LevelInfoRecord::at(static_cast<int32_t>(level)));
    const uint32_t menu = LevelMenuRecord::at(level);
    gLevelSelectAngleB.set(rdram_, wrapped_start_angle(qv::read_f32(rdram_, menu + LevelMenuRecord::kLongitude)));
    gLevelSelectAngleA.set(rdram_, wrapped_start_angle(qv::read_f32(rdram_, menu + LevelMenuRecord::kLatitude)));

    gLevelSelectGlobeList.set(rdram_, list_of(func_801F1568));
    gLevelSelectMarkerList.set(rdram_, list_of(func_801F2428));
    gLevelSelectItemList.set(rdram_, list_of(func_801F2000));
    for (uint32_t k = 0; k < 2; ++k) {
        qv::write_u32(rdram_, gLevelSelectPathVertexBuffers.at(k),
                      frontend_heap::take(rdram_, kPathVertexBytes, "path vertices", frontend_heap::kFrontEndSegment));
    }
    gLevelSelectFieldList.set(rdram_, list_of(func_801F2E20));
    for (uint32_t k = 0; k < FrameRecord::kCount; ++k) matrices(FrameRecord::at(k));

    gLevelSelectRegion.set(rdram_, LevelSelectRegion::kNone);
    call(func_801F885C, level);
    start_values(level);
    call(func_801FDE50);
    call(func_80272C5C, kLevelSelectSprites, 0u, 4u, 1u, 1u, 1.0f);
    gLevelSelectSpriteBase.set(rdram_, static_cast<uint8_t>(qv::result_u32(ctx_)));
    sphere_points();
    gLevelSelectConfirmPending.set(rdram_, 0);
}

// The projection and view translation of the globe; and the halos'
// screen-space projection and model view, which otherwise only the world
// frame draw writes: before any world frame they would project through zeros.
void LevelSelectSetUp::matrices(uint32_t buffer) {
    call(guPerspective, buffer + LevelSelectFrame::kProjection, gPerspNorm.address, 45.0f, kAspect, 100.0f,
         qv::read_f32(rdram_, kFar), 1.0f);
    call(guTranslate, buffer + LevelSelectFrame::kViewTranslation, 0.0f, -50.0f, 0.0f);
    call(guOrtho, buffer + LevelSelectFrame::kHaloProjection, 0.0f, 1279.0f, 959.0f, 0.0f,
         qv::read_f32(rdram_, kHaloOrthoNear), qv::read_f32(rdram_, kHaloOrthoFar), 1.0f);
    call(guTranslate, buffer + LevelSelectFrame::kHaloModelView, 0.0f, 0.0f, 0.0f);
}

void LevelSelectSetUp::start_values(uint32_t level) {
    const auto l = static_cast<uint8_t>(level);
    gLevelSelectPrevLevel.set(rdram_, l);
    gLevelSelectCaptionLevel.set(rdram_, l);
    gLevelSelectMoving.set(rdram_, 1);
    gLevelSelectStickReleased.set(rdram_, 0);
    gLevelSelectTarget.set(rdram_, -1);
    gLevelSelectRegionAlpha.set(rdram_, 0);
    gLevelSelectStartLevel.set(rdram_, l);
    gLevelSelectMoveParam.set(rdram_, 0.0f);
    gLevelSelectLoopSound.set(rdram_, 0);
    gLevelSelectPanelAlpha.set(rdram_, 0);
    gLevelSelectGlowCentre.set(rdram_, qv::read_f32(rdram_, kGlowStart));
    gLevelSelectGlowWidth.set(rdram_, qv::read_f32(rdram_, kGlowStart + 4));
    gLevelSelectGlowGain.set(rdram_, qv::read_f32(rdram_, kGlowStart + 8));
}

// Every level's point on the sphere, from copies of its angles (the fold
// works in place, and the table keeps its own).
void LevelSelectSetUp::sphere_points() {
    const uint32_t latitude = frame_.at(kLatitudeCopy), longitude = frame_.at(kLongitudeCopy);
    for (uint32_t n = 0; n < kLevels; ++n) {
        const uint32_t menu = LevelMenuRecord::at(n);
        qv::write_f32(rdram_, latitude, qv::read_f32(rdram_, menu + LevelMenuRecord::kLatitude));
        qv::write_f32(rdram_, longitude, qv::read_f32(rdram_, menu + LevelMenuRecord::kLongitude));
        call(func_801FD484, latitude, longitude, menu + LevelMenuRecord::kPointX, menu + LevelMenuRecord::kPointY,
             menu + LevelMenuRecord::kPointZ, kSphereRadius);
    }
}

}  // namespace

// The level select's set-up for start level a0 (0..59).
QV_GUEST_FUNCTION(0x801F8530, func_801F8530) { LevelSelectSetUp(rdram, ctx).run(ctx->u32(qv::reg::a0)); }

// Makes level a0 (its low byte) the cursor's: a new region restarts the
// arrive animation and may change the music; every move after the set-up's
// first plays the move sound.
QV_GUEST_FUNCTION(0x801F885C, func_801F885C) {
    const uint32_t level = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, func_80264BA4, level);
    const int32_t region = static_cast<uint8_t>(qv::result_u32(ctx));
    gLevelSelectLevel.set(rdram, static_cast<uint8_t>(level));
    const int32_t old = gLevelSelectRegion.get(rdram);
    if (region != old) {
        gLevelSelectState.set(rdram, 0);
        gLevelSelectZoom.set(rdram, qv::read_f32(rdram, kArriveZoom));
        if (old != LevelSelectRegion::kNone) {
            if (old == LevelSelectRegion::kGlobe) {
                qv::call_guest(rdram, ctx, func_80261FB0, kMusicLeavingGlobe);
            } else if (region == LevelSelectRegion::kGlobe) {
                qv::call_guest(rdram, ctx, func_80261FB0, kMusicEnteringGlobe);
            }
        }
    }
    if (old != LevelSelectRegion::kNone) {
        const bool on_globe = region == LevelSelectRegion::kGlobe && old == LevelSelectRegion::kGlobe;
        start_sound(rdram, ctx, on_globe ? kSoundMoveOnGlobe : kSoundMove);
    }
    gLevelSelectRegion.set(rdram, region);
    gLevelSelectLevelInfo.set(rdram, LevelInfoRecord::at(gLevelSelectLevel.get(rdram)));
}

// Loads the 19-image menu sprite set.
QV_GUEST_FUNCTION(0x801FDE50, func_801FDE50) {
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    qv::call_guest(rdram, ctx, func_80272C5C, gMenuSprites.address, 0u, 19u, 2u, 1u, 1.0f);
    gMenuSpriteBase.set(rdram, static_cast<uint8_t>(qv::result_u32(ctx)));
}
