// Controller 1, read once per frame and turned into the input state all game
// code reads. Between the raw read and the button flags sits the game's input
// policy: buttons held at boot are ignored for a few frames, some states
// replace the live input by recorded input or clear it, others record it, and
// while driving the stick and the buttons are mapped onto each other by the
// vehicle type and the slot's control mode. The serial bus is shared with the
// save thread, so no read starts while it works.
#include <iterator>

#include "core/guest/controller_records.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

constexpr uint32_t gContQueue = GameQueues::kController;  // one message: serial-interface completions
constexpr uint32_t kContQueueBuffer = 0x80370BF0;
constexpr uint32_t gContStatus = 0x80370BC8;                  // four OSContStatus records
constexpr uint32_t gContPads = 0x80370BD8;                    // four OSContPad records; only the first is used
constexpr qv::GuestVar<uint32_t> gWord_80370BC0{0x80370BC0};  // cleared with the input state

constexpr uint32_t kPadErrorFormat = 0x8030CBD0;
constexpr uint32_t kSerialEvent = 5;
constexpr uint32_t kNoMessage = 0;
using qv::os_mesg::kBlock;
// A recording holds at most this many entries, so no more control entries can follow.
constexpr uint32_t kRecordingCapacity = 1024;

using InputState::kButtonB, InputState::kButtonZ, InputState::kButtonStart, InputState::kButtonCUp;
constexpr uint16_t kBootHeld = 0xD000;  // A, B and START
constexpr uint16_t kControlCodes = 0x00C0, kCodeMode0 = 0x0040, kCodeMode1 = 0x0080;

constexpr uint32_t field(uint32_t offset) { return InputState::field(offset); }

// The pad's fields.
namespace pad {
constexpr uint32_t kButtons = gContPads + guestos::os_cont_pad::kButtons;
constexpr uint32_t kStickX = gContPads + guestos::os_cont_pad::kStickX;
constexpr uint32_t kStickY = gContPads + guestos::os_cont_pad::kStickY;
constexpr uint32_t kError = gContPads + guestos::os_cont_pad::kError;
}  // namespace pad

void clear_pad(uint8_t* rdram) {
    qv::write_u16(rdram, pad::kButtons, 0);
    qv::write_s8(rdram, pad::kStickX, 0);
    qv::write_s8(rdram, pad::kStickY, 0);
}

// The per-frame read, step by step.
class ControllerRead {
public:
    ControllerRead(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize), state_(gGameState.get(rdram)) {}

    void run();

private:
    // Outgoing arguments (the digital mapping takes five) and saved registers.
    static constexpr uint32_t kFrameSize = 0x20;

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint16_t buttons() const { return qv::read_u16(rdram_, pad::kButtons); }
    void set_buttons(uint16_t value) { qv::write_u16(rdram_, pad::kButtons, value); }

    void take_read_data();
    void hold_off_b();
    void boot_masking();
    void input_source();
    void play_back();
    void driving_mapping();
    void digital_mapping(uint32_t keep, uint32_t skip) {
        call(func_8028ADF0, keep, skip, gContPads, pad::kStickX, pad::kStickY);
    }
    void flags();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    const GameState state_;
};

void ControllerRead::run() {
    if (gPlayFrames.get(rdram_) == 0) {
        clear_pad(rdram_);
        flags();
        return;
    }
    take_read_data();
    qv::write_u16(rdram_, field(InputState::kPadButtonsPrev), qv::read_u16(rdram_, field(InputState::kPadButtons)));
    qv::write_u16(rdram_, field(InputState::kPadButtons), buttons());
    hold_off_b();
    boot_masking();
    qv::write_s8(rdram_, field(InputState::kStickXPrev), qv::read_s8(rdram_, field(InputState::kStickX)));
    qv::write_s8(rdram_, field(InputState::kStickYPrev), qv::read_s8(rdram_, field(InputState::kStickY)));
    qv::write_s8(rdram_, field(InputState::kStickX), qv::read_s8(rdram_, pad::kStickX));
    qv::write_s8(rdram_, field(InputState::kStickY), qv::read_s8(rdram_, pad::kStickY));
    constexpr uint32_t kCLeftFlag = InputState::kButtonFlags + 9;  // the four C flags
    for (uint32_t i = 0; i < 4; ++i) {
        qv::write_u8(rdram_, field(InputState::kCFlagsPrev + i), qv::read_u8(rdram_, field(kCLeftFlag + i)));
    }
    input_source();
    driving_mapping();
    flags();
}

// The data of the read started this frame; while the save thread has the
// bus, the pad keeps last frame's data.
void ControllerRead::take_read_data() {
    if (gSaveBusy.get(rdram_) != 0 || qv::read_u8(rdram_, field(InputState::kReadPending)) == 0) return;
    call(osRecvMesg, gContQueue, kNoMessage, kBlock);
    call(osContGetReadData, gContPads);
    if (qv::read_u8(rdram_, pad::kError) != 0) {
        call(func_8029A7E4, kPadErrorFormat);
        clear_pad(rdram_);
    }
    qv::write_u8(rdram_, field(InputState::kReadPending), 0);
}

// B stays out of the input until it is released.
void ControllerRead::hold_off_b() {
    const uint32_t hold_off = field(InputState::kBHoldOff);
    if (qv::read_u32(rdram_, hold_off) == 0) return;
    if ((buttons() & kButtonB) != 0) {
        set_buttons(static_cast<uint16_t>(buttons() & ~kButtonB));
    } else {
        qv::write_u32(rdram_, hold_off, 0);
    }
}

// In the first frames after a mode switch A, B and START held since before
// it never show as pressed.
void ControllerRead::boot_masking() {
    const uint32_t frames = gModeFrames.get(rdram_);
    if (frames == 5) {
        const uint32_t before = field(InputState::kPadButtonsPrev);
        qv::write_u16(rdram_, before, static_cast<uint16_t>(qv::read_u16(rdram_, before) | kBootHeld));
    } else if (frames < 5) {
        const uint32_t now = field(InputState::kPadButtons);
        qv::write_u16(rdram_, now, static_cast<uint16_t>(qv::read_u16(rdram_, now) & ~kBootHeld));
    }
}

void ControllerRead::input_source() {
    const GameState s = state_;
    if (s == state_lo(0x1) || s == state_lo(0x8) || s == state_lo(0x200) || s == state_lo(0x800) ||
        s == state_lo(0x1000) || s == state_lo(0x4000000)) {
        clear_pad(rdram_);
    } else if (s == state_lo(0x2) || s == state_lo(0x40) || s == state_lo(0x400) || s == state_hi(0x1000)) {
        play_back();
        set_buttons(static_cast<uint16_t>(qv::read_u16(rdram_, field(InputState::kRecordedButtons)) & ~kButtonCUp));
        qv::write_s8(rdram_, pad::kStickX, qv::read_s8(rdram_, field(InputState::kRecordedX)));
        qv::write_s8(rdram_, pad::kStickY, qv::read_s8(rdram_, field(InputState::kRecordedY)));
    } else if (s == state_lo(0x4) || s == state_lo(0x100)) {
        if (gPaused.get(rdram_) == 0) {
            call(func_8025BBE8, uint32_t{static_cast<uint16_t>(buttons() & ~kButtonStart)},
                 int32_t{qv::read_s8(rdram_, pad::kStickX)}, int32_t{qv::read_s8(rdram_, pad::kStickY)});
        }
    }
}

// The next recorded input; control entries on the way set the recorded control mode.
void ControllerRead::play_back() {
    const int32_t level = gCurrentLevel.get(rdram_);
    if (level == 38 || level == 49) return;
    const uint32_t recorded_mode = field(InputState::kRecordedControlMode);
    for (uint32_t controls = 0; controls < kRecordingCapacity; ++controls) {
        call(func_8025BEF8);
        const uint16_t recorded = qv::read_u16(rdram_, field(InputState::kRecordedButtons));
        if ((recorded & kControlCodes) == 0) break;
        if ((recorded & kCodeMode0) != 0) qv::write_u32(rdram_, recorded_mode, 0);
        if ((recorded & kCodeMode1) != 0) qv::write_u32(rdram_, recorded_mode, 1);
    }
}

void ControllerRead::driving_mapping() {
    qv::write_u8(rdram_, field(InputState::kHeadingBoost), 0);
    if (!state_.hi_has(0x20001000) && !state_.lo_has(0x2546)) return;
    gStickSnap.set(rdram_, 0);
    gStickHeadingError.set(rdram_, 0);
    const uint32_t type = gVehicleType.get(rdram_);
    uint32_t mode;
    if (!state_.lo_has(0x440)) {
        mode = SaveSlotRecord::uses_control_mode_1(rdram_, type) ? 1 : 0;
    } else {
        mode = qv::read_u32(rdram_, field(InputState::kRecordedControlMode));
    }
    if (state_ == state_lo(0x2) || state_ == state_hi(0x1000)) mode = 0;
    qv::write_u8(rdram_, field(InputState::kControlMode), static_cast<uint8_t>(mode));

    if (gPaused.get(rdram_) != 0) {
        digital_mapping(1, 0);
    } else if (mode == 0 && (type == 0 || type == 2 || type == 9 || type == 16)) {
        call(func_8028B734, pad::kStickX, pad::kStickY, type);  // the stick steers by the camera
        call(func_8028B190, pad::kStickX, pad::kStickY);
        if (type == 9 && gByte_803F7C3F.get(rdram_) != 0) qv::write_u8(rdram_, field(InputState::kHeadingBoost), 1);
    } else {
        gStickTurnLatch.set(rdram_, 0);
        if (mode == 0) {
            digital_mapping(0, 0);
        } else {
            digital_mapping(1, type == 9 ? 1 : 0);
        }
    }
}

// One flag per button of the processed input, and the processed sticks.
void ControllerRead::flags() {
    const uint16_t held = buttons();
    for (uint32_t i = 0; i < std::size(InputState::kFlagButtons); ++i) {
        qv::write_u8(rdram_, field(InputState::kButtonFlags + i), (held & InputState::kFlagButtons[i]) != 0 ? 1 : 0);
    }
    qv::write_u8(rdram_, field(InputState::kBOrZ), (held & (kButtonB | kButtonZ)) != 0 ? 1 : 0);
    qv::write_s8(rdram_, field(InputState::kProcessedXPrev), qv::read_s8(rdram_, field(InputState::kProcessedX)));
    qv::write_s8(rdram_, field(InputState::kProcessedYPrev), qv::read_s8(rdram_, field(InputState::kProcessedY)));
    qv::write_s8(rdram_, field(InputState::kProcessedX), qv::read_s8(rdram_, pad::kStickX));
    qv::write_s8(rdram_, field(InputState::kProcessedY), qv::read_s8(rdram_, pad::kStickY));
}

// The frame of the initialisation: the controller bit pattern osContInit fills.
constexpr uint32_t kInitFrameSize = 0x20;
constexpr uint32_t kPattern = 0x1F;

}  // namespace

// Sets up the controller queue and controller 1; the controller bit pattern.
QV_GUEST_FUNCTION(0x8028A370, func_8028A370) {
    qv::GuestStackFrame frame(rdram, ctx, kInitFrameSize);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, gContQueue, kContQueueBuffer, 1u);
    qv::call_guest(rdram, ctx, osSetEventMesg, kSerialEvent, gContQueue, kNoMessage);
    qv::call_guest(rdram, ctx, osContInit, gContQueue, frame.at(kPattern), gContStatus);
    qv::call_guest(rdram, ctx, osContSetCh, 1u);
    qv::write_u8(rdram, field(InputState::kReadPending), 0);
    qv::write_u8(rdram, field(InputState::kControlMode), 0);
    qv::return_u32(ctx, qv::read_u8(rdram, frame.at(kPattern)));
}

// Starts this frame's read unless the save thread has the bus.
QV_GUEST_FUNCTION(0x8028A3E4, func_8028A3E4) {
    if (gSaveBusy.get(rdram) != 0) return;
    qv::call_guest(rdram, ctx, func_8028A42C);
    qv::call_guest(rdram, ctx, osContStartReadData, gContQueue);
    qv::write_u8(rdram, field(InputState::kReadPending), 1);
}

// Completes a pending read and drops its data.
QV_GUEST_FUNCTION(0x8028A42C, func_8028A42C) {
    if (qv::read_u8(rdram, field(InputState::kReadPending)) == 0) return;
    qv::call_guest(rdram, ctx, osRecvMesg, gContQueue, kNoMessage, kBlock);
    qv::write_u8(rdram, field(InputState::kReadPending), 0);
}

// Takes the read data and rebuilds the input state.
QV_GUEST_FUNCTION(0x8028A470, func_8028A470) {
    ControllerRead read(rdram, ctx);
    read.run();
}

// Clears the input state.
QV_GUEST_FUNCTION(0x8028AE88, func_8028AE88) {
    for (uint32_t offset = InputState::kButtonFlags; offset < InputState::kPadButtons; ++offset) {
        qv::write_u8(rdram, field(offset), 0);
    }
    qv::write_u16(rdram, field(InputState::kPadButtons), 0);
    qv::write_u16(rdram, field(InputState::kPadButtonsPrev), 0);
    qv::write_s8(rdram, field(InputState::kProcessedX), 0);
    qv::write_s8(rdram, field(InputState::kProcessedY), 0);
    qv::write_u32(rdram, field(InputState::kBHoldOff), 0);
    gWord_80370BC0.set(rdram, 0);
}

QV_GUEST_FUNCTION(0x8028B720, func_8028B720) {
    gStickTurnLatch.set(rdram, 0);
    gStickSnap.set(rdram, 0);
}
