// The commands the level select's paths list and marker list both start
// with: the segments and the two start-up lists of segment 1, the frame's
// colour and depth images; and, after each list's own render state, the
// globe's view: the perspective normalisation, the two projection matrices
// of the frame graphics buffer, the globe node's two matrices of this frame
// index and the buffer's view translation.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/front_end_frame_steps.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"

namespace globe_list {

// Segment 0 at 0, segment 2 at the frame graphics buffer, segment 1 at the
// start-up lists; the lists at segment 1 + 0x10 and + 0x38; the colour image
// of this frame index (16-bit, 320 wide) and the depth image.
inline void write_start(uint8_t* rdram, GuestCpuContext* ctx, qv::GfxCursor& gfx, uint32_t buffer) {
    gfx.push(0xBC000006, 0);
    gfx.push(0xBC000806, qv::virtual_to_physical(rdram, ctx, buffer));
    gfx.push(0xBC000406, qv::virtual_to_physical(rdram, ctx, gStaticListBlock.get(rdram)));
    gfx.push(0x06000000, 0x01000010);
    gfx.push(0x06000000, 0x01000038);
    gfx.push(0xFF10013F, qv::read_u32(rdram, gColorImages.at(gFrameIndex.get(rdram))));
    gfx.push(0xFE000000, gDepthImage.get(rdram));
}

// G_RDPHALF_1 with the perspective normalisation, then load and multiply the
// projection, load and multiply the model matrix twice.
inline void write_view(uint8_t* rdram, qv::GfxCursor& gfx, uint32_t buffer) {
    const uint32_t frame = gFrameIndex.get(rdram);
    gfx.push(0xB4000000, gPerspNorm.get(rdram));
    gfx.push(0x01030040, buffer + LevelSelectFrame::kProjection);
    gfx.push(0x01010040, buffer + LevelSelectFrame::kLookAt);
    gfx.push(0x01020040, SceneNodeMatrices::accumulated(SceneNode::kGlobe, frame));
    gfx.push(0x01000040, SceneNodeMatrices::scale(SceneNode::kGlobe, frame));
    gfx.push(0x01000040, buffer + LevelSelectFrame::kViewTranslation);
}

}  // namespace globe_list
