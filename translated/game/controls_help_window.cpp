// The controls help window of the driven vehicle type, opened from the pause
// menu: the help text of the type's group and the control-mode line with its
// cursor on the mode the type uses.
#include "core/guest/guest_toolkit.h"
#include "translated/game/control_mode_line.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

// Game data: three help texts, then one vehicle-type mask per text.
constexpr uint32_t kHelpTexts = 0x802FDB18;
constexpr uint32_t kHelpMasks = 0x802FDB24;
constexpr uint32_t kHelpCount = 3;
constexpr uint32_t kTitleText = 0x8030CC2C;
// The window's items that show the texts.
constexpr uint32_t kTitleItemText = 0x802F861C;
constexpr uint32_t kTitleItemWord = 0x802F8620;
constexpr uint32_t kTitleItemHalf = 0x802F8632;
constexpr uint32_t kHelpItemText = 0x802F8638;
constexpr uint32_t kHelpWindow = 88;

}  // namespace

QV_GUEST_FUNCTION(0x8028B240, func_8028B240) {
    const uint32_t type = gVehicleType.get(rdram);
    const uint32_t bit = 1u << (type & 31);
    // A type in none of the masks gets the first text.
    uint32_t text = 0;
    for (uint32_t i = 0; i < kHelpCount; ++i) {
        if ((qv::read_u32(rdram, kHelpMasks + 4 * i) & bit) != 0) {
            text = i;
            break;
        }
    }
    qv::write_u32(rdram, kTitleItemText, kTitleText);
    qv::write_u32(rdram, kTitleItemWord, 0);
    qv::write_u32(rdram, kHelpItemText, qv::read_u32(rdram, kHelpTexts + 4 * text));
    qv::write_u16(rdram, kTitleItemHalf, 19);
    // The cursor starts on the item that names the type's mode.
    const bool mode_1 = SaveSlotRecord::uses_control_mode_1(rdram, type);
    const bool item_b = mode_1 == mode_1_is_item_b(type);
    qv::write_u16(rdram, WindowRecord::at(kHelpWindow) + WindowRecord::kCursor,
                  item_b ? kControlModeItemB : kControlModeItemA);
    qv::call_guest(rdram, ctx, func_8026AF6C, 0x8058u);
}
