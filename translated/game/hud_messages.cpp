// The HUD's message queue: messages (a destroyed building's word) wait in a
// small ring; the head one fades in over 15 frames, stays at full alpha for
// one, fades out over the next 15 and then gives way to the next.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {


constexpr uint8_t kShowFrames = 30;
constexpr float kFadeFrames = 15.0f;

uint8_t next_index(uint8_t index) { return index + 1 == HudMessage::kCount ? 0 : static_cast<uint8_t>(index + 1); }

// Where a new message shows: in the screen corner the view faces away from.
void place(uint8_t* rdram, uint32_t entry) {
    const int16_t angle = gPlayerHeading.get(rdram);
    int16_t x = 30;
    int16_t y = 160;
    if (angle >= 3584 || angle < 512) {
        y = gLevelKind.get(rdram) == 8 ? 60 : 30;
    } else if (angle >= 1536 && angle < 2560) {
        x = 250;
    } else if (angle >= 2560) {
        x = 250;
        y = 37;
    }
    qv::write_s16(rdram, entry + HudMessage::kX, x);
    qv::write_s16(rdram, entry + HudMessage::kY, y);
    qv::write_u8(rdram, entry + HudMessage::kFlag, x == 30 ? 1 : 0);
}

// 0 at the first frame, 255 at timer 15, 0 again at timer 0.
uint8_t fade_alpha(uint8_t timer) {
    float alpha;
    if (timer > 15) {
        const float fraction = static_cast<float>(timer - 15) / kFadeFrames;
        alpha = 255.0f - fraction * 255.0f;
    } else {
        alpha = static_cast<float>(timer) / kFadeFrames * 255.0f;
    }
    return static_cast<uint8_t>(qv::cvt_w(static_cast<double>(alpha)));
}

}  // namespace

QV_GUEST_FUNCTION(0x8024A348, func_8024A348) {
    const uint32_t request = static_cast<uint32_t>(gLastMoneyValue.get(rdram));
    if (request != 0) {
        const uint8_t write = qv::read_u8(rdram, HudMessage::kWriteIndex);
        const uint8_t read = qv::read_u8(rdram, HudMessage::kReadIndex);
        const bool full = write + 1 == read || (write == HudMessage::kCount - 1 && read == 0);
        if (!full) {
            const uint32_t entry = HudMessage::at(write);
            qv::write_u32(rdram, entry + HudMessage::kWord, request);
            qv::write_u8(rdram, entry + HudMessage::kTimer, kShowFrames);
            place(rdram, entry);
            qv::write_u8(rdram, HudMessage::kWriteIndex, next_index(write));
        }
        gLastMoneyValue.set(rdram, 0);  // a message that finds the ring full is dropped
    }
    const uint8_t read = qv::read_u8(rdram, HudMessage::kReadIndex);
    if (read == qv::read_u8(rdram, HudMessage::kWriteIndex)) {
        gHudMessageWord.set(rdram, 0);
        return;
    }
    const uint32_t head = HudMessage::at(read);
    gHudMessageWord.set(rdram, qv::read_u32(rdram, head + HudMessage::kWord));
    gHudMessageX.set(rdram, qv::read_s16(rdram, head + HudMessage::kX));
    gHudMessageY.set(rdram, qv::read_s16(rdram, head + HudMessage::kY));
    gHudMessageFlag.set(rdram, qv::read_u8(rdram, head + HudMessage::kFlag));
    const uint8_t timer = qv::read_u8(rdram, head + HudMessage::kTimer);
    gHudMessageAlpha.set(rdram, fade_alpha(timer));
    qv::write_u8(rdram, head + HudMessage::kTimer, static_cast<uint8_t>(timer - 1));
    if (timer == 0) qv::write_u8(rdram, HudMessage::kReadIndex, next_index(read));
}
