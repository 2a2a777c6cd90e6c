// The window system's preparation for a new mode: the reset at every mode
// switch with the preload of the windows the new state will show, the
// level-dependent set-up at a state change, the loading of a window's
// pictures into sprite slots, and the picture that stands for the level.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

// The level picture records of the game data, 20 bytes each: +0 byte the code
// compared with the level data word, +1 data handed out, +16 u32 value.
constexpr uint32_t kLevelPictureRecords = 0x802F9934;
constexpr uint32_t kLevelPictureCount = 7;
constexpr uint32_t kLevelPictureSize = 20;
constexpr uint32_t kLevelPictureData = 1, kLevelPictureValue = 16;
constexpr uint32_t kFirstLevelPicture = 26;

// The level picture options of the two option tables.
constexpr uint32_t kMainPictureOptions[] = {27, 28};
constexpr uint32_t kMainPlainOptions[] = {29, 30};
constexpr uint32_t kFrontEndPictureOptions[] = {23, 26};
constexpr uint32_t kFrontEndPlainOptions[] = {27, 28};

constexpr uint32_t kResetNoWindow = 0xFFFFFFFF;

uint32_t window_main_option(uint32_t index) { return WindowOption::at(WindowOption::kMainTable, index); }
uint32_t window_front_option(uint32_t index) { return WindowOption::at(WindowOption::kFrontEndTable, index); }

void set_window_option_picture(uint8_t* rdram, uint32_t option, uint32_t picture) {
    qv::write_u8(rdram, option + WindowOption::kImage, static_cast<uint8_t>(picture));
}
void change_window_option_flags(uint8_t* rdram, uint32_t option, uint16_t set, uint16_t clear) {
    const uint16_t flags = qv::read_u16(rdram, option + WindowOption::kFlags);
    qv::write_u16(rdram, option + WindowOption::kFlags, static_cast<uint16_t>((flags | set) & ~clear));
}

class WindowReset {
public:
    WindowReset(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run(uint8_t keep) {
        idle();
        if (keep == 0) rearm_reveals();
        qv::write_u16(rdram_, WindowRecord::at(6) + WindowRecord::kCloseSeconds, 3);
        for (uint32_t image = 0; image < WindowImage::kCount; ++image)
            qv::write_u8(rdram_, WindowImage::at(image) + WindowImage::kLoadedSlot, WindowImage::kNotLoaded);
        const uint32_t window = window_to_preload();
        if (window != kResetNoWindow) load_pictures(window);
        if (gGameStatePending.get(rdram_).lo_has(0x2004)) preload_level_messages();
    }

private:
    void idle() {
        gWindowState.set(rdram_, 1);
        gWindowPendingId.set(rdram_, 0);
        gWindowResult.set(rdram_, 0);
        gWindowNextId.set(rdram_, -1);
        gWindowCurrentId.set(rdram_, -1);
        gWindowPulse.set(rdram_, 0);
        gWindowPulseStep.set(rdram_, 1);
    }

    void rearm_reveals() {
        for (uint32_t window = 0; window < WindowRecord::kCount; ++window) {
            const uint32_t flags = qv::read_u32(rdram_, WindowRecord::at(window) + WindowRecord::kFlags);
            if ((flags & WindowRecord::kFlagRevealOnce) != 0)
                qv::write_u32(rdram_, WindowRecord::at(window) + WindowRecord::kFlags, flags | WindowRecord::kFlagReveal);
        }
    }

    uint32_t kind_bit(uint32_t kind) {
        qv::call_guest(rdram_, ctx_, func_8026F92C, 0u, kind);
        return qv::result_u32(ctx_);
    }

    uint32_t window_to_preload() {
        const GameState next = gGameStatePending.get(rdram_);
        const int32_t level = gCurrentLevel.get(rdram_);
        const uint32_t kind = qv::read_u8(rdram_, LevelInfoRecord::at(level) + LevelInfoRecord::kKind);
        if (next == state_lo(0x40)) {
            const uint32_t bit = kind_bit(kind);
            const uint32_t window = qv::read_u8(rdram_, LevelKindTables::kWindowInPlay + bit);
            if (kind == 32) {
                for (uint32_t o : kMainPictureOptions) change_window_option_flags(rdram_, window_main_option(o), 0, 0x0400);
            } else {
                const uint32_t picture = qv::read_u8(rdram_, LevelKindTables::kPicture + bit);
                for (uint32_t o : kMainPictureOptions) set_window_option_picture(rdram_, window_main_option(o), picture);
            }
            for (uint32_t o : kMainPlainOptions) set_window_option_picture(rdram_, window_main_option(o), 0);
            return window;
        }
        if (next == state_lo(0x2000)) {
            const uint32_t grade = qv::read_u8(rdram_, SaveSlotRecord::current(rdram_) + SaveSlotRecord::kLevelGrade +
                                                           static_cast<uint32_t>(level));
            return grade >= 1 && grade <= 5 && kind == 1 ? 6 : kResetNoWindow;
        }
        if (next == state_lo(0x80) || next == state_lo(0x08000000)) {
            set_window_option_picture(rdram_, window_front_option(25), 0);
            return result_window(level, kind);
        }
        if (next == state_lo(0x40000000)) return result_window(level, kind);
        if (next == state_hi(1024)) return 22;
        if (next == state_hi(4096)) return level_window(level);
        if (next == state_hi(0x40000)) return 56;
        return kResetNoWindow;
    }

    // The result states' window, with the level picture options of the front end.
    uint32_t result_window(int32_t level, uint32_t kind) {
        const uint32_t bit = kind_bit(kind);
        const uint32_t window = qv::read_u8(rdram_, LevelKindTables::kWindowOutsidePlay + bit);
        if (gSaveToEeprom.get(rdram_) != 0) {
            change_window_option_flags(rdram_, window_front_option(29), 0, WindowOption::kFlagSelectable);
            set_window_option_picture(rdram_, window_front_option(29), 11);
        }
        if (kind == 1) {
            qv::call_guest(rdram_, ctx_, func_80297EF8, static_cast<uint32_t>(level));
            set_window_option_picture(rdram_, window_front_option(18), qv::result_u32(ctx_) != 0 ? 24 : 0);
        } else if (kind == 32) {
            for (uint32_t o : kFrontEndPictureOptions) change_window_option_flags(rdram_, window_front_option(o), 0, 0x0400);
            for (uint32_t o : kFrontEndPlainOptions) set_window_option_picture(rdram_, window_front_option(o), 0);
        } else {
            const uint32_t picture = qv::read_u8(rdram_, LevelKindTables::kPicture + bit);
            for (uint32_t o : kFrontEndPictureOptions) set_window_option_picture(rdram_, window_front_option(o), picture);
            for (uint32_t o : kFrontEndPlainOptions) set_window_option_picture(rdram_, window_front_option(o), 0);
        }
        return window;
    }

    // State (4096, 0): the game's switch over levels 7..55.
    static uint32_t level_window(int32_t level) {
        if (level < 7 || level > 55) return kResetNoWindow;
        switch (level) {
            case 7: return 68;
            case 19: return 69;
            case 28: return 66;
            case 53: return 67;
            case 55: return 65;
            case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
            case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 29: case 30: case 31:
            case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 41: case 42:
            case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52: case 54:
                return kResetNoWindow;
            default: qv::jump_table_error("func_8026B118", 0x8026B118, 0x8030BEB0);
        }
    }

    void preload_level_messages() {
        const int32_t level = gCurrentLevel.get(rdram_);
        for (uint32_t row = 0; row < LevelMessageRow::kCount; ++row) {
            const uint32_t entry = LevelMessageRow::at(row);
            if (qv::read_u8(rdram_, entry + LevelMessageRow::kLevel) != level) continue;
            for (uint32_t i = 0; i < LevelMessageRow::kIdCount; ++i) {
                const int16_t window = qv::read_s16(rdram_, entry + LevelMessageRow::kIds + 2 * i);
                if (window == -1) break;
                load_pictures(static_cast<uint32_t>(window));
            }
        }
    }

    void load_pictures(uint32_t window) {
        qv::call_guest(rdram_, ctx_, func_8026BA7C, WindowRecord::at(window));
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
};

}  // namespace

// a0 = keep flag (low byte): resets the window system at a mode switch and
// preloads the pictures of the windows the requested state will show. With
// keep flag 0 every reveal window reveals again.
QV_GUEST_FUNCTION(0x8026B118, func_8026B118) {
    const auto keep = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    WindowReset(rdram, ctx).run(keep);
}

// The level picture options at a state change during play, for a level whose
// kind has bit 0x20, and the pictures of the level's message window.
QV_GUEST_FUNCTION(0x8026B8F8, func_8026B8F8) {
    const uint32_t kind = gLevelKind.get(rdram);
    if ((kind & 0x20) == 0) return;
    const uint32_t options[] = {window_front_option(23), window_front_option(26), window_main_option(27), window_main_option(28)};
    for (uint32_t option : options) change_window_option_flags(rdram, option, WindowOption::kFlagSprite, 0);
    qv::call_guest(rdram, ctx, func_8026FA38, 0u, 0u);
    const uint32_t picture = qv::result_u32(ctx);
    for (uint32_t option : options) set_window_option_picture(rdram, option, picture);
    const uint32_t table = gGameStatePending.get(rdram) == state_lo(0x40) ? LevelKindTables::kWindowInPlay
                                                                           : LevelKindTables::kWindowOutsidePlay;
    qv::call_guest(rdram, ctx, func_8026F92C, 0u, kind);
    const uint32_t window = qv::read_u8(rdram, table + qv::result_u32(ctx));
    qv::call_guest(rdram, ctx, func_8026BA7C, WindowRecord::at(window));
}

// a0 = WindowRecord: loads the pictures of its sprite options into sprite
// slots, once per picture until the next reset.
QV_GUEST_FUNCTION(0x8026BA7C, func_8026BA7C) {
    const uint32_t record = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, func_8026FB50, record);
    const uint32_t flags = qv::read_u32(rdram, record + WindowRecord::kFlags);
    const uint32_t load_flag = (flags & WindowRecord::kFlagScreenOrigin) != 0 ? 0 : 4;
    const uint32_t first = qv::read_u16(rdram, record + WindowRecord::kFirstOption);
    const uint32_t count = qv::read_u16(rdram, record + WindowRecord::kOptionCount);
    for (uint32_t index = first; index < first + count; ++index) {
        const uint32_t option = WindowOption::at(gWindowOptions.get(rdram), index);
        if ((qv::read_u16(rdram, option + WindowOption::kFlags) & WindowOption::kFlagSprite) == 0) continue;
        const uint32_t image_number = qv::read_u8(rdram, option + WindowOption::kImage);
        const uint32_t image = WindowImage::at(image_number);
        const uint8_t loaded = qv::read_u8(rdram, image + WindowImage::kLoadedSlot);
        if (loaded != WindowImage::kNotLoaded) {
            qv::write_u8(rdram, option + WindowOption::kFirstImage, loaded);
            continue;
        }
        qv::call_guest(rdram, ctx, func_80272C5C, image + WindowImage::kRomRange, 0u,
                       uint32_t{qv::read_u8(rdram, image + WindowImage::kSlotCount)},
                       uint32_t{qv::read_u8(rdram, image + WindowImage::kPerSlot)},
                       load_flag | qv::read_u8(rdram, image + WindowImage::kLoadFlags), 1.0f);
        const auto slot = static_cast<uint8_t>(qv::result_u32(ctx));
        qv::write_u8(rdram, option + WindowOption::kFirstImage, slot);
        // Marked loaded, so that the next window showing the picture takes the same slots.
        qv::write_u8(rdram, image + WindowImage::kLoadedSlot, slot);
        qv::write_u8(rdram, gWindowImageFrame.at(image_number), 0);
    }
}

// a0, a1 = addresses receiving the chosen level picture record's data address
// and its value (0: not wanted); v0 = the picture number, 26 + the record.
QV_GUEST_FUNCTION(0x8026FA38, func_8026FA38) {
    const uint32_t data_out = ctx->u32(qv::reg::a0), value_out = ctx->u32(qv::reg::a1);
    const uint32_t code = gLastTargetKind.get(rdram);
    qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BE9Cu, code);
    uint32_t index = 0;
    for (uint32_t i = 0; i < kLevelPictureCount; ++i) {
        if (qv::read_u8(rdram, kLevelPictureRecords + i * kLevelPictureSize) == code) {
            index = i;
            break;
        }
    }
    const uint32_t record = kLevelPictureRecords + index * kLevelPictureSize;
    if (data_out != 0) qv::write_u32(rdram, data_out, record + kLevelPictureData);
    if (value_out != 0) qv::write_u32(rdram, value_out, qv::read_u32(rdram, record + kLevelPictureValue));
    qv::return_u32(ctx, kFirstLevelPicture + index);
}
