// The table of the current level's times in all four save slots, built as
// the item list of front-end window 22: one row per time entry of the level,
// four cells per row (one per slot) with the slot's name, its time and a
// medal, the cells of a row ranked by time and the rows ordered by their best
// time. Runs on the game thread and loads each slot's times through the save
// thread.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t kCellTexts = 0x80219FD0;  // 64 texts of 32 bytes
constexpr uint32_t kCellTextSize = 32;
constexpr uint32_t kRankTexts = 0x8020D800;  // 4-byte texts, one per position
constexpr uint32_t kCellFormat = 0x8020FF20;
constexpr uint32_t kRankedFormat = 0x8020FF2C;
constexpr uint32_t kCompareItems = 0x801F7FF4;

constexpr uint32_t kTimesWindow = 22;
constexpr uint32_t kListBytes = 0x71C;  // 65 items: 16 rows of 4 and the extra item
constexpr uint32_t kEntries = 16;
constexpr uint32_t kRowBytes = SaveSlotRecord::kCount * WindowOption::kSize;
constexpr uint32_t kNoSlot = 4;
constexpr uint8_t kSingleEntryKind = 0x80;  // a level with only entry 0
using qv::os_mesg::kBlock;
static_assert(kListBytes == (kEntries * SaveSlotRecord::kCount + 1) * WindowOption::kSize);

uint8_t level_kind(const uint8_t* rdram) {
    return qv::read_u8(rdram, LevelMission::at(gCurrentLevel.get(rdram)) + LevelMission::kKind);
}

// The time of entry e for a slot, in hundredths of a second; 0 none.
uint16_t slot_time(const uint8_t* rdram, uint32_t slot, uint32_t entry) {
    return qv::read_u16(rdram, LevelTimes::at(slot) + 2u * qv::read_u8(rdram, gTimeSlotTable.at(entry)));
}

class TimesTable {
public:
    TimesTable(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    void run();

private:
    static constexpr uint32_t kFrameSize = 0x60;
    static constexpr uint32_t kReply = 0x10;
    static constexpr uint32_t kTimeText = 0x18;  // 32 bytes
    static constexpr uint32_t kOldText = 0x38;   // 32 bytes

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint32_t item(uint32_t index) const { return WindowOption::at(items_, index); }

    void load_times();
    void fill_cell(uint32_t row, uint32_t slot, uint32_t entry);
    void rank_row(uint32_t row);
    void finish_items();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    uint32_t items_ = 0;
    uint32_t rows_ = 0;
};

void TimesTable::run() {
    items_ = gHeapTop.get(rdram_);
    gWindowDynamicOptions.set(rdram_, items_);
    gHeapTop.set(rdram_, items_ + kListBytes);
    load_times();
    const uint32_t viewed = gPlaySlot.get(rdram_);
    for (uint32_t entry = 0; entry < kEntries; ++entry) {
        call(func_801F7F74, entry);
        if (qv::result_u32(ctx_) == 0 || slot_time(rdram_, viewed, entry) == 0) continue;
        for (uint32_t slot = 0; slot < SaveSlotRecord::kCount; ++slot) fill_cell(rows_, slot, entry);
        call(func_802595E0, item(rows_ * SaveSlotRecord::kCount), SaveSlotRecord::kCount, WindowOption::kSize, kCompareItems);
        rank_row(rows_);
        ++rows_;
    }
    call(func_802595E0, items_, rows_, kRowBytes, kCompareItems);  // rows by their best time
    finish_items();
    call(func_801F8228);
    call(func_801FDE50);
}

void TimesTable::load_times() {
    const int32_t level = gCurrentLevel.get(rdram_);
    for (uint32_t slot = 0; slot < SaveSlotRecord::kCount; ++slot) {
        if (qv::read_u8(rdram_, gSlotStatus.at(slot)) != 0 && qv::read_u8(rdram_, gByte_8039C53C.at(slot)) == 0 &&
            SaveSlotRecord::level_recorded(rdram_, slot, level)) {
            call(osSendMesg, SaveThread::kRequestQueue,
                 SaveThread::request(8, slot, static_cast<uint32_t>(level), 1), kBlock);
            call(osRecvMesg, SaveThread::kReplyQueue, frame_.at(kReply), kBlock);  // the result is not examined
        } else {
            call(func_801F8354, slot);  // clears the slot's times when the level has none for it
        }
    }
}

void TimesTable::fill_cell(uint32_t row, uint32_t slot, uint32_t entry) {
    const uint32_t cell = item(row * SaveSlotRecord::kCount + slot);
    const uint32_t record = SaveSlotRecord::at(slot);
    const uint16_t time = slot_time(rdram_, slot, entry);
    const uint8_t story = qv::read_u8(rdram_, record + SaveSlotRecord::kStoryStep);
    const bool filled = qv::read_u8(rdram_, gSlotStatus.at(slot)) != 0 && time != 0 &&
                        !(level_kind(rdram_) == kSingleEntryKind && story < 11);
    uint32_t text = 0;
    uint8_t icon = 0;
    if (filled) {
        text = kCellTexts + (row * SaveSlotRecord::kCount + slot) * kCellTextSize;
        call(func_80264A34, frame_.at(kTimeText), uint32_t{time}, 0u);
        call(sprintf, text, kCellFormat, record + SaveSlotRecord::kName, frame_.at(kTimeText));
        call(func_801EF2BC, uint32_t{time}, static_cast<uint32_t>(gCurrentLevel.get(rdram_)), uint32_t{story});
        icon = static_cast<uint8_t>(18 + qv::result_u32(ctx_) % 5);
    }
    qv::write_u16(rdram_, cell + WindowOption::kFlags, 0x1400);
    qv::write_u16(rdram_, cell + WindowOption::kX, 36);
    qv::write_u16(rdram_, cell + WindowOption::kTextWidth, 16);
    qv::write_u16(rdram_, cell + WindowOption::kRowHeight, 17);
    qv::write_u32(rdram_, cell + WindowOption::kText, text);
    qv::write_u32(rdram_, cell + WindowOption::kWideText, 0);
    qv::write_u8(rdram_, cell + WindowOption::kImage, icon);
    qv::write_u8(rdram_, cell + WindowOption::kColour, static_cast<uint8_t>(filled ? slot : kNoSlot));
    qv::write_u8(rdram_, cell + WindowOption::kFirstImage, static_cast<uint8_t>(entry));
    qv::write_u16(rdram_, cell + WindowOption::kConfirmSound, time);
}

// Places the sorted cells and puts each one's rank before its text.
void TimesTable::rank_row(uint32_t row) {
    for (uint32_t position = 0; position < SaveSlotRecord::kCount; ++position) {
        const uint32_t cell = item(row * SaveSlotRecord::kCount + position);
        qv::write_u16(rdram_, cell + WindowOption::kY, static_cast<uint16_t>(17 * position));
        if (position == 2) {
            qv::write_u16(rdram_, cell + WindowOption::kFlags,
                          static_cast<uint16_t>(qv::read_u16(rdram_, cell + WindowOption::kFlags) | 1));
        }
        const uint32_t text = qv::read_u32(rdram_, cell + WindowOption::kText);
        if (text == 0) continue;
        call(func_8025B300, text);
        call(bcopy, text, frame_.at(kOldText), qv::result_u32(ctx_) + 1);
        call(sprintf, text, kRankedFormat, kRankTexts + 4 * position, frame_.at(kOldText));
    }
}

void TimesTable::finish_items() {
    const uint32_t cells = rows_ * SaveSlotRecord::kCount;
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t cell = item(i);
        qv::write_u8(rdram_, gFileListSlots.at(i), qv::read_u8(rdram_, cell + WindowOption::kColour));
        if (i % SaveSlotRecord::kCount == 0)
            qv::write_u8(rdram_, gSlotScreenImages.at(i / SaveSlotRecord::kCount), qv::read_u8(rdram_, cell + WindowOption::kFirstImage));
        qv::write_u16(rdram_, cell + WindowOption::kConfirmSound, 30);
        qv::write_u16(rdram_, cell + WindowOption::kY,
                      static_cast<uint16_t>(qv::read_u16(rdram_, cell + WindowOption::kY) + 100 * (i / SaveSlotRecord::kCount)));
    }
    uint32_t count = cells;
    if (level_kind(rdram_) == kSingleEntryKind) {
        const uint32_t extra = item(cells);
        qv::write_u32(rdram_, extra + WindowOption::kText, 0);
        qv::write_u32(rdram_, extra + WindowOption::kWideText, 0);
        qv::write_u16(rdram_, extra + WindowOption::kFlags, 0x400);
        qv::write_s16(rdram_, extra + WindowOption::kX, -32);
        qv::write_u16(rdram_, extra + WindowOption::kY, 40);
        qv::write_u8(rdram_, extra + WindowOption::kImage, 13);
        qv::write_u8(rdram_, extra + WindowOption::kFirstImage, 0);
        qv::write_u16(rdram_, extra + WindowOption::kConfirmSound, 0);
        ++count;
    }
    const uint32_t window = WindowRecord::at(kTimesWindow);
    qv::write_u16(rdram_, window + WindowRecord::kOptionCount, static_cast<uint16_t>(count));
    qv::write_u16(rdram_, window + WindowRecord::kCursor, 2);
    gFileListCount.set(rdram_, cells);
}

}  // namespace

// Builds window 22's table of the current level's times.
QV_GUEST_FUNCTION(0x801F7850, func_801F7850) {
    TimesTable table(rdram, ctx);
    table.run();
}

// Whether time entry e exists for the current level: only entry 0 on a level
// of kind 0x80, otherwise as the viewed slot's entry-enable word says.
QV_GUEST_FUNCTION(0x801F7F74, func_801F7F74) {
    const uint32_t entry = ctx->u32(qv::reg::a0);
    bool exists = entry == 0;
    if (level_kind(rdram) != kSingleEntryKind) {
        const uint32_t enabled =
            qv::read_u32(rdram, SaveSlotRecord::at(gPlaySlot.get(rdram)) + SaveSlotRecord::kVehiclesBoarded);
        exists = (enabled >> (entry & 31) & 1) != 0;
    }
    qv::return_u32(ctx, exists ? 1 : 0);
}
