// The save-slot check and the slot menus: each slot is read through the save
// thread and classed as holding a game, empty or unusable; a slot that must be
// rewritten (or whose storage can be created) is wiped and written fresh; the
// labels and the selectability of the slot rows of the front-end menu window
// follow. Every routine runs on the game thread and blocks on the save
// thread's replies.
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "core/guest/os_records.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/level_record_requests.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

// Game data of the front-end segment: formats and texts of the labels and of row 6.
constexpr uint32_t kDefaultNameFormat = 0x8020EB54, kDefaultName = 0x8020EB58;
constexpr uint32_t kDefaultNameCompared = 0x8020EB64;
constexpr uint32_t kUnusableFormat = 0x8020EB70, kUnusableText = 0x8020EB78;
constexpr uint32_t kUsableFormat = 0x8020EB84, kLoadFormat = 0x8020EBA4;
constexpr uint32_t kRow6Text = 0x8020EB8C, kRow6NoSlotText = 0x8020EB98, kRow6LoadText = 0x8020EBB4;
// 16-bit row-6 texts of the code segment.
constexpr uint32_t kRow6WideText = 0x803046F8, kRow6NoSlotWideText = 0x80304710, kRow6LoadWideText = 0x80304730;

constexpr uint32_t kSlotLabels = 0x80215520;  // gSlotLabels: char[25] per slot
constexpr uint32_t kSlotLabelSize = 25;

// The slot's stored name is printed through a copy of at most this many characters.
constexpr uint32_t kNameCharacters = 7;

constexpr uint32_t kRequestCreate = 3, kRequestRead = 6;
// The save thread's answer for a slot that must be rewritten.
constexpr uint32_t kReplyRewrite = static_cast<uint32_t>(SaveThread::kDataCheckFailed);

constexpr uint8_t kStatusUnusable = 0, kStatusGame = 1, kStatusEmpty = 2;

constexpr uint32_t kSaveSlotCheckMenuWindow = 10;
constexpr uint32_t kFirstSlotRow = 2, kRowBelowSlots = 6;
constexpr uint16_t kRowSelectable = WindowOption::kFlagSelectable | WindowOption::kFlagShadow;
constexpr uint8_t kColourNormal = 7, kColourCursor = 4, kColourUnusable = 8, kColourRow6Cursor = 2;

// The frames: the awaited reply word and the copy of a slot's name.
constexpr uint32_t kSaveSlotCheckFrameSize = 0x20, kSaveSlotCheckReplyWord = 0x10, kNameCopy = 0x14;

uint32_t label(uint32_t slot) { return kSlotLabels + slot * kSlotLabelSize; }
uint32_t slot_row(uint32_t slot) { return WindowOption::at(WindowOption::kFrontEndTable, kFirstSlotRow + slot); }

void set_status(uint8_t* rdram, uint32_t slot, uint8_t status) { qv::write_u8(rdram, gSlotStatus.at(slot), status); }
uint8_t status(const uint8_t* rdram, uint32_t slot) { return qv::read_u8(rdram, gSlotStatus.at(slot)); }

void post(uint8_t* rdram, GuestCpuContext* ctx, uint32_t code, uint32_t slot, uint32_t reply) {
    qv::call_guest(rdram, ctx, osSendMesg, SaveThread::kRequestQueue, SaveThread::request(code, slot, 0, reply), 1u);
}

// Posts a request with the reply flag and blocks until its answer is in the word.
uint32_t ask(uint8_t* rdram, GuestCpuContext* ctx, uint32_t code, uint32_t slot, uint32_t word) {
    post(rdram, ctx, code, slot, 1);
    qv::call_guest(rdram, ctx, osRecvMesg, SaveThread::kReplyQueue, word, 1u);
    return qv::read_u32(rdram, word);
}

void update_flags(uint8_t* rdram, uint32_t option, uint16_t set, uint16_t clear) {
    const uint32_t field = option + WindowOption::kFlags;
    qv::write_u16(rdram, field, static_cast<uint16_t>((qv::read_u16(rdram, field) | set) & ~clear));
}

void set_colours(uint8_t* rdram, uint32_t option, uint8_t normal, uint8_t cursor) {
    qv::write_u8(rdram, option + WindowOption::kColour, normal);
    qv::write_u8(rdram, option + WindowOption::kCursorColour, cursor);
}

void set_row6(uint8_t* rdram, uint32_t text, uint32_t wide_text) {
    const uint32_t row = WindowOption::at(WindowOption::kFrontEndTable, kRowBelowSlots);
    qv::write_u32(rdram, row + WindowOption::kText, text);
    qv::write_u32(rdram, row + WindowOption::kWideText, wide_text);
    qv::write_u8(rdram, row + WindowOption::kCursorColour, kColourRow6Cursor);
}

// A slot's label from a format taking the slot number from 1 and its name.
// A stored name need not end within its 8 bytes; the label prints a copy of
// its first characters, so it stays within its own 25 bytes.
void print_name_label(uint8_t* rdram, GuestCpuContext* ctx, uint32_t slot, uint32_t format, uint32_t copy) {
    const uint32_t name = SaveSlotRecord::at(slot) + SaveSlotRecord::kName;
    uint32_t k = 0;
    for (; k < kNameCharacters; ++k) {
        const uint8_t c = qv::read_u8(rdram, name + k);
        if (c == 0) break;
        qv::write_u8(rdram, copy + k, c);
    }
    qv::write_u8(rdram, copy + k, 0);
    qv::call_guest(rdram, ctx, sprintf, label(slot), format, slot + 1, copy);
}

void print_unusable_label(uint8_t* rdram, GuestCpuContext* ctx, uint32_t slot) {
    qv::call_guest(rdram, ctx, sprintf, label(slot), kUnusableFormat, slot + 1, kUnusableText);
}

// A slot number beyond the four records: nothing of any slot is touched.
bool slot_out_of_range(uint32_t slot, const char* routine) {
    if (slot < SaveSlotRecord::kCount) return false;
    qv::write_event_line(qv::format_text("{\"event\":\"save_slot_out_of_range\",\"routine\":\"%s\",\"slot\":%u}\n",
                                         routine, slot));
    return true;
}

}  // namespace

// Wipes a slot and writes it fresh: a0 = slot, a1 = wait for the last
// request's reply, a2 = write only the start marker of the group of writes.
// An end marker that fails leaves the slot unusable (status 0).
QV_GUEST_FUNCTION(0x801EA108, func_801EA108) {
    const uint32_t slot = ctx->u32(qv::reg::a0) & 0xFF;
    const bool wait = (ctx->u32(qv::reg::a1) & 0xFF) != 0;
    const bool start_only = (ctx->u32(qv::reg::a2) & 0xFF) != 0;
    if (slot_out_of_range(slot, "func_801EA108")) return;
    qv::GuestStackFrame frame(rdram, ctx, kSaveSlotCheckFrameSize);
    const uint32_t record = SaveSlotRecord::at(slot);
    for (uint32_t k = 0; k < SaveSlotRecord::kSize; ++k) qv::write_u8(rdram, record + k, 0);
    qv::call_guest(rdram, ctx, func_801EA268, record);
    qv::call_guest(rdram, ctx, sprintf, record + SaveSlotRecord::kName, kDefaultNameFormat, kDefaultName);
    set_status(rdram, slot, kStatusEmpty);
    post(rdram, ctx, level_record_requests::kWriteSlot, slot, 0);
    const uint32_t marker = start_only ? level_record_requests::kStartMarker : level_record_requests::kEndMarker;
    if (!wait) {
        post(rdram, ctx, marker, slot, 0);
        return;
    }
    const uint32_t reply = ask(rdram, ctx, marker, slot, frame.at(kSaveSlotCheckReplyWord));
    if (!start_only && reply != 0) set_status(rdram, slot, kStatusUnusable);
}

// The vehicle types a new slot starts with: a0 = the slot record.
QV_GUEST_FUNCTION(0x801EA268, func_801EA268) {
    qv::write_u32(rdram, ctx->u32(qv::reg::a0) + SaveSlotRecord::kVehiclesBoarded, SaveSlotRecord::kNewSlotVehicles);
}

// Reads and classes the four slots and builds their labels.
QV_GUEST_FUNCTION(0x801EA278, func_801EA278) {
    qv::GuestStackFrame frame(rdram, ctx, kSaveSlotCheckFrameSize);
    const uint32_t word = frame.at(kSaveSlotCheckReplyWord);
    for (uint32_t i = 0; i < SaveSlotRecord::kCount; ++i) {
        const uint32_t record = SaveSlotRecord::at(i);
        uint32_t reply = ask(rdram, ctx, kRequestRead, i, word);
        bool rewritten = false;
        if (reply == 0) {
            qv::call_guest(rdram, ctx, func_8025B3F0, record + SaveSlotRecord::kName, kDefaultNameCompared);
            set_status(rdram, i, qv::result_u32(ctx) == 0 ? kStatusEmpty : kStatusGame);
        } else if (reply == kReplyRewrite) {
            qv::call_guest(rdram, ctx, func_801EA108, i, 1u, 0u);
            rewritten = true;
        } else {
            const uint32_t limit = gSaveFileLimit.get(rdram);
            if (i < limit) reply = ask(rdram, ctx, kRequestCreate, i, word);
            if (reply == 0 && i < limit) {
                qv::call_guest(rdram, ctx, func_801EA108, i, 1u, 0u);
                rewritten = true;
            } else {
                set_status(rdram, i, kStatusUnusable);
                print_unusable_label(rdram, ctx, i);
            }
        }
        // A fresh write that failed leaves the slot unusable.
        if (rewritten && status(rdram, i) == kStatusUnusable) print_unusable_label(rdram, ctx, i);
        const uint8_t now = status(rdram, i);
        if (now == kStatusGame || now == kStatusEmpty) print_name_label(rdram, ctx, i, kUsableFormat, frame.at(kNameCopy));
    }
}

// The menu for choosing any usable slot (a new game).
QV_GUEST_FUNCTION(0x801EA4B8, func_801EA4B8) {
    qv::call_guest(rdram, ctx, func_801EA278);
    gUnusableSlotCount.set(rdram, 0);
    for (uint32_t i = 0; i < SaveSlotRecord::kCount; ++i) {
        const uint32_t row = slot_row(i);
        qv::write_u32(rdram, row + WindowOption::kText, label(i));
        update_flags(rdram, row, kRowSelectable, 0);
        update_flags(rdram, row, 0, WindowOption::kFlagCentred);
        set_colours(rdram, row, kColourNormal, kColourCursor);
        qv::write_s16(rdram, row + WindowOption::kX, 80);
        if (status(rdram, i) == kStatusUnusable) {
            update_flags(rdram, row, 0, kRowSelectable);
            qv::write_u8(rdram, row + WindowOption::kColour, kColourUnusable);
            gUnusableSlotCount.set(rdram, static_cast<uint8_t>(gUnusableSlotCount.get(rdram) + 1));
        }
    }
    if (gUnusableSlotCount.get(rdram) == SaveSlotRecord::kCount) {
        set_row6(rdram, kRow6NoSlotText, kRow6NoSlotWideText);
    } else {
        set_row6(rdram, kRow6Text, kRow6WideText);
    }
    const uint32_t flags = WindowRecord::at(kSaveSlotCheckMenuWindow) + WindowRecord::kFlags;
    qv::write_u32(rdram, flags, qv::read_u32(rdram, flags) & ~WindowRecord::kFlagKeepCursor);
}

// The menu for choosing one of the slots that hold a game; it opens on row 6.
QV_GUEST_FUNCTION(0x801EA6E8, func_801EA6E8) {
    qv::GuestStackFrame frame(rdram, ctx, kSaveSlotCheckFrameSize);
    qv::call_guest(rdram, ctx, func_801EA278);
    for (uint32_t i = 0; i < SaveSlotRecord::kCount; ++i) {
        const uint32_t row = slot_row(i);
        qv::write_s16(rdram, row + WindowOption::kX, 64);
        const uint8_t now = status(rdram, i);
        if (now == kStatusGame) {
            print_name_label(rdram, ctx, i, kLoadFormat, frame.at(kNameCopy));
            update_flags(rdram, row, kRowSelectable, 0);
            update_flags(rdram, row, 0, WindowOption::kFlagCentred);
            set_colours(rdram, row, kColourNormal, kColourCursor);
        } else if (now == kStatusUnusable || now == kStatusEmpty) {
            qv::write_u8(rdram, row + WindowOption::kColour, kColourUnusable);
            update_flags(rdram, row, WindowOption::kFlagCentred, 0);
            update_flags(rdram, row, 0, kRowSelectable);
        }
    }
    set_row6(rdram, kRow6LoadText, kRow6LoadWideText);
    const uint32_t window = WindowRecord::at(kSaveSlotCheckMenuWindow);
    qv::write_u32(rdram, window + WindowRecord::kFlags,
                  qv::read_u32(rdram, window + WindowRecord::kFlags) | WindowRecord::kFlagKeepCursor);
    qv::write_u16(rdram, window + WindowRecord::kCursor, kRowBelowSlots);
}
