// Level sequences (a fixed start level, the level and game state to go to
// after success and after failure), the intro set-up of their levels, the
// level entry state of the front end's level screen, the attract banner and
// the credits roll of level 49.
#include "core/guest/display_list_writer.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"

namespace {

// Debug print formats of the game's data.
constexpr uint32_t kSequenceKindFormat = 0x8030D580;
constexpr uint32_t kSequenceUnknownKindFormat = 0x8030D598;
constexpr uint32_t kSequenceNewLevelFormat = 0x8030D5B4;
constexpr uint32_t kSequenceEntryBitFormat = 0x8030D5E0;

constexpr GameStatePair kSequenceWin{qv::GuestVar<uint32_t>{gSequenceWinState.at(0)}, qv::GuestVar<uint32_t>{gSequenceWinState.at(1)}};
constexpr GameStatePair kSequenceLose{qv::GuestVar<uint32_t>{gSequenceLoseState.at(0)}, qv::GuestVar<uint32_t>{gSequenceLoseState.at(1)}};

struct SequenceKind {
    uint8_t kind;
    uint8_t start;
    uint8_t level_after;  // after success and failure alike
    bool slot_state;      // the states after follow the level's grade in the slot
    uint8_t active;
};
constexpr SequenceKind kSequenceKinds[] = {
    {0, 49, 50, false, 0}, {1, 38, 40, false, 1}, {3, 38, 43, false, 1}, {4, 47, 0, false, 1},
    {5, 55, 55, true, 1},  {6, 28, 28, true, 1},  {7, 53, 53, true, 1},  {8, 7, 7, true, 1},
    {9, 19, 19, true, 1},
};

// The levels played as a sequence: the kind that sets each up, the bit of the
// slot's sequence byte it sets when played.
struct SequenceLevel {
    uint8_t level;
    uint8_t kind;
    uint8_t sequence_bit;
};
constexpr SequenceLevel kSequenceLevels[] = {
    {7, 8, 0x08}, {19, 9, 0x10}, {28, 6, 0x02}, {38, 1, 0}, {53, 7, 0x04}, {55, 5, 0x01},
};

// The intro of a sequence level: its screen data, start vehicle and window.
struct SequenceIntro {
    uint8_t level;
    uint32_t screen_data;
    int32_t vehicle;  // -1 unchanged
    uint32_t window;  // 0 none; every level with a window loads the 2D overlay module
};
constexpr SequenceIntro kSequenceIntros[] = {
    {7, 12, 3, 0x8044}, {19, 13, 9, 0x8045}, {28, 10, 1, 0x8042}, {53, 11, 2, 0x8043}, {55, 9, 5, 0x8041}, {47, 0, -1, 0},
};

// The attract banner: a 256 x 16 IA image of the ROM.
constexpr uint32_t kAttractBannerRom = 0x48FA70;
constexpr uint32_t kAttractBannerStoredSize = 0x420;

// The credits: 82 lines of 48 bytes and their colour rows.
constexpr uint32_t kCreditLines = 0x80304A90;
constexpr uint32_t kCreditLineSize = 48;
constexpr uint32_t kCreditLineCount = 82;
constexpr uint32_t kCreditFlags = 0x00;   // u32
constexpr uint32_t kCreditColour = 0x04;  // byte: row of kCreditColours
constexpr uint32_t kCreditScale = 0x05;   // byte
constexpr uint32_t kCreditText = 0x06;
constexpr uint32_t kCreditColours = 0x802F47B0;  // rows of 8 bytes
constexpr int32_t kCreditScreenLines = 240;
constexpr int32_t kCreditTopCut = -49;

uint32_t sequence_slot_grade(const uint8_t* rdram, uint32_t level) {
    return SaveSlotRecord::current(rdram) + SaveSlotRecord::kLevelGrade + level;
}

void sequence_print(uint8_t* rdram, GuestCpuContext* ctx, uint32_t format, uint32_t value) {
    qv::call_guest(rdram, ctx, func_8029A7E4, format, value);
}

// x of a credit line from its flags.
int32_t credit_x(uint32_t flags) {
    if ((flags & 0x01) != 0) return 160;
    if ((flags & 0x04) != 0) return 106;
    if ((flags & 0x08) != 0) return 213;
    return 0;
}
int32_t credit_height(uint32_t flags) {
    return ((flags & 0x20) != 0 ? 38 : 0) + ((flags & 0x10) != 0 ? 22 : 0) + ((flags & 0x40) != 0 ? 17 : 0);
}

}  // namespace

// Sequence set-up of a kind: start level, levels and states after the level.
QV_GUEST_FUNCTION(0x802995F0, func_802995F0) {
    const uint8_t kind = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    gSequenceKind.set(rdram, kind);
    sequence_print(rdram, ctx, kSequenceKindFormat, kind);
    for (const SequenceKind& entry : kSequenceKinds) {
        if (entry.kind != kind) continue;
        gSequenceStartLevel.set(rdram, entry.start);
        gSequenceLoseLevel.set(rdram, entry.level_after);
        gSequenceWinLevel.set(rdram, entry.level_after);
        GameState after = state_lo(0x4000);
        if (entry.slot_state) {
            const bool played = SaveSlotRecord::level_recorded(rdram, gSaveSlot.get(rdram), entry.start);
            after = played ? state_lo(0x80) : state_lo(0x2000);
        }
        kSequenceWin.set(rdram, after);
        kSequenceLose.set(rdram, after);
        gSequenceActive.set(rdram, entry.active);
        return;
    }
    sequence_print(rdram, ctx, kSequenceUnknownKindFormat, kind);
}

QV_GUEST_FUNCTION(0x80299C0C, func_80299C0C) { gCurrentLevel.set(rdram, gSequenceStartLevel.get(rdram)); }

// Intro set-up of the current level.
QV_GUEST_FUNCTION(0x80299C20, func_80299C20) {
    const int32_t level = gCurrentLevel.get(rdram);
    if (level == 38) {
        qv::call_guest(rdram, ctx, func_8025BB50);
        return;
    }
    if (level == 49) {
        qv::call_guest(rdram, ctx, func_8029A500);
        return;
    }
    for (const SequenceIntro& intro : kSequenceIntros) {
        if (intro.level != level) continue;
        gByte_802E8BF0.set(rdram, 0);
        gWord_802E8BEC.set(rdram, static_cast<int32_t>(intro.screen_data));
        qv::call_guest(rdram, ctx, func_8025B9D0, intro.screen_data, gCurrentLevel.address);
        if (intro.vehicle >= 0) gSelectedVehicleType.set(rdram, static_cast<uint8_t>(intro.vehicle));
        if (intro.window != 0) {
            qv::call_guest(rdram, ctx, func_8026AF6C, intro.window);
            qv::call_guest(rdram, ctx, func_80295E50);
        }
        return;
    }
}

// Sequence end (success flag): the level recorded in the slot, then the
// state and level after success or failure.
QV_GUEST_FUNCTION(0x80299E10, func_80299E10) {
    const uint32_t success = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, func_802609D0);
    const int32_t level = gCurrentLevel.get(rdram);
    const uint32_t record = SaveSlotRecord::current(rdram);
    for (const SequenceLevel& entry : kSequenceLevels) {
        if (entry.level != level || entry.sequence_bit == 0) continue;
        const uint32_t bits = record + SaveSlotRecord::kSequenceBits;
        qv::write_u8(rdram, bits, static_cast<uint8_t>(qv::read_u8(rdram, bits) | entry.sequence_bit));
    }
    if (level == 38 || level == 47 || level == 49) qv::write_u8(rdram, sequence_slot_grade(rdram, static_cast<uint32_t>(level)), 5);
    if (success != 0) {
        start_sound(rdram, ctx, 30);
        gGameStatePending.set(rdram, kSequenceWin.get(rdram));
        gCurrentLevel.set(rdram, gSequenceWinLevel.get(rdram));
    } else {
        gGameStatePending.set(rdram, kSequenceLose.get(rdram));
        gCurrentLevel.set(rdram, gSequenceLoseLevel.get(rdram));
    }
    sequence_print(rdram, ctx, kSequenceNewLevelFormat, static_cast<uint32_t>(gCurrentLevel.get(rdram)));
}

// The game state that enters a level (v0 high word, v1 low word): a
// sequence of its own for the sequence levels, else the slot's state of it.
QV_GUEST_FUNCTION(0x80299FE8, func_80299FE8) {
    const uint8_t level = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    GameState state;
    bool sequence = false;
    for (const SequenceLevel& entry : kSequenceLevels) {
        if (entry.level != level) continue;
        qv::call_guest(rdram, ctx, func_802995F0, uint32_t{entry.kind});
        state = state_hi(0x1000);
        sequence = true;
    }
    if (!sequence) {
        qv::call_guest(rdram, ctx, func_801ECA50, uint32_t{level});
        state = {ctx->u32(qv::reg::v0), ctx->u32(qv::reg::v1)};
    }
    qv::call_guest(rdram, ctx, func_8026F92C, state.hi, state.lo);
    sequence_print(rdram, ctx, kSequenceEntryBitFormat, qv::result_u32(ctx));
    ctx->set_u32(qv::reg::v0, state.hi);
    ctx->set_u32(qv::reg::v1, state.lo);
}

// Attract banner load: the packed image from the ROM onto the heap.
QV_GUEST_FUNCTION(0x8029A130, func_8029A130) {
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    const uint32_t size_word = frame.at(0x20);
    const uint32_t image = gHeapTop.get(rdram);
    qv::write_u32(rdram, size_word, kAttractBannerStoredSize);
    qv::call_guest(rdram, ctx, func_8028B4C4, kAttractBannerRom, image, size_word, 12u, 0u, 1u);
    gAttractBannerImage.set(rdram, image);
    gHeapTop.set(rdram, image + qv::read_u32(rdram, size_word));
    gAttractBannerAlpha.set(rdram, 0);
}

// Attract banner draw (frame record, display-list pointer): the banner fades
// in by 64 a frame; returns the advanced pointer.
QV_GUEST_FUNCTION(0x8029A1A8, func_8029A1A8) {
    const int32_t alpha = gAttractBannerAlpha.get(rdram) + 64;
    gAttractBannerAlpha.set(rdram, static_cast<int16_t>(alpha < 256 ? alpha : 255));
    qv::GfxCursor gfx(rdram, ctx->u32(qv::reg::a1));
    gfx.push(0xE7000000, 0x00000000);
    gfx.push(0xBB000000, 0x00000000);
    gfx.push(0xBA001301, 0x00000000);
    gfx.push(0xB900031D, 0x00504240);
    gfx.push(0xFC119623, 0xFF2FFFFF);
    gfx.push(0xFA000000, 0xFFFFFF00 | (static_cast<uint32_t>(gAttractBannerAlpha.get(rdram)) & 0xFF));
    gfx.push(0xFD700000, gAttractBannerImage.get(rdram));
    gfx.push(0xF5700000, 0x07080000);
    gfx.push(0xE6000000, 0x00000000);
    gfx.push(0xF3000000, 0x077FF040);
    gfx.push(0xE7000000, 0x00000000);
    gfx.push(0xF5684000, 0x00080200);
    gfx.push(0xF2000000, 0x003FC03C);
    gfx.push(0xE4480380, 0x00080340);
    gfx.push(0xB3000000, 0x00000000);
    gfx.push(0xB2000000, 0x04000400);
    gfx.push(0xE7000000, 0x00000000);
    gfx.push(0xBA001301, 0x00080000);
    qv::return_u32(ctx, gfx.address());
}

QV_GUEST_FUNCTION(0x8029A500, func_8029A500) {
    gCreditsScroll.set(rdram, -239);
    gCreditsEndTimer.set(rdram, 0);
}

// Credits roll (frame record, display-list pointer), every frame of level 49
// while its window is open: the visible lines, the windows, the scroll and
// the closing fade. Returns the pointer unchanged.
QV_GUEST_FUNCTION(0x8029A518, func_8029A518) {
    const uint32_t frame_record = ctx->u32(qv::reg::a0);
    const uint32_t list = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, 0x60);
    int32_t height = 0;
    for (uint32_t row = 0; row < kCreditLineCount; ++row) {
        const uint32_t line = kCreditLines + row * kCreditLineSize;
        const uint32_t flags = qv::read_u32(rdram, line + kCreditFlags);
        const int32_t y = height - gCreditsScroll.get(rdram);
        if (y >= kCreditTopCut && y < kCreditScreenLines) {
            const uint32_t scale = qv::read_u8(rdram, line + kCreditScale);
            const uint32_t colour = kCreditColours + 8u * qv::read_u8(rdram, line + kCreditColour);
            auto c = [&](uint32_t i) { return uint32_t{qv::read_u8(rdram, colour + i)}; };
            qv::call_guest(rdram, ctx, func_80259DC8, frame_record, line + kCreditText, 0u, 0u, credit_x(flags), 0u, y, scale, scale,
                           1u, c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7));
        }
        height += credit_height(flags);
    }
    const uint32_t mode_frames = gModeFrames.get(rdram);
    if (mode_frames == 100) qv::call_guest(rdram, ctx, func_8026AF6C, 0x8036u);
    if (mode_frames >= 396) gCreditsScroll.set(rdram, gCreditsScroll.get(rdram) + 1);
    if (gLevelFailed.get(rdram) != 0) gCreditsEndTimer.set(rdram, gCreditsEndTimer.get(rdram) + 1);
    if (gCreditsEndTimer.get(rdram) == 125) {
        qv::call_guest(rdram, ctx, func_8026AF6C, 0x8037u);
        qv::call_guest(rdram, ctx, func_80260EE0, 37u);
    }
    if (gCreditsEndTimer.get(rdram) >= 126 && gWindowState.get(rdram) == 1) {
        qv::call_guest(rdram, ctx, func_802753C0);
        if (qv::result_u32(ctx) == 0) qv::call_guest(rdram, ctx, func_80275270, 0x2000u, 0u, 0.75f);
    }
    qv::return_u32(ctx, list);
}

// A routine with a variable argument list that does nothing: its four
// register arguments go to the caller's argument area.
QV_GUEST_FUNCTION(0x8029A7D0, func_8029A7D0) {
    const uint32_t sp = ctx->u32(qv::reg::sp);
    for (int i = 0; i < 4; ++i) qv::write_u32(rdram, sp + 4u * static_cast<uint32_t>(i), ctx->u32(qv::reg::a0 + i));
}
