// The message window on the synthetic image's guest memory: the image's code
// segment and its ROM installed for cartridge DMA, the item index loaded, the
// level's init run (the window's two picture buffers from the heap), play on
// the image's first level (state (0, 4), its level kind). Sounds and the
// random draw are stand-ins; the random draw returns 1, so no burst of noise
// comes after the first images. draw_frame runs the window's draw as a frame
// does, with the frame's loads begun before it and finished after it.
#pragma once

#include <cstdint>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/sync_message_fakes.h"

namespace qv::test {

class MessageWindowTest : public GuestTest {
protected:
    static constexpr uint32_t kCursorWord = 0x80600000;
    static constexpr uint32_t kList = 0x80600100;  // where draw_frame's commands go

    MessageWindowTest();

    // One frame of the window's draw for this frame parity (0 or 1): its
    // commands from kList on; returns the end of them and leaves the
    // streamed picture in the parity's buffer.
    uint32_t draw_frame(uint32_t parity);
    uint32_t buffer(uint32_t parity);
    // Which of the image's pictures (0 to 2) the parity's buffer holds; -1 for none.
    int picture_shown(uint32_t parity);

    SyncMessageFakes dma;
    CallRecorder calls;
};

}  // namespace qv::test
