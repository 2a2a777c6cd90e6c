#include "translated/frontend/screen_frame_start.h"

#include "translated/frontend/front_end_frame_steps.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace screen_frame_start {

void submit_previous_list(uint8_t* rdram, GuestCpuContext* ctx) {
    front_end_frame::submit_previous_list(rdram, ctx);
    gFrameIndex.set(rdram, static_cast<uint8_t>(gFrameIndex.get(rdram) ^ 1u));
}

uint32_t push_set_up(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor, uint32_t buffer) {
    qv::GfxCursor c(rdram, front_end_frame::write_segments(rdram, ctx, cursor, buffer));
    c.push(0xBA001402, 0x00300000);  // fill cycle
    c.push(0xFE000000, gDepthImage.get(rdram));
    c.push(0xFF10013F, gDepthImage.get(rdram));  // the depth buffer as a 16-bit, 320-wide colour image
    c.push(0xF7000000, 0xFFFCFFFC);
    c.push(0xF64FC3BC, 0x00000000);  // (0, 0) to (319, 239)
    c.push(0xFF10013F, qv::read_u32(rdram, gColorImages.at(gFrameIndex.get(rdram))));
    return c.address();
}

}  // namespace screen_frame_start
