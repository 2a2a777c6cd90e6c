// The opening part of each frame's display list, written into the frame
// record of the buffer being built: segment set-up and the depth clear, the
// backdrop and the clear of the rest of the screen, the projection and view,
// the per-buffer and level lists, the vehicle passes, every module's draw
// entry in a fixed order, the overlays and the frame's texts. The frame step
// appends the HUD and the rest after it; the builder writes no end command.
//
// The list must end inside its room in the frame record (up to the pickup
// lists at +0xA3A0); a frame that would run past it ends the program with a
// fatal event instead of overwriting the areas that follow.
#include <cstdint>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

namespace f3d = qv::f3d;

// The fixed set-up lists in segment 1 and the sprite lists of each buffer.
constexpr uint32_t kFrameSetUpListA = 0x01000038, kFrameSetUpListB = 0x01000010;
constexpr uint32_t kFrameSpriteListsA[2] = {0x803C5770, 0x803C6370};
constexpr uint32_t kFrameSpriteListsB[2] = {0x803C6F70, 0x803C7B70};
// Code-segment constants: the orthographic matrices' planes and the perspective's far planes.
constexpr uint32_t kFrameOrthoNear = 0x80308798, kFrameOrthoFar = 0x8030879C;
constexpr uint32_t kFrameLargeOrthoNear = 0x803087A0, kFrameLargeOrthoFar = 0x803087A4;
constexpr uint32_t kFrameFarPlaneNear = 0x803087A8, kFrameFarPlaneMenu = 0x803087AC, kFrameFarPlane = 0x803087B0;
// Texts of the code segment.
constexpr uint32_t kFrameStartText = 0x8030821C, kFramePromptText = 0x80308264;
constexpr uint32_t kFramePromptResume = 0x80304904, kFramePromptPause = 0x80304910;
constexpr uint32_t kFramePromptWindow = 0x8030491C, kFramePromptTracked = 0x80304938;

constexpr uint32_t kFrameAllModes = 0xFFFFFFFF;
constexpr uint32_t kFrameWorldModes = f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading | f3d::kCullBack | f3d::kLod;
constexpr uint32_t kFrameFill = 0x00300000;  // cycle type fill
constexpr uint32_t kFrameColorImage = 0xFF10013F;  // RGBA 16-bit, 320 wide
constexpr uint32_t kFrameLevelWithWindow = 47, kFrameLevelIndicator = 38, kFrameLevelGraded = 50;

// The frame: fourteen outgoing argument words, the list pointer the draw
// entries receive, the backdrop's end row and the two money text buffers,
// which live until the queued texts are drawn at the end.
constexpr uint32_t kFrameListFrameSize = 0x68;
constexpr uint32_t kFrameListWord = 0x38;
constexpr uint32_t kFrameBackdropRow = 0x3C;
constexpr uint32_t kFrameMoneyText = 0x40;
constexpr uint32_t kFrameMessageText = 0x54;
static_assert(kFrameMessageText + 20 == kFrameListFrameSize, "two money texts of 20 bytes end the frame");

class FrameListBuilder {
public:
    FrameListBuilder(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), record_(ctx->u32(qv::reg::a0)), count_word_(ctx->u32(qv::reg::a1)),
          frame_(rdram, ctx, kFrameListFrameSize), fb_(gFrameIndex.get(rdram)),
          state_(gGameState.get(rdram)), ptr_(record_ + FrameRecord::kMainDisplayList) {}

    void run() {
        set_up_and_depth_clear();
        matrices_and_view();
        backdrop_and_clear();
        projection();
        scene();
        overlays();
        texts();
        indicators_and_hud();
        close();
    }

private:
    // --- steps 2 to 4 ---
    void set_up_and_depth_clear() {
        list([&](qv::GfxCursor& c) {
            f3d::segment(c, 0, 0);
            f3d::segment(c, 2, physical(record_));
        });
        const uint32_t static_lists = physical(gStaticListBlock.get(rdram_));
        list([&](qv::GfxCursor& c) {
            f3d::segment(c, 1, static_lists);
            f3d::call_list(c, kFrameSetUpListA);
            f3d::call_list(c, kFrameSetUpListB);
            f3d::pipe_sync(c);
            f3d::set_other_mode_h(c, 20, 2, kFrameFill);
            f3d::clear_geometry_mode(c, f3d::kZBuffer);
            f3d::set_depth_image(c, gDepthImage.get(rdram_));
            c.push(kFrameColorImage, gDepthImage.get(rdram_));
            f3d::set_fill_color(c, 0xFFFCFFFC);  // the maximum depth in both halves
            f3d::fill_rectangle(c, 0, 0, 319, 239);
        });
    }

    // --- steps 5 to 7 ---
    void matrices_and_view() {
        call(guTranslate, record_ + FrameRecord::kIdentity, 0.0f, 0.0f, 0.0f);
        call(guOrtho, record_ + FrameRecord::kScreenOrtho, 0.0f, 319.0f, 239.0f, 0.0f, constant(kFrameOrthoNear),
             constant(kFrameOrthoFar), 1.0f);
        call(guOrtho, record_ + FrameRecord::kLargeOrtho, 0.0f, 1279.0f, 959.0f, 0.0f, constant(kFrameLargeOrthoNear),
             constant(kFrameLargeOrthoFar), 1.0f);
        call(func_802507C8, record_ + FrameRecord::kReflectView, record_ + FrameRecord::kLookAt,
             record_ + FrameRecord::kLookAtView);
    }

    // --- steps 8 to 10 ---
    void backdrop_and_clear() {
        list([&](qv::GfxCursor& c) { c.push(kFrameColorImage, qv::read_u32(rdram_, gColorImages.at(fb_))); });
        call(func_80271FD0, ptr_, record_, gCurrentLevel.get(rdram_), gCameraHeading.get(rdram_),
             gCameraPitch.get(rdram_), frame_.at(kFrameBackdropRow));
        ptr_ = qv::result_u32(ctx_);
        const int32_t h = qv::read_s32(rdram_, frame_.at(kFrameBackdropRow));
        const uint32_t first_row = h > 0 ? static_cast<uint32_t>(h - 1) : 0;
        const int32_t level = gCurrentLevel.get(rdram_);
        uint32_t fill = 0x00010001;  // black with the alpha bit
        if (level == 13 || level == 14 || level == 16 || level == 52) fill = 0xD55FD55F;
        if (level == 15) fill = 0x10511051;
        list([&](qv::GfxCursor& c) {
            f3d::pipe_sync(c);
            f3d::set_other_mode_h(c, 20, 2, kFrameFill);
            f3d::set_fill_color(c, fill);
            f3d::pipe_sync(c);
            f3d::fill_rectangle(c, 0, first_row, 319, 239);  // from the backdrop's last row
        });
    }

    // --- steps 11 to 14 ---
    void projection() {
        list([&](qv::GfxCursor& c) {
            f3d::pipe_sync(c);
            f3d::move_mem(c, f3d::kLookAtX, seg2(FrameRecord::kLookAt));
            f3d::move_mem(c, f3d::kLookAtY, seg2(FrameRecord::kLookAt + 0x10));
            f3d::matrix(c, f3d::kMtxProjection | f3d::kMtxLoad, seg2(FrameRecord::kProjection));
            f3d::matrix(c, f3d::kMtxProjection, seg2(FrameRecord::kReflectView));
            f3d::matrix(c, f3d::kMtxLoad, seg2(FrameRecord::kIdentity));
            f3d::rdp_half_1(c, gPerspNorm.get(rdram_));  // left by the previous frame's perspective
        });
        uint32_t far = kFrameFarPlane;
        if (state_ == state_lo(0x1) || state_ == state_lo(0x800) || state_ == state_lo(0x1000)) far = kFrameFarPlaneMenu;
        if (state_ == state_lo(0x40) || state_ == state_lo(0x400)) far = kFrameFarPlaneNear;
        call(guPerspective, record_ + FrameRecord::kProjection, gPerspNorm.address, gFieldOfViewY.get(rdram_),
             4.0f / 3.0f, 10.0f, constant(far), 1.0f);
        list([&](qv::GfxCursor& c) {
            f3d::set_other_mode_h(c, 6, 2, 0);  // dither: magic square
            f3d::move_word(c, f3d::kMoveWordClip, 0x04, 3);
            f3d::move_word(c, f3d::kMoveWordClip, 0x0C, 3);
            f3d::move_word(c, f3d::kMoveWordClip, 0x14, 0xFFFD);
            f3d::move_word(c, f3d::kMoveWordClip, 0x1C, 0xFFFD);
        });
    }

    // --- steps 15 to 46 ---
    void scene() {
        entry(func_8027F1F8, fb_, 0u);
        list([&](qv::GfxCursor& c) { f3d::segment(c, 8, qv::physical_address(gSegment8Base.get(rdram_))); });
        level_layer(gBufferListsA, 0, false);
        level_layer(gBufferListsB, 1, true);
        effect_list(FrameRecord::kEffectListA);
        if (fb_ < 2) {
            const uint32_t bank = physical(qv::read_u32(rdram_, gSegment10Bases.at(fb_)));
            list([&](qv::GfxCursor& c) { f3d::segment(c, 10, bank); });
        }
        list([&](qv::GfxCursor& c) {
            f3d::pipe_sync(c);
            f3d::set_geometry_mode(c, f3d::kZBuffer | f3d::kShade | f3d::kSmoothShading | f3d::kCullBack);
            f3d::set_other_mode_h(c, 20, 2, 0);
            f3d::set_combine(c, 0xFCFFFFFF, 0xFFFE793C);  // shade colour and alpha
            f3d::call_list(c, seg2(FrameRecord::kAlwaysDrawnList));
        });
        if (!state_.lo_has(0x440)) entry(func_8027C4C8, record_);
        call(func_802502EC);
        entry(func_8024E4F4, record_, 0u);
        entry(func_80258B78, record_);
        if (gPaused.get(rdram_) == 0 && gLevelKind.get(rdram_) != 0x40 && !state_.lo_has(0x440) &&
            gByte_80364A84.get(rdram_) == 0) {
            entry(func_80279EE8, record_, fb_);
        }
        world_list(FrameRecord::kBuildingMainListA);
        call(func_802CEEFC, ptr_, fb_, record_ + FrameRecord::kPickupLists, record_ + FrameRecord::kPickupMatrices);
        ptr_ = qv::result_u32(ctx_);
        entry(func_8024E4F4, record_, 1u);
        if (gHasLevelObjectA.get(rdram_) != 0) entry(func_8024F520, record_);
        entry(func_802701A8, record_);
        entry(func_80281E44);
        entry(func_8028E9E4, record_);
        entry(func_802917B0, record_);
        entry(func_80292EB8, record_);
        entry(func_8028CB30, record_);
        sprite_list(kFrameSpriteListsA);
        entry(func_80288DF0, fb_);
        vehicle_models(0);
        entry(func_802976E8);
        level_layer(gBufferListsC, 2, true);
        vehicle_models(1);
        level_layer(gBufferListsD, 3, true);
        world_list(FrameRecord::kBuildingMainListB);
        effect_list(FrameRecord::kEffectListB);
        vehicle_models(2);
        entry(func_80295120, record_);
        if (state_.hi_has(0x20000010) || state_.lo_has(0x3905)) entry(func_80280F34, fb_);
        entry(func_8027F1F8, fb_, 1u);
        entry(func_8024E4F4, record_, 2u);
        if (gHasLevelObjectA.get(rdram_) != 0) entry(func_80266248, record_);
        sprite_list(kFrameSpriteListsB);
    }

    // A level layer: the buffer's list of the layer, then the level block's own.
    void level_layer(qv::GuestVar<uint32_t> lists, uint32_t layer, bool depth) {
        const uint32_t buffer_list = physical(qv::read_u32(rdram_, lists.at(fb_)));
        list([&](qv::GfxCursor& c) {
            f3d::clear_geometry_mode(c, kFrameAllModes);
            if (depth) f3d::set_geometry_mode(c, f3d::kZBuffer);
            f3d::call_list(c, buffer_list);
            f3d::call_list(c, qv::read_u32(rdram_, gLevelDisplayLists.at(layer)));
        });
    }

    // A sub-list of the buildings pass in the world's modes.
    void world_list(uint32_t offset) {
        list([&](qv::GfxCursor& c) {
            f3d::clear_geometry_mode(c, kFrameAllModes);
            f3d::set_geometry_mode(c, kFrameWorldModes);
            f3d::call_list(c, seg2(offset));
            f3d::pipe_sync(c);
        });
    }

    // The building effect records' lists, left out once the level has ended.
    void effect_list(uint32_t offset) {
        if (gLevelFailed.get(rdram_) != 0 || gLevelComplete.get(rdram_) != 0) return;
        world_list(offset);
    }

    void sprite_list(const uint32_t (&lists)[2]) {
        if (fb_ >= 2) return;
        const uint32_t sprites = physical(lists[fb_]);
        list([&](qv::GfxCursor& c) { f3d::call_list(c, sprites); });
    }

    void vehicle_models(uint32_t pass) {
        if (state_.lo_has(0x2) && gByte_802E8BF0.get(rdram_) != 0) return;
        entry(func_8024FC2C, pass);
    }

    // --- steps 47 to 54 ---
    void overlays() {
        const uint32_t type = gVehicleType.get(rdram_);
        const bool playing = state_.lo_has(0x104);
        if (gTrackedObjectMode.get(rdram_) != 0) entry(func_8028273C, fb_);
        if (gByte_80364A68.get(rdram_) != 0 && playing) entry(func_80286C60, record_, fb_, type);
        if (state_.hi_has(0x20000000) || state_.lo_has(0x0400220C)) entry(func_80278324, record_, fb_);
        if (state_ == state_lo(0x100) && gTrackedObjectMode.get(rdram_) != 0) {
            entry(func_80276E50, record_, fb_, player(0), player(1), player(2));
        }
        call(func_80259450);
        if (gByte_80364A6A.get(rdram_) != 0 && playing) entry(func_80287530, record_, fb_, type);
        if (gByte_80364A6C.get(rdram_) != 0 && playing) entry(func_80287C68, record_, fb_, type);
        if (playing) entry(func_80282224, type);
    }

    // --- steps 55 to 57 ---
    void texts() {
        if ((gLevelKind.get(rdram_) & 1) != 0 && state_.lo_has(0x0400030C)) {
            money_text(kFrameMoneyText, gMoneyShown.get(rdram_));
            text(frame_.at(kFrameMoneyText), 0, 1, 0, 280, 18, 20, 20, 0, 255, 255, 255,
                 static_cast<uint32_t>(gHudAlpha.get(rdram_)));
            if (gHudMessageWord.get(rdram_) != 0 && gPaused.get(rdram_) == 0) {
                money_text(kFrameMessageText, gHudMessageWord.get(rdram_));
                text(frame_.at(kFrameMessageText), 0, 1, 0, static_cast<uint32_t>(gHudMessageX.get(rdram_)),
                     static_cast<uint32_t>(gHudMessageY.get(rdram_)), 35, 35, gHudMessageFlag.get(rdram_), 255, 255,
                     255, gHudMessageAlpha.get(rdram_));
            }
        }
        if ((state_.hi_has(0x20000000) || state_.lo_has(0x104)) &&
            ((gLevelKind.get(rdram_) & 0x81) == 0 || gTrackedObjectMode.get(rdram_) != 0 ||
             gFocusPointMode.get(rdram_) != 0)) {
            const int16_t window = gWindowCurrentId.get(rdram_);
            const uint32_t m = state_.lo_has(0x100) || window == 0x4D || window == 0x49 ? 1 : 0;
            // This entry takes the frame record first and the list pointer's address second.
            qv::write_u32(rdram_, frame_.at(kFrameListWord), ptr_);
            call(func_80275478, record_, frame_.at(kFrameListWord), m);
            ptr_ = qv::read_u32(rdram_, frame_.at(kFrameListWord));
        }
        if (gGameStatePendingHi.get(rdram_) == 0 && gGameStatePendingLo.get(rdram_) == 0 && !fading()) {
            start_prompt();
            blinking_prompt();
        }
    }

    void money_text(uint32_t buffer, uint32_t value) {
        qv::write_u8(rdram_, frame_.at(buffer), '$');
        call(func_8026A378, value, frame_.at(buffer) + 1);
    }

    void start_prompt() {
        if (state_.hi_has(0x20000010) || state_.lo_has(0x0400230C)) return;
        if (Scheduler::retrace_count(rdram_) % 50 < 21 || gWindowState.get(rdram_) != 1) return;
        if (state_.lo_has(0x2)) {
            const int32_t sequence = gWord_802E8BEC.get(rdram_);
            if (sequence == 0 || (gHalf_80366A12.get(rdram_) != 3 && sequence != 1)) return;
        }
        if (state_ == state_hi(0x1000) && gSequenceActive.get(rdram_) == 0) return;
        if (state_.lo_has(0x1801) &&
            qv::read_u8(rdram_, SaveSlotRecord::current(rdram_) + SaveSlotRecord::kStoryStep) == 0) {
            return;
        }
        if (gCurrentLevel.get(rdram_) == static_cast<int32_t>(kFrameLevelWithWindow)) return;
        text(kFrameStartText, 0, 1, 0, 92, 196, 26, 26, 1, 255, 255, 255, 255);
    }

    void blinking_prompt() {
        if (Scheduler::retrace_count(rdram_) % 40 < 16) return;
        const bool paused = gPaused.get(rdram_) != 0;
        const int16_t window_state = gWindowState.get(rdram_);
        uint32_t prompt = 0;
        if (!paused && state_ == state_lo(0x100)) {
            prompt = gFocusPointMode.get(rdram_) == 0 ? kFramePromptPause : kFramePromptResume;
        } else if (paused && state_ == state_hi(0x20000000) && window_state == 2) {
            prompt = kFramePromptWindow;
        } else if (paused && state_ == state_lo(0x100) && gWindowCurrentId.get(rdram_) == 0 && window_state == 2 &&
                   gTrackedObjectMode.get(rdram_) != 0 && (InputState::pad_buttons(rdram_) & 0x2010) == 0) {
            prompt = kFramePromptTracked;
        }
        if (prompt != 0) text(kFramePromptText, prompt, 0, 0, 24, 20, 15, 15, 1, 255, 255, 255, 255);
    }

    // --- steps 58 to 64 ---
    void indicators_and_hud() {
        const bool playing = state_.lo_has(0x104);
        if ((state_.lo_has(0x440) || gCurrentLevel.get(rdram_) == static_cast<int32_t>(kFrameLevelIndicator)) &&
            gWindowState.get(rdram_) == 1 && !fading()) {
            const uint32_t x = state_.lo_has(0x440) && gLevelKind.get(rdram_) != 1 ? 264 : 24;
            entry(func_80274B40, record_, uint32_t{gByte_80365580.get(rdram_)}, x, 18u);
        }
        if (playing && gCameraFixedMode.get(rdram_) != 0) {
            entry(func_80274B40, record_, uint32_t{gByte_80364A86.get(rdram_)}, 264u, 190u);
        }
        if (playing && gLevelKind.get(rdram_) == 1 && gPaused.get(rdram_) == 0) call(func_80285CC0);
        const bool tracked = gTrackedObjectMode.get(rdram_) != 0;
        if (tracked && state_ == state_lo(0x4)) {
            entry(func_80282C80, record_, player(0), player(1), player(2), tracked_position(0), tracked_position(1),
                  tracked_position(2));
        }
        if (mission_marker()) {
            entry(func_8028376C, record_, fb_, player(0), player(2), tracked_position(0), tracked_position(2));
        }
        if (tracked || gFocusPointMode.get(rdram_) != 0) {
            const bool viewport = state_ == state_lo(0x4) || state_ == state_lo(0x100) || state_ == state_lo(0x200) ||
                                  state_ == state_hi(0x1000);
            if (viewport) {
                entry(func_8025E2CC, record_, fb_);
                entry(func_8025E67C, record_, fb_);
            }
            if (viewport || state_ == state_lo(0x40) || state_ == state_lo(0x400)) level_end_request();
        }
    }

    bool mission_marker() const {
        const int32_t level = gCurrentLevel.get(rdram_);
        if ((qv::read_u8(rdram_, LevelMission::at(level) + LevelMission::kKind) & 0x81) == 0) return false;
        if (state_ != state_lo(0x4)) return false;
        if (level != static_cast<int32_t>(kFrameLevelGraded)) return true;
        const uint8_t grade = qv::read_u8(rdram_, SaveSlotRecord::current(rdram_) + SaveSlotRecord::kLevelGrade +
                                                      kFrameLevelGraded);
        return grade >= 1 && grade <= 5;
    }

    // Once the level has ended in a play state, ask for the level's end
    // state. The request is made only under that condition: made on every
    // frame, it would end every level at once.
    void level_end_request() {
        const bool ended = gLevelFailed.get(rdram_) != 0 || gLevelComplete.get(rdram_) != 0 ||
                           gFailRequest.get(rdram_) != 0 || gCompleteRequest.get(rdram_) != 0;
        if (!ended || !state_.lo_has(0x144)) return;
        call(func_802A45D4, 50u);
        gGameStatePending.set(rdram_, state_ == state_lo(0x40) ? state_lo(0x400) : state_lo(0x200));
    }

    // --- steps 65 and 66 ---
    void close() {
        entry(func_80259C24, record_);
        const uint32_t end = record_ + FrameRecord::kMainDisplayListEnd;
        if (ptr_ > end) qv::fatal_event("frame_display_list_full", ptr_);
        const int32_t bytes = static_cast<int32_t>(ptr_ - (record_ + FrameRecord::kMainDisplayList));
        qv::write_s32(rdram_, count_word_, bytes >> 3);
        qv::return_u32(ctx_, ptr_);
    }

    // --- helpers ---
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }

    // A draw entry that appends through the address of the list pointer.
    template <class... Args>
    void entry(GuestFunction* function, Args... args) {
        qv::write_u32(rdram_, frame_.at(kFrameListWord), ptr_);
        call(function, frame_.at(kFrameListWord), args...);
        ptr_ = qv::read_u32(rdram_, frame_.at(kFrameListWord));
    }

    // Commands of the builder's own, appended at the list pointer.
    template <class Write>
    void list(Write write) {
        qv::GfxCursor c(rdram_, ptr_);
        write(c);
        ptr_ = c.address();
    }

    // The text routine queues a text for the frame (record first).
    template <class... Args>
    void text(uint32_t string, Args... args) {
        call(func_80259CCC, record_, string, static_cast<uint32_t>(args)...);
    }

    uint32_t physical(uint32_t address) {
        call(osVirtualToPhysical, address);
        return qv::result_u32(ctx_);
    }

    bool fading() {
        call(func_802753C0);
        return qv::result_u32(ctx_) != 0;
    }

    float constant(uint32_t address) const { return qv::read_f32(rdram_, address); }
    static uint32_t seg2(uint32_t offset) { return qv::segmented_address(2, offset); }
    uint32_t player(uint32_t i) const { return qv::read_u32(rdram_, gPlayerPos.at(i)); }
    uint32_t tracked_position(uint32_t i) const { return qv::read_u32(rdram_, gRouteObjectPos.at(i)); }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t record_, count_word_;
    qv::GuestStackFrame frame_;
    uint32_t fb_;
    GameState state_;
    uint32_t ptr_;
};

}  // namespace

// a0 = the frame record being built, a1 = the word that receives the command
// count; returns the address just past the last command.
QV_GUEST_FUNCTION(0x8024C414, func_8024C414) {
    FrameListBuilder builder(rdram, ctx);
    builder.run();
}
