// The story steps of a save slot (0..13, kept in its SaveSlotRecord): the
// advance over the conditions the slot already meets, the scene of a new
// step, the state that follows a level at each step and the music of the
// step's front-end screen.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

constexpr uint32_t kStoryLoadModes = 0x802FDA60;    // byte per step: front-end load mode
constexpr uint32_t kStoryMusicTracks = 0x802FDA70;  // byte per step: music track
constexpr uint32_t kStoryItemNames = 0x8020D7E4;    // front-end records of 48 bytes, word 0 a format argument
constexpr uint32_t kStoryItemNameSize = 48;
constexpr uint32_t kStoryStep4Text = 0x8036EBA0;
constexpr uint32_t kStoryStep4Format = 0x8030C9D0;
constexpr uint32_t kStoryStep4TextWord = 0x8020C974;  // the front-end item word that shows it

constexpr uint32_t kStoryLevelCount = 60;
constexpr uint8_t kStoryFinalStep = 13;
constexpr uint8_t kStoryAllOverlayFlags = 0x3F;

uint32_t story_record(const uint8_t* rdram) { return SaveSlotRecord::current(rdram); }
uint8_t story_step(const uint8_t* rdram) { return qv::read_u8(rdram, story_record(rdram) + SaveSlotRecord::kStoryStep); }
uint16_t story_points(const uint8_t* rdram) { return qv::read_u16(rdram, story_record(rdram) + SaveSlotRecord::kProgressPoints); }
bool story_level_done(const uint8_t* rdram, int32_t level) {
    return SaveSlotRecord::level_recorded(rdram, gSaveSlot.get(rdram), level);
}
bool story_debug(const uint8_t* rdram) { return gWord_802FA26C.get(rdram) != 0; }
void story_request(uint8_t* rdram, GameState state) { gGameStatePending.set(rdram, state); }

// Music target 0.0, the front-end segment loaded and one of its save-file actions run.
void story_front_end_action(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* action) {
    qv::call_guest(rdram, ctx, func_80261570, 0.0f);
    qv::call_guest(rdram, ctx, func_8028B3E0);
    qv::call_guest(rdram, ctx, action);
}

// The advance, one step at a time while the steps' conditions hold.
class StoryAdvance {
public:
    StoryAdvance(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    uint32_t run() {
        const uint8_t entry = story_step(rdram_);
        bool go = true;
        do {
            go = true;
            const uint8_t step = story_step(rdram_);
            if (step < 14) go = condition(step);
            advance(step, go);
        } while (go && !stop_ && !story_debug(rdram_));
        return story_step(rdram_) != entry ? 1u : 0u;
    }

private:
    bool condition(uint8_t step) {
        const bool debug = story_debug(rdram_);
        const uint16_t points = story_points(rdram_);
        switch (step) {
        case 0:
            return gGameState.get(rdram_) != state_hi(0x1000);
        case 1:
        case 2:
        case 3:
            return step_levels_done(step);
        case 4:
            return qv::read_u8(rdram_, story_record(rdram_) + SaveSlotRecord::kOverlayFlags) == kStoryAllOverlayFlags;
        case 5:
            return story_level_done(rdram_, 49);
        case 6:
            return story_level_done(rdram_, 50);
        case 7:
            return story_level_done(rdram_, 40);
        case 8:
            return points >= 222;
        case 9:
            if (points < 234 && !debug) return false;
            story_front_end_action(rdram_, ctx_, func_801ECF5C);
            stop_ = true;
            return true;
        case 10:
            return true;
        case 11:
            if (points < 297 || debug) return false;
            story_front_end_action(rdram_, ctx_, func_801ED4B8);
            return true;
        case 12:
            if (points < 354 && !debug) return false;
            qv::write_u16(rdram_, story_record(rdram_) + SaveSlotRecord::kProgressPoints, 360);
            qv::write_u8(rdram_, story_record(rdram_) + SaveSlotRecord::kRank, 30);
            return true;
        default:
            return false;
        }
    }

    // Every kind-1 level of the step is completed; levels of other kinds do not count.
    bool step_levels_done(uint8_t step) const {
        for (uint32_t level = 0; level < kStoryLevelCount; ++level) {
            const uint32_t mission = LevelMission::at(static_cast<int32_t>(level));
            if (qv::read_u8(rdram_, mission + LevelMission::kStoryStep) != step) continue;
            if (!story_level_done(rdram_, static_cast<int32_t>(level)) && qv::read_u8(rdram_, mission + LevelMission::kKind) == 1) {
                return false;
            }
        }
        return true;
    }

    // With the debug word, a step passes whenever a pickup finished a level of
    // the slot; otherwise when its condition holds.
    void advance(uint8_t step, bool go) {
        const uint32_t address = story_record(rdram_) + SaveSlotRecord::kStoryStep;
        if (story_debug(rdram_)) {
            if (step != kStoryFinalStep && qv::read_u8(rdram_, gByte_8039C53C.at(gSaveSlot.get(rdram_))) != 0) {
                qv::write_u8(rdram_, address, static_cast<uint8_t>(step + 1));
            }
        } else if (go) {
            qv::write_u8(rdram_, address, static_cast<uint8_t>(step + 1));
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    bool stop_ = false;
};

// Step 4's text names the first level, in level order, of a hidden item not yet found.
void story_step4_text(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint8_t found = qv::read_u8(rdram, story_record(rdram) + SaveSlotRecord::kOverlayFlags);
    uint32_t entry = kStoryLevelCount;
    for (uint32_t level = 0; level < kStoryLevelCount && entry == kStoryLevelCount; ++level) {
        for (uint32_t item = 0; item < HiddenItemRecord::kCount; ++item) {
            if (qv::read_u8(rdram, HiddenItemRecord::at(item) + HiddenItemRecord::kLevel) != level) continue;
            if ((found >> item & 1) == 0) entry = level + 1;
            break;
        }
    }
    qv::call_guest(rdram, ctx, sprintf, kStoryStep4Text, kStoryStep4Format,
                   qv::read_u32(rdram, kStoryItemNames + kStoryItemNameSize * entry));
    qv::write_u32(rdram, kStoryStep4TextWord, kStoryStep4Text);
}

}  // namespace

// Advances the current slot's story step; 1 when it changed.
QV_GUEST_FUNCTION(0x8028653C, func_8028653C) {
    StoryAdvance advance(rdram, ctx);
    qv::return_u32(ctx, advance.run());
}

// The scene of a new step: the front end in the step's mode, step 4's text,
// step 6's load/save handshake and the step's window.
QV_GUEST_FUNCTION(0x802860F0, func_802860F0) {
    const uint8_t step = story_step(rdram);
    if (step == 1 || step == 8 || step == kStoryFinalStep) return;
    story_request(rdram, state_hi(0x8000));
    qv::call_guest(rdram, ctx, func_80255DC8);
    qv::call_guest(rdram, ctx, func_80200714, uint32_t{qv::read_u8(rdram, kStoryLoadModes + step)});
    if (step == 4) story_step4_text(rdram, ctx);
    if (step == 6) qv::call_guest(rdram, ctx, func_801ECC8C);
    qv::call_guest(rdram, ctx, func_8026AF6C, 0x8000u | (step + 22u));
}

// The state that follows a level, by the story step.
QV_GUEST_FUNCTION(0x80286330, func_80286330) {
    switch (story_step(rdram)) {
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
        story_request(rdram, state_lo(0x4000));
        break;
    case 5:
        qv::call_guest(rdram, ctx, func_802995F0, 0u);
        story_request(rdram, state_hi(0x1000));
        break;
    case 6:
        story_request(rdram, state_lo(0x800));
        gByte_803643D5.set(rdram, 0);
        qv::call_guest(rdram, ctx, func_801F8354, uint32_t{gSaveSlot.get(rdram)});
        break;
    case 7:
        qv::call_guest(rdram, ctx, func_802995F0, 1u);
        story_request(rdram, state_hi(0x1000));
        break;
    case 9:
        qv::call_guest(rdram, ctx, func_802995F0, 3u);
        story_request(rdram, state_hi(0x1000));
        break;
    case 10:
        story_request(rdram, state_hi(0x40000));
        break;
    default:  // 0, 1, 8 and 13: the game loop's own choice stands
        break;
    }
}

// The music of the step's front-end screen, started on the mode's first frame.
QV_GUEST_FUNCTION(0x802862DC, func_802862DC) {
    if (gModeFrames.get(rdram) != 0) return;
    qv::call_guest(rdram, ctx, func_80260C20, uint32_t{qv::read_u8(rdram, kStoryMusicTracks + story_step(rdram))}, 1.0f);
}
