// Recording the player's controller input and playing input back in place of
// the controller. Input is kept as 5-byte records, one per run of identical
// frames (buttons high and low byte, the frames the run lasted beyond its
// first, stick x and y). Two kinds of playback share one reader: the replay
// of the recording just made, and the attract demos, which come from a
// compressed bank in the ROM with the level to load and a snapshot of the
// vehicle to start in.
#include "core/guest/guest_toolkit.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kInputRecordSize = 5;
constexpr int32_t kInputRecordLimit = 1024;
constexpr int32_t kInputRepeatLimit = 255;

// The demo bank in the ROM and the layout of one demo in it.
constexpr uint32_t kDemoBankRom = 0x6A9F10;
constexpr uint32_t kDemoBankPacked = 0x34E0;
constexpr uint32_t kDemoEndFrameField = 0x0000;
constexpr uint32_t kDemoLengthField = 0x0008;
constexpr uint32_t kDemoLevelField = 0x000A;
constexpr uint32_t kDemoVehicleField = 0x000B;
constexpr uint32_t kDemoRecordsField = 0x000C;
constexpr uint32_t kDemoExtraLengthField = 0x140C;
constexpr uint32_t kDemoExtraField = 0x140E;

// The replay sign graphic and the debug reports of the end of data (game data).
constexpr uint32_t kReplaySignSprite = 0x802E8CB0;
constexpr uint32_t kPlaybackEndFormat = 0x80308F90;
constexpr uint32_t kPlaybackStateFile = 0x80308FA8, kPlaybackStateCondition = 0x80308FD4;
constexpr uint32_t kPlaybackStateText = 0x80308FDC, kPlaybackStateLine = 388;

constexpr uint16_t kPlaybackButtonA = InputState::kButtonA, kPlaybackButtonB = InputState::kButtonB;

uint32_t input_record(const uint8_t* rdram, int32_t index) {
    return gPlaybackRecords.get(rdram) + kInputRecordSize * static_cast<uint32_t>(index);
}

// Demo fields are read a byte at a time: a demo starts where the one before
// it ends, at any address.
uint16_t demo_field_u16(const uint8_t* rdram, uint32_t address) {
    return static_cast<uint16_t>(qv::read_u8(rdram, address) << 8 | qv::read_u8(rdram, address + 1));
}

uint8_t input_record_repeat(const uint8_t* rdram, int32_t index) { return qv::read_u8(rdram, input_record(rdram, index) + 2); }

// The frame's input when the game plays the recording or a demo.
constexpr uint32_t kPlaybackButtons = InputState::field(InputState::kRecordedButtons);
constexpr uint32_t kPlaybackStickX = InputState::field(InputState::kRecordedX);
constexpr uint32_t kPlaybackStickY = InputState::field(InputState::kRecordedY);

class PlaybackStep {
public:
    PlaybackStep(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), state_(gGameState.get(rdram)) {}

    void run() {
        if (end_of_data()) {
            end_of_data_action();
            return;
        }
        play_record();
        advance();
        demo_buttons();
    }

private:
    // Index 1024 lies past the records of a full list: it ends the data too.
    bool end_of_data() const {
        const int32_t index = gPlaybackIndex.get(rdram_);
        if (gPlaybackLength.get(rdram_) < index || index >= kInputRecordLimit) return true;
        return gTrackedObjectMode.get(rdram_) != 0 && gLevelFailed.get(rdram_) != 0 && state_.lo_has(0x440);
    }

    void play_record() {
        const uint32_t record = input_record(rdram_, gPlaybackIndex.get(rdram_));
        qv::write_u16(rdram_, kPlaybackButtons,
                      static_cast<uint16_t>(qv::read_u8(rdram_, record) * 256 + qv::read_u8(rdram_, record + 1)));
        qv::write_u8(rdram_, kPlaybackStickX, qv::read_u8(rdram_, record + 3));
        qv::write_u8(rdram_, kPlaybackStickY, qv::read_u8(rdram_, record + 4));
    }

    void advance() {
        gPlaybackRepeatLeft.set(rdram_, gPlaybackRepeatLeft.get(rdram_) - 1);
        if (gPlaybackRepeatLeft.get(rdram_) >= 0) return;
        const int32_t index = gPlaybackIndex.get(rdram_) + 1;
        gPlaybackIndex.set(rdram_, index);
        gPlaybackRepeatLeft.set(rdram_, index < kInputRecordLimit ? input_record_repeat(rdram_, index) : 0);
    }

    // In the demo state B alone becomes A (the demos were recorded that way).
    void demo_buttons() {
        if (!state_.hi_has(0x1000) && !state_.lo_has(0x2)) return;
        if (gByte_8036698C.get(rdram_) == 9) return;
        const uint16_t buttons = qv::read_u16(rdram_, kPlaybackButtons);
        const bool a = (buttons & kPlaybackButtonA) != 0;
        const bool b = (buttons & kPlaybackButtonB) != 0;
        if (a == b) return;
        qv::write_u16(rdram_, kPlaybackButtons, static_cast<uint16_t>((buttons | kPlaybackButtonA) & ~kPlaybackButtonB));
    }

    void end_of_data_action() {
        const bool level_opening = state_.lo_has(0x440) && gByte_80364A50.get(rdram_) == 0;
        if (gWindowState.get(rdram_) != 1 || level_opening) {
            if (gPaused.get(rdram_) == 0) gPauseRequest.set(rdram_, 1);
            return;
        }
        qv::call_guest(rdram_, ctx_, func_802753C0);
        if (qv::result_u32(ctx_) != 0) return;
        if (state_ == state_lo(0x2)) {
            qv::call_guest(rdram_, ctx_, func_80275270, 0u, 0x2u, 0.25f);
        } else if (state_ == state_lo(0x40) || state_ == state_lo(0x400)) {
            gPauseRequest.set(rdram_, 1);
            qv::call_guest(rdram_, ctx_, func_80275270, 0u, 0x40u, state_ == state_lo(0x400) ? 1.25f : 0.5f);
        } else if (state_ == state_hi(0x1000)) {
            qv::call_guest(rdram_, ctx_, func_8029A7E4, kPlaybackEndFormat);
            qv::call_guest(rdram_, ctx_, func_80275390, 0x2000u, 0u);
        } else {
            debug_check(rdram_, ctx_, kPlaybackStateFile, kPlaybackStateCondition, kPlaybackStateText, kPlaybackStateLine);
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    GameState state_;
};

// The loader's frame: outgoing arguments (six), then the bank's size word.
constexpr uint32_t kDemoLoadFrameSize = 0x20;
constexpr uint32_t kDemoLoadSizeWord = 0x18;

// The replay's frame: outgoing arguments (six).
constexpr uint32_t kReplayFrameSize = 0x18;

}  // namespace

// Starts a recording.
QV_GUEST_FUNCTION(0x8025BB38, func_8025BB38) {
    gInputRecordCount.set(rdram, 0);
    gRecordRestart.set(rdram, 1);
}

// a0 = buttons, a1 = stick x, a2 = stick y: records one frame. A run is
// written when the input changes, when it has repeated 255 times or when a
// game-state change is pending; a full list takes no more.
QV_GUEST_FUNCTION(0x8025BBE8, func_8025BBE8) {
    const uint16_t buttons = static_cast<uint16_t>(ctx->u32(qv::reg::a0));
    const int8_t x = static_cast<int8_t>(ctx->u32(qv::reg::a1));
    const int8_t y = static_cast<int8_t>(ctx->u32(qv::reg::a2));
    if (gRecordRestart.get(rdram) != 0) {
        gInputRepeat.set(rdram, 0);
    } else if (buttons == gLastButtons.get(rdram) && x == gLastStickX.get(rdram) && y == gLastStickY.get(rdram) &&
               gInputRepeat.get(rdram) != kInputRepeatLimit && gGameStatePending.get(rdram).none()) {
        gInputRepeat.set(rdram, gInputRepeat.get(rdram) + 1);
    } else if (const int32_t count = gInputRecordCount.get(rdram); count < kInputRecordLimit) {
        const uint32_t record = gInputRecords.address + kInputRecordSize * static_cast<uint32_t>(count);
        const uint16_t last = gLastButtons.get(rdram);
        qv::write_u8(rdram, record, static_cast<uint8_t>(last >> 8));
        qv::write_u8(rdram, record + 1, static_cast<uint8_t>(last & 0xFF));
        qv::write_u8(rdram, record + 2, static_cast<uint8_t>(gInputRepeat.get(rdram) & 0xFF));
        qv::write_u8(rdram, record + 3, static_cast<uint8_t>(gLastStickX.get(rdram)));
        qv::write_u8(rdram, record + 4, static_cast<uint8_t>(gLastStickY.get(rdram)));
        gInputRecordCount.set(rdram, count + 1);
        gInputRepeat.set(rdram, 0);
    }
    gLastButtons.set(rdram, buttons);
    gLastStickX.set(rdram, x);
    gLastStickY.set(rdram, y);
    gRecordRestart.set(rdram, 0);
}

// Starts the replay of the recording, with the replay sign.
QV_GUEST_FUNCTION(0x8025BB50, func_8025BB50) {
    qv::GuestStackFrame frame(rdram, ctx, kReplayFrameSize);
    gPlaybackLength.set(rdram, gInputRecordCount.get(rdram));
    gPlaybackIndex.set(rdram, 0);
    gPlaybackRecords.set(rdram, gInputRecords.address);
    qv::call_guest(rdram, ctx, func_80272C5C, kReplaySignSprite, 0u, 1u, 1u, 1u, 1.0f);
    gByte_80365580.set(rdram, static_cast<uint8_t>(qv::result_u32(ctx)));
    gPlaybackRepeatLeft.set(rdram, input_record_repeat(rdram, 0));
}

// a0 = demo number, a1 = address of the word that receives its level: loads
// the demo bank into the heap and starts playing that demo. A number past the
// demos the bank holds ends the program.
QV_GUEST_FUNCTION(0x8025B9D0, func_8025B9D0) {
    const uint32_t demo = ctx->u32(qv::reg::a0);
    const uint32_t level_word = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, kDemoLoadFrameSize);
    const uint32_t size_word = frame.at(kDemoLoadSizeWord);
    qv::write_u32(rdram, size_word, kDemoBankPacked);
    const uint32_t bank = gHeapTop.get(rdram);
    qv::call_guest(rdram, ctx, func_8028B4C4, kDemoBankRom, bank, size_word, 9u, 0u, 1u);
    const uint32_t bank_end = bank + qv::read_u32(rdram, size_word);
    gHeapTop.set(rdram, gHeapTop.get(rdram) + qv::read_u32(rdram, size_word));
    qv::call_guest(rdram, ctx, func_80257490, gHeapTop.address, 16u);

    // Each demo must lie whole inside the unpacked bank, its extra data included.
    auto demo_end = [&](uint32_t p) {
        if (bank_end < kDemoExtraField || p > bank_end - kDemoExtraField) qv::fatal_event("demo_bank_bounds", demo);
        const uint32_t end = p + kDemoExtraField + demo_field_u16(rdram, p + kDemoExtraLengthField);
        if (end > bank_end) qv::fatal_event("demo_bank_bounds", demo);
        return end;
    };
    uint32_t p = bank;
    for (uint32_t k = 0; k < demo; ++k) p = demo_end(p);
    demo_end(p);

    gCameraCloseInStart.set(rdram, demo_field_u16(rdram, p + kDemoEndFrameField));
    gPlaybackLength.set(rdram, demo_field_u16(rdram, p + kDemoLengthField));
    qv::write_u32(rdram, level_word, qv::read_u8(rdram, p + kDemoLevelField));
    gByte_8036698C.set(rdram, qv::read_u8(rdram, p + kDemoVehicleField));
    gPlaybackRecords.set(rdram, p + kDemoRecordsField);
    gDemoSnapshot.set(rdram, (p + kDemoExtraField + 1) & ~1u);
    gPlaybackIndex.set(rdram, 0);
    gPlaybackRepeatLeft.set(rdram, input_record_repeat(rdram, 0));
    gWord_803669B4.set(rdram, 1);
}

// One playback step: the next frame's input, or the end-of-data action.
QV_GUEST_FUNCTION(0x8025BEF8, func_8025BEF8) { PlaybackStep(rdram, ctx).run(); }

// Restores the demo's vehicle from its snapshot and makes its type the driven one.
QV_GUEST_FUNCTION(0x8025BD98, func_8025BD98) {
    const uint8_t type = gByte_8036698C.get(rdram);
    const uint32_t snapshot = gDemoSnapshot.get(rdram);
    auto restore = [&](GuestFunction* restore_routine, GuestFunction* board) {
        qv::call_guest(rdram, ctx, restore_routine, snapshot);
        if (board != nullptr) qv::call_guest(rdram, ctx, board);
    };
    switch (type) {
        case 0: restore(func_802AFC28, nullptr); break;
        case 1: restore(func_802B0D70, func_802AFFD4); break;
        case 2: restore(func_802B2988, func_802B1228); break;
        case 3: restore(func_802B40D4, func_802B2D7C); break;
        case 4: restore(func_802B58C8, func_802B448C); break;
        case 5: restore(func_802B7308, func_802B5CD8); break;
        case 9: restore(func_802C80A0, func_802C5714); break;
        case 10: restore(func_802CB660, func_802C9F54); break;
        case 16: restore(func_802D2524, func_802D0C68); break;
        default: break;
    }
    if (type != 0) gDriverAboard.set(rdram, 1);
    gVehicleType.set(rdram, type);
    gWord_803669B4.set(rdram, 0);
}
