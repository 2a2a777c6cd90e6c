#include "translated/frontend/screen_frame_start.h"

#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace screen_frame_start {

namespace {
constexpr uint32_t kTaskKind = 1;
constexpr uint32_t kTaskMessage = 1234;

uint32_t physical(uint8_t* rdram, GuestCpuContext* ctx, uint32_t address) {
    qv::call_guest(rdram, ctx, osVirtualToPhysical, address);
    return qv::result_u32(ctx);
}
}  // namespace

void submit_previous_list(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t index = gFrameIndex.get(rdram);
    qv::call_guest(rdram, ctx, func_80284E54, FrameRecord::at(index) + FrameRecord::kMainDisplayList,
                   gDisplayListLength.get(rdram), kTaskKind, 1u, kTaskMessage, 0u);
    gFrameIndex.set(rdram, static_cast<uint8_t>(index ^ 1u));
}

uint32_t push_set_up(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor, uint32_t buffer) {
    const uint32_t buffer_segment = physical(rdram, ctx, buffer);
    const uint32_t static_segment = physical(rdram, ctx, gStaticListBlock.get(rdram));
    qv::GfxCursor c(rdram, cursor);
    c.push(0xBC000006, 0);
    c.push(0xBC000806, buffer_segment);
    c.push(0xBC000406, static_segment);
    c.push(0x06000000, 0x01000038);
    c.push(0x06000000, 0x01000010);
    c.push(0xBA001402, 0x00300000);  // fill cycle
    c.push(0xFE000000, gDepthImage.get(rdram));
    c.push(0xFF10013F, gDepthImage.get(rdram));  // the depth buffer as a 16-bit, 320-wide colour image
    c.push(0xF7000000, 0xFFFCFFFC);
    c.push(0xF64FC3BC, 0x00000000);  // (0, 0) to (319, 239)
    c.push(0xFF10013F, qv::read_u32(rdram, gColorImages.at(gFrameIndex.get(rdram))));
    return c.address();
}

}  // namespace screen_frame_start
