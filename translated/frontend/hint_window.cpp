// The hint window (window 21), built at the start of a level that holds a
// hidden item and opened when the item is found: its rows tell where the next
// item still to find lies, its digit how many are left elsewhere, beside the
// item's picture. The options are built on the heap and published through
// gWindowDynamicOptions.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_heap.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t kHintWindow = 21;
constexpr uint32_t kHintOptionRoom = HintTable::kRows + 1;  // the rows and the picture

constexpr uint16_t kRowFlags = WindowOption::kFlagScrolls | WindowOption::kFlagCentred;
constexpr int16_t kRowPitch = 16;
constexpr uint16_t kRowTextWidth = 16, kRowHeight = 16;
constexpr uint8_t kRowColour = 7;

// The item's picture beside the rows.
constexpr uint32_t kPictureImage = 24;
constexpr int16_t kPictureX = -32, kPictureY = 38;
constexpr uint32_t kPictureLoadFlag = 4;  // as the window's own picture loads
constexpr float kPictureScale = 1.0f;

// The digit of the texts: the first of '0'..'5' becomes the count left.
constexpr uint8_t kFirstDigit = '0', kLastDigit = '5';

constexpr uint32_t kBuildFrame = 0x20;  // outgoing arguments up to sp + 0x14

uint8_t default_cursor(const uint8_t* rdram, uint32_t hint) { return qv::read_u8(rdram, HintTable::selectable(hint)); }

class HintWindowBuild {
public:
    HintWindowBuild(uint8_t* rdram, GuestCpuContext* ctx, uint32_t level) : rdram_(rdram), ctx_(ctx), level_(level) {}

    void run() {
        qv::GuestStackFrame frame(rdram_, ctx_, kBuildFrame);
        count_left();
        choose_hint();
        take_options();
        const uint32_t rows = fill_rows();
        add_picture(rows);
        const uint32_t window = WindowRecord::at(kHintWindow);
        qv::write_u16(rdram_, window + WindowRecord::kOptionCount, static_cast<uint16_t>(rows + 1));
        qv::write_u16(rdram_, window + WindowRecord::kCursor, default_cursor(rdram_, hint_));
        write_digit(rows + 1);
    }

private:
    uint32_t call(GuestFunction* function, uint32_t a0 = 0) {
        qv::call_guest(rdram_, ctx_, function, a0);
        return qv::result_u32(ctx_);
    }
    bool found(uint32_t level) { return call(func_80297EF8, level) != 0; }

    // n items not found in the slot; m of them lie in other levels.
    void count_left() {
        not_found_ = call(func_80297F74);
        here_found_ = found(level_);
        left_elsewhere_ = here_found_ || not_found_ == 0 ? not_found_ : not_found_ - 1;
    }

    // The first hint from this level's item on whose level is another one
    // with its item still to find; 6 when nothing is left to find elsewhere.
    void choose_hint() {
        if (not_found_ == 0 || (not_found_ == 1 && !here_found_)) {
            hint_ = HintTable::kAllFound;
        } else {
            uint32_t j = gHiddenItemIndex.get(rdram_);
            for (uint32_t step = 0; step < HiddenItemRecord::kCount; ++step, ++j) {
                const uint32_t level = qv::read_u8(rdram_, HintTable::kOrder + j % HiddenItemRecord::kCount);
                if (!found(level) && level != (level_ & 0xFF)) break;
            }
            hint_ = j % HiddenItemRecord::kCount;
        }
        gHintItem.set(rdram_, static_cast<uint8_t>(hint_));
    }

    // The whole table is cleared first, so that no field of a previous
    // mode's heap stays in an option.
    void take_options() {
        options_ =
            frontend_heap::take(rdram_, kHintOptionRoom * WindowOption::kSize, "hint window options", kCodeSegment);
        gWindowDynamicOptions.set(rdram_, options_);
        qv::fill_guest(rdram_, options_, 0, kHintOptionRoom * WindowOption::kSize);
    }

    uint32_t option(uint32_t index) const { return WindowOption::at(options_, index); }

    // The hint's rows up to the first empty one; the selectable ones in the
    // order of its five selectable row numbers.
    uint32_t fill_rows() {
        uint32_t next_selectable = 0;
        uint32_t row = 0;
        for (; row < HintTable::kRows; ++row) {
            const uint32_t entry = HintTable::row(hint_, row);
            const uint32_t text = qv::read_u32(rdram_, entry + HintTable::kText);
            if (text == 0) break;
            uint16_t flags = kRowFlags;
            if (next_selectable < HintTable::kSelectableCount &&
                row == qv::read_u8(rdram_, HintTable::selectable(hint_) + next_selectable)) {
                flags |= WindowOption::kFlagSelectable;
                ++next_selectable;
            }
            const uint32_t o = option(row);
            qv::write_u16(rdram_, o + WindowOption::kFlags, flags);
            qv::write_s16(rdram_, o + WindowOption::kY, static_cast<int16_t>(kRowPitch * static_cast<int16_t>(row)));
            qv::write_u16(rdram_, o + WindowOption::kTextWidth, kRowTextWidth);
            qv::write_u16(rdram_, o + WindowOption::kRowHeight, kRowHeight);
            qv::write_u32(rdram_, o + WindowOption::kText, text);
            qv::write_u32(rdram_, o + WindowOption::kWideText, qv::read_u32(rdram_, entry + HintTable::kWideText));
            qv::write_u8(rdram_, o + WindowOption::kImage, 0);
            qv::write_u16(rdram_, o + WindowOption::kConfirmSound, 0);
            qv::write_u8(rdram_, o + WindowOption::kColour, kRowColour);
            qv::write_u8(rdram_, o + WindowOption::kCursorColour, kRowColour);
            qv::write_u8(rdram_, o + WindowOption::kFirstImage, 0);
        }
        return row;
    }

    void add_picture(uint32_t index) {
        const uint32_t o = option(index);
        qv::write_u16(rdram_, o + WindowOption::kFlags, WindowOption::kFlagSprite);
        qv::write_u32(rdram_, o + WindowOption::kText, 0);
        qv::write_u32(rdram_, o + WindowOption::kWideText, 0);
        qv::write_s16(rdram_, o + WindowOption::kX, kPictureX);
        qv::write_s16(rdram_, o + WindowOption::kY, kPictureY);
        qv::write_u8(rdram_, o + WindowOption::kImage, kPictureImage);
        qv::write_u16(rdram_, o + WindowOption::kConfirmSound, 0);
        const uint32_t image = WindowImage::at(kPictureImage);
        qv::call_guest(rdram_, ctx_, func_80272C5C, image + WindowImage::kRomRange, 0u,
                       uint32_t{qv::read_u8(rdram_, image + WindowImage::kSlotCount)},
                       uint32_t{qv::read_u8(rdram_, image + WindowImage::kPerSlot)},
                       qv::read_u8(rdram_, image + WindowImage::kLoadFlags) | kPictureLoadFlag, kPictureScale);
        qv::write_u8(rdram_, o + WindowOption::kFirstImage, static_cast<uint8_t>(qv::result_u32(ctx_)));
    }

    // The first digit '0'..'5' of the options' 8-bit texts, in option order,
    // becomes the count of items left elsewhere.
    void write_digit(uint32_t count) {
        for (uint32_t index = 0; index < count; ++index) {
            const uint32_t text = qv::read_u32(rdram_, option(index) + WindowOption::kText);
            const uint32_t length = call(func_8025B300, text);
            for (uint32_t i = 0; i < length; ++i) {
                const uint8_t c = qv::read_u8(rdram_, text + i);
                if (c < kFirstDigit || c > kLastDigit) continue;
                qv::write_u8(rdram_, text + i, static_cast<uint8_t>(kFirstDigit + left_elsewhere_));
                return;
            }
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t level_;
    uint32_t not_found_ = 0;
    bool here_found_ = false;
    uint32_t left_elsewhere_ = 0;
    uint32_t hint_ = 0;
    uint32_t options_ = 0;
};

}  // namespace

// The level start, a0 = the level, while the level holds an item: the hint
// window's options and its count and cursor.
QV_GUEST_FUNCTION(0x802979E0, func_802979E0) { HintWindowBuild(rdram, ctx, ctx->u32(qv::reg::a0)).run(); }

// v0 = the hint's default cursor row, set as window 21's cursor.
QV_GUEST_FUNCTION(0x80297ECC, func_80297ECC) {
    const uint8_t cursor = default_cursor(rdram, gHintItem.get(rdram));
    qv::write_u16(rdram, WindowRecord::at(kHintWindow) + WindowRecord::kCursor, cursor);
    qv::return_u32(ctx, cursor);
}
