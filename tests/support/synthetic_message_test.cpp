#include "tests/support/synthetic_message.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/guest/guest_memory.h"
#include "tests/support/message_window_fixture.h"
#include "tests/support/rgba5551_texel.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace synthetic_message_test {

using namespace qv;
using namespace qv::test;

class SyntheticMessage : public MessageWindowTest {
protected:
    uint16_t texel(uint32_t parity, uint32_t s, uint32_t t) {
        return read_u16(rdram(), buffer(parity) + 2 * (kSyntheticMessageSide * t + s));
    }
    int16_t outline(uint32_t vertex, uint32_t field) {
        return read_s16(rdram(), ObjectVtx::at(gMessageOutline.address, vertex) + field);
    }
};

// Each of the five messages, played once through, streams one of the image's
// faces into its buffer on every frame: the closed mouth first, and the mouth
// opening and closing over the sequence.
TEST_F(SyntheticMessage, EveryMessageStreamsTheTalkingFaceFrameByFrame) {
    for (uint32_t code = 0; code < 5; ++code) {
        SCOPED_TRACE(code);
        call_guest(rdram(), ctx(), func_80277EDC, code, 0u, 1u, 0u);
        ASSERT_EQ(gMessageBusy.get(rdram()), 1);
        std::vector<int> shown;
        for (uint32_t frame = 0; gMessageBusy.get(rdram()) != 0 && frame < 100; ++frame) {
            draw_frame(frame & 1);
            shown.push_back(picture_shown(frame & 1));
        }
        EXPECT_EQ(gMessageBusy.get(rdram()), 0);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), 0);
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), (std::set<int>{0, 1, 2}));
    }
}

// The first level's opening message, 50 frames into play (the level's
// building hits start none: its vehicle is of a type the hit advisors do not
// count), shows at the bottom right of the screen, the face's orange head
// with its eyes on the dark ground.
TEST_F(SyntheticMessage, TheFirstLevelsOpeningMessageShowsTheFaceAtTheBottomRight) {
    call_guest(rdram(), ctx(), func_80277620, 50u);
    ASSERT_EQ(gMessageBusy.get(rdram()), 1);
    EXPECT_EQ(gMessageCode.get(rdram()), 2);
    // The frame's corners, bottom left and top right.
    EXPECT_EQ(outline(4, ObjectVtx::kX), 232);
    EXPECT_EQ(outline(4, ObjectVtx::kY), 227);
    EXPECT_EQ(outline(6, ObjectVtx::kX), 290);
    EXPECT_EQ(outline(6, ObjectVtx::kY), 167);
    std::set<int> shown;
    for (uint32_t frame = 0; gMessageBusy.get(rdram()) != 0 && frame < 200; ++frame) {
        draw_frame(frame & 1);
        shown.insert(picture_shown(frame & 1));
        SCOPED_TRACE(frame);
        EXPECT_EQ(texel(frame & 1, 20, 8), rgba5551_texel(kSyntheticMessageFaceRgb)) << "the forehead";
        EXPECT_EQ(texel(frame & 1, 13, 14), rgba5551_texel(kSyntheticMessageGroundRgb)) << "an eye";
        EXPECT_EQ(texel(frame & 1, 0, 0), rgba5551_texel(kSyntheticMessageGroundRgb)) << "a corner";
    }
    EXPECT_EQ(gMessageBusy.get(rdram()), 0);
    EXPECT_EQ(shown, (std::set<int>{0, 1, 2}));
}

}  // namespace synthetic_message_test
