// The Controller Pak side of the save system: whether a Pak is plugged into
// controller 1, initialising its file system, creating and deleting the
// game's save notes, reading the states of all notes and building the texts
// of the front end's note list, from which any game's note may be deleted.
// The handlers run on the save thread; the note-list builder runs on the game
// thread and reaches the Pak only through save requests.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::os_mesg::kNoBlock;
using qv::os_mesg::kBlock;

constexpr uint32_t gPakNoteTexts = 0x80218740;  // 16 lines of 40 bytes, by Pak note number
constexpr uint32_t kNoteTextSize = 40;
constexpr uint32_t gPakNoteNames = 0x802189C0;  // 16 ASCII names of 17 bytes
constexpr uint32_t kNoteNameSize = 17;
constexpr uint32_t gPakNoteExts = 0x80218AD0;  // 16 ASCII extensions of 5 bytes
constexpr uint32_t kNoteExtSize = 5;
constexpr uint32_t gPakNoteStates = 0x80218B20;  // 16 OSPfsState entries
constexpr qv::GuestVar<uint32_t> gPakNoteCount{0x80218D28};
constexpr uint32_t gPakFreeText = 0x80219F90;
constexpr uint32_t gPakTitleText = 0x80219FB0;
constexpr uint32_t kMaxNotes = 16;

constexpr uint32_t kNoteLineFormat = 0x8020F38C;
constexpr uint32_t kPadFormat2 = 0x8020F3A0;  // pages below 99
constexpr uint32_t kPadFormat1 = 0x8020F3A4;  // pages below 9
constexpr uint32_t kEmptyFormat = 0x8020F3A8;
constexpr uint32_t kEmptyText = 0x8020F3AC;
constexpr uint32_t kFreeFormat = 0x8020F3B8;
constexpr uint32_t kTitleFormat = 0x8020F3C8;
constexpr uint32_t kItem10Text = 0x8020F3E0;
constexpr uint32_t kItem10Data = 0x80301080;

// The note window's items: the free-space line, the title line, then the notes.
constexpr uint32_t kNoteWindow = 18;
constexpr uint32_t kFreeItem = 35;
constexpr uint32_t kTitleItem = 36;
constexpr uint32_t kFirstNoteItem = 37;
constexpr uint32_t kPagesPerNote = 14;

constexpr uint32_t kInvalid = 5;  // the Pak library's "invalid argument or no such note"

uint32_t note_state(uint32_t index) { return gPakNoteStates + index * OSPfsState::kSize; }

void set_item_text(uint8_t* rdram, uint32_t item, uint32_t text) {
    qv::write_u32(rdram, WindowOption::at(WindowOption::kFrontEndTable, item) + WindowOption::kText, text);
}

uint32_t visible_length(uint8_t* rdram, GuestCpuContext* ctx, uint32_t text) {
    qv::call_guest(rdram, ctx, func_8025B300, text);
    return qv::result_u32(ctx);
}

// The Pak probe on the controller queue: true when channel 0 answered
// without an error and holds a Pak.
bool pak_present(uint8_t* rdram, GuestCpuContext* ctx, uint32_t pattern) {
    qv::call_guest(rdram, ctx, func_8028FCD4, GameQueues::kController, pattern);
    return qv::result_u32(ctx) == 0 && (qv::read_u8(rdram, pattern) & 1) != 0;
}

// The outgoing argument words of a call with up to seven arguments.
constexpr uint32_t kCallFrameSize = 0x20;

}  // namespace

// Whether a Pak is present on channel 0: 0 yes, 1 no. A completion waiting in
// the controller queue is taken out first, so the probe waits for its own.
QV_GUEST_FUNCTION(0x801F5FE4, func_801F5FE4) {
    constexpr uint32_t kMessage = 0x18, kPattern = 0x1C;
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    qv::write_u32(rdram, frame.at(kMessage), 0);
    if (qv::read_u32(rdram, GameQueues::kController + qv::os_mesg_queue::kValidCount) != 0) {
        qv::call_guest(rdram, ctx, osRecvMesg, GameQueues::kController, frame.at(kMessage), kNoBlock);
    }
    const uint32_t kept = qv::read_u32(rdram, frame.at(kMessage));
    const uint32_t result = pak_present(rdram, ctx, frame.at(kPattern)) ? 0 : 1;
    if (kept != 0) qv::call_guest(rdram, ctx, osSendMesg, GameQueues::kController, kept, kNoBlock);
    qv::return_u32(ctx, result);
}

// Initialises the Pak of channel 0 and then the controllers again.
QV_GUEST_FUNCTION(0x801F60C8, func_801F60C8) {
    constexpr uint32_t kPattern = 0x18;
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    gSaveFileLimit.set(rdram, SaveNote::kSlotCount);
    uint32_t result = 1;  // no Pak
    if (pak_present(rdram, ctx, frame.at(kPattern))) {
        qv::call_guest(rdram, ctx, osPfsInitPak, GameQueues::kController, SaveNote::kPakFs, 0u);
        result = qv::result_u32(ctx);
    }
    qv::call_guest(rdram, ctx, func_8028A370);
    qv::return_u32(ctx, result);
}

// Creates the save note of a slot; the extension already names the slot.
QV_GUEST_FUNCTION(0x801F6160, func_801F6160) {
    const uint32_t slot = ctx->u32(qv::reg::a0);
    if (slot >= SaveNote::kSlotCount) {
        qv::return_u32(ctx, kInvalid);
        return;
    }
    qv::GuestStackFrame frame(rdram, ctx, kCallFrameSize);
    qv::call_guest(rdram, ctx, osPfsAllocateFile, SaveNote::kPakFs, SaveNote::kCompanyCode, SaveNote::kGameCode,
                   SaveNote::kGameName, SaveNote::kExtName, SaveNote::kSize, gPakFileNo.at(slot));
}

// Deletes the save note the extension names.
QV_GUEST_FUNCTION(0x801F61C8, func_801F61C8) {
    if (ctx->u32(qv::reg::a0) >= SaveNote::kSlotCount) {
        qv::return_u32(ctx, kInvalid);
        return;
    }
    qv::GuestStackFrame frame(rdram, ctx, kCallFrameSize);
    qv::call_guest(rdram, ctx, osPfsDeleteFile, SaveNote::kPakFs, SaveNote::kCompanyCode, SaveNote::kGameCode,
                   SaveNote::kGameName, SaveNote::kExtName);
}

// Deletes a note of the list, any game's, by its item id. An id outside the
// notes the last build listed names no note: its state entry would be stale
// or lie outside the table.
QV_GUEST_FUNCTION(0x801F6210, func_801F6210) {
    const uint32_t index = ctx->u32(qv::reg::a0) - kFirstNoteItem;
    if (index >= gPakNoteCount.get(rdram) || index >= kMaxNotes) {
        qv::return_u32(ctx, kInvalid);
        return;
    }
    const uint32_t state = note_state(index);
    qv::GuestStackFrame frame(rdram, ctx, kCallFrameSize);
    qv::call_guest(rdram, ctx, osPfsDeleteFile, SaveNote::kPakFs,
                   uint32_t{qv::read_u16(rdram, state + OSPfsState::kCompanyCode)},
                   qv::read_u32(rdram, state + OSPfsState::kGameCode), state + OSPfsState::kGameName,
                   state + OSPfsState::kExtName);
}

// Reads the state of a note into the next entry of the list.
QV_GUEST_FUNCTION(0x801F6ED4, func_801F6ED4) {
    const uint32_t note = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, osPfsFileState, SaveNote::kPakFs, note, note_state(gPakNoteCount.get(rdram)));
}

// Builds the texts of the note window (window 18) from the Pak's notes.
QV_GUEST_FUNCTION(0x801F6F18, func_801F6F18) {
    constexpr uint32_t kReply = 0x18;
    qv::GuestStackFrame frame(rdram, ctx, 0x20);  // sprintf of a note line takes six arguments
    auto ask = [&](uint32_t request) {
        qv::call_guest(rdram, ctx, osSendMesg, SaveThread::kRequestQueue, request, kBlock);
        qv::call_guest(rdram, ctx, osRecvMesg, SaveThread::kReplyQueue, frame.at(kReply), kBlock);
        return qv::read_s32(rdram, frame.at(kReply));
    };

    gPakNoteCount.set(rdram, 0);
    for (uint32_t i = 0; i < kMaxNotes; ++i) {
        if (ask(SaveThread::kReplyFlag | 17 | i << 16) != 0) continue;
        const uint32_t n = gPakNoteCount.get(rdram);
        const uint32_t state = note_state(n);
        const uint32_t name = gPakNoteNames + n * kNoteNameSize;
        const uint32_t ext = gPakNoteExts + n * kNoteExtSize;
        qv::call_guest(rdram, ctx, bcopy, state + OSPfsState::kGameName, name, kNoteNameSize);
        qv::write_u8(rdram, name + 16, 0);
        qv::call_guest(rdram, ctx, bcopy, state + OSPfsState::kExtName, ext, kNoteExtSize);
        qv::write_u8(rdram, ext + 4, 0);

        const uint32_t pages = qv::read_u32(rdram, state + OSPfsState::kFileSize) >> 8;
        const uint32_t separator = qv::read_u8(rdram, ext) != 0 ? '.' : ' ';
        qv::call_guest(rdram, ctx, func_801F7410, name);
        qv::call_guest(rdram, ctx, func_801F7410, ext);

        const uint32_t line = gPakNoteTexts + i * kNoteTextSize;
        qv::call_guest(rdram, ctx, sprintf, line, kNoteLineFormat, name, separator, ext, pages);
        if (pages < 99) qv::call_guest(rdram, ctx, sprintf, line, kPadFormat2, line);
        if (pages < 9) qv::call_guest(rdram, ctx, sprintf, line, kPadFormat1, line);
        set_item_text(rdram, kFirstNoteItem + n, line);
        gPakNoteCount.set(rdram, n + 1);
    }

    const uint32_t count = gPakNoteCount.get(rdram);
    uint32_t extra = 0;
    if (count == 0) {
        qv::call_guest(rdram, ctx, sprintf, gPakNoteTexts, kEmptyFormat, kEmptyText);
        set_item_text(rdram, kFirstNoteItem, gPakNoteTexts);
        extra = 1;
    }
    const uint32_t window = WindowRecord::at(kNoteWindow);
    qv::write_u16(rdram, window + WindowRecord::kCursor, static_cast<uint16_t>((count + extra + 1) / 2 + 36));
    qv::write_u16(rdram, window + WindowRecord::kOptionCount, static_cast<uint16_t>(count + extra + 4));

    ask(SaveThread::kReplyFlag | 14);
    const int32_t free_pages = static_cast<int32_t>(gPakFreeBytes.get(rdram)) / 32 / 8;
    qv::call_guest(rdram, ctx, sprintf, gPakFreeText, kFreeFormat, static_cast<uint32_t>(free_pages));
    set_item_text(rdram, kFreeItem, gPakFreeText);
    qv::call_guest(rdram, ctx, sprintf, gPakTitleText, kTitleFormat, kPagesPerNote);
    set_item_text(rdram, kTitleItem, gPakTitleText);

    set_item_text(rdram, 10, kItem10Text);
    qv::write_u32(rdram, WindowOption::at(WindowOption::kFrontEndTable, 10) + WindowOption::kWideText, kItem10Data);
    qv::return_u32(ctx, gPakNoteCount.get(rdram) != 0 ? 1 : 0);
}

// Whether the last build listed any note.
QV_GUEST_FUNCTION(0x801F73FC, func_801F73FC) { qv::return_u32(ctx, gPakNoteCount.get(rdram) != 0 ? 1 : 0); }

// Pak character codes to ASCII, in place: a code outside the table shows as '-'.
QV_GUEST_FUNCTION(0x801F7410, func_801F7410) {
    const uint32_t text = ctx->u32(qv::reg::a0);
    for (uint32_t k = 0; k < visible_length(rdram, ctx, text); ++k) {
        const uint8_t code = qv::read_u8(rdram, text + k);
        qv::write_u8(rdram, text + k, code < SaveNote::kCharCount ? qv::read_u8(rdram, SaveNote::kCharTable + code) : '-');
    }
}

// ASCII to Pak character codes, in place: the table's character 0 becomes 0
// and ends the text, a character missing from the table becomes 15.
QV_GUEST_FUNCTION(0x801F74B0, func_801F74B0) {
    const uint32_t text = ctx->u32(qv::reg::a0);
    for (uint32_t k = 0; k < visible_length(rdram, ctx, text); ++k) {
        const uint8_t character = qv::read_u8(rdram, text + k);
        uint8_t code = 15;
        if (character == qv::read_u8(rdram, SaveNote::kCharTable)) {
            code = 0;
        } else {
            for (uint32_t j = 1; j < SaveNote::kCharCount; ++j) {
                if (qv::read_u8(rdram, SaveNote::kCharTable + j) == character) {
                    code = static_cast<uint8_t>(j);
                    break;
                }
            }
        }
        qv::write_u8(rdram, text + k, code);
    }
}
