#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBuffer0 = 0x803156F8, kBuffer1 = 0x803156F8 + 0x21498;

class MessageModelTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kSection = 0x80100000;
    static constexpr uint32_t kSectionBytes = 0x400, kListBytes = 0x80;

    MessageModelTest() {
        calls.on({{"guTranslate", 4}, {"guScale", 4}, {"func_80202270", 3}, {"func_802022EC", 7}, {"guRotate", 5},
                  {"guPerspective", 7}, {"guLookAtReflect", 11}, {"func_802021FC", 3}});
    }
    CallRecorder calls;
};

TEST_F(MessageModelTest, SetUpLoadsTheModelStartsTwoChannelsAndWritesBothBuffers) {
    calls.on("func_80202100", 4);
    qv::call_guest(rdram(), ctx(), func_801F55D8);
    Lines golden = {
        call_line("func_80202100", {0x96, 0x80218350, 0x80218358, 0x80218360}),
        call_line("guTranslate", {0x80218370, bits(150.0f), bits(-45.0f), 0}),
        call_line("guScale", {0x802183B0, bits(1.5f), bits(1.5f), bits(1.5f)}),
        call_line("func_80202270", {0, 0x80218358, 0x80218430}),
        call_line("func_802022EC", {0x80218430, 1, 0, 0, 0, 2, 0}),
        call_line("func_802022EC", {0x80218430, 2, 0, 0, 0, 1, 1}),
        call_line("guRotate", {0x802183F0, bits(20.0f), bits(1.0f), 0, 0}),
    };
    for (uint32_t buffer : {kBuffer0, kBuffer1}) {
        golden.push_back(call_line("guPerspective", {buffer + 0x240, 0x80218734, bits(45.0f), 0x3FAAAAAB, bits(40.0f),
                                                     bits(4000.0f), bits(1.0f)}));
        golden.push_back(call_line("guLookAtReflect", {buffer + 0x140, buffer + 0x3C00, 0, bits(1.0f), bits(400.0f), 0,
                                                       0, 0, 0, bits(1.0f), 0}));
    }
    EXPECT_TRUE(same_calls(calls.lines(), golden));
}

TEST_F(MessageModelTest, ASecondSetUpLoadsTheSectionAgainAndTakesFurtherHeap) {
    // The real wrapper over a loader that puts the section at the heap top
    // and a registration that copies its display-list block behind the buffers.
    calls.on("func_80202100", 4).real();
    calls.on("func_802A396C").effect([](uint8_t* ram, GuestCpuContext* c) {
        const uint32_t top = gHeapTop.get(ram);
        qv::write_u32(ram, top + 0x1C, 0x100);
        qv::write_u32(ram, top + 0x20, 0x100 + kListBytes);
        qv::write_u32(ram, top + 0x2C, 0x140);
        c->set_u32(reg::s2, top);
        gHeapTop.set(ram, top + kSectionBytes);
    });
    calls.on("func_802A1388").effect(
        [](uint8_t* ram, GuestCpuContext*) { gHeapTop.set(ram, gHeapTop.get(ram) + kListBytes); });
    constexpr uint32_t kStart = 0x80120000;
    gHeapTop.set(rdram(), kStart);
    const uint32_t step = kSectionBytes + 12000 + kListBytes;
    for (uint32_t round = 0; round < 2; ++round) {
        qv::call_guest(rdram(), ctx(), func_801F55D8);
        const uint32_t section = kStart + round * step;
        const uint32_t buffers = section + kSectionBytes;
        EXPECT_EQ(gMsgModel.get(rdram()), section) << round;
        EXPECT_EQ(guest_words(gMsgModelBuffers.address, 2), (std::vector<uint32_t>{buffers, buffers + 6000})) << round;
        EXPECT_EQ(guest_words(gMsgModelLists.address, 4),
                  (std::vector<uint32_t>{section + 0x100, buffers + 12000, section + 0x140, buffers + 12000 + 0x40}))
            << round;
        EXPECT_EQ(gHeapTop.get(rdram()), kStart + (round + 1) * step) << round;
    }
}

// The draw, frame index 1: section at kSection with its segment-6 data at
// +0x200 and the turn matrix at +0x40 of the work buffer.
class MessageModelDrawTest : public MessageModelTest {
protected:
    static constexpr uint32_t kList = 0x80500000;
    static constexpr uint32_t kWork0 = 0x80130000, kWork1 = 0x80131770;

    MessageModelDrawTest() {
        seed_words(kSection + 0x14, {0x200, 0x300});
        seed_words(kSection + 0x304, {0x40});
        gMsgModel.set(rdram(), kSection);
        seed_words(gMsgModelBuffers.address, {kWork0, kWork1});
        seed_words(gMsgModelLists.address, {0x80140000, 0x80140100, 0x80140200, 0x80140300});
        gFrameIndex.set(rdram(), 1);
        gWindowAlpha.set(rdram(), 0x1C0);
        gMsgModelPerspNorm.set(rdram(), 0x1234);
    }
    uint32_t draw() {
        qv::call_guest(rdram(), ctx(), func_801F51C8, kBuffer1, kList);
        return qv::result_u32(ctx());
    }
};

TEST_F(MessageModelDrawTest, GoldenWordsAndTheTurnOfADrawnFrame) {
    gMsgModelSpin.set(rdram(), 358);
    const uint32_t end = draw();
    ASSERT_EQ(end, kList + 8 * 16);
    const std::vector<uint32_t> golden = {
        0xB4000000, 0x1234,                    // perspective normalisation
        0x03840010, kBuffer1 + 0x3C00,         // look-at x
        0x03820010, kBuffer1 + 0x3C10,         // look-at y
        0x01030040, kBuffer1 + 0x240,          // projection, load
        0x01010040, kBuffer1 + 0x140,          // view multiplied in
        0xFB000000, 0xC0,                      // environment alpha
        0xBC001806, kSection + 0x200,          // segment 6
        0xBC001C06, kWork1,                    // segment 7
        0x01020040, 0x802183F0, 0x01040040, 0x80218370, 0x01040040, 0x802183B0, 0x06000000, 0x80140100,
        0x01020040, 0x802183F0, 0x01040040, 0x80218370, 0x01040040, 0x802183B0, 0x06000000, 0x80140300,
    };
    EXPECT_EQ(guest_words(kList, 32), golden);
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_802021FC", {0x80218430, kWork1, kWork0}),
                                           call_line("guRotate", {kWork1 + 0x40, bits(1.0f), 0, bits(1.0f), 0})}));
    EXPECT_EQ(gMsgModelSpin.get(rdram()), 361u);

    // Each list follows a load of the model view: at most three matrices deep.
    int depth = 0, deepest = 0;
    for (size_t i = 0; i < golden.size(); i += 2) {
        if (golden[i] == 0x01020040) depth = 1;
        if (golden[i] == 0x01040040) deepest = std::max(deepest, ++depth);
    }
    EXPECT_EQ(deepest, 3);
}

TEST_F(MessageModelDrawTest, TheTurnIsTheCounterModulo360AndGrowsOnlyWhenDrawn) {
    const std::pair<uint32_t, float> cases[] = {{0, 3.0f}, {357, 0.0f}, {716, 359.0f}, {0xFFFFFFFE, 1.0f}};
    for (const auto& [spin, angle] : cases) {
        calls.clear();
        gMsgModelSpin.set(rdram(), spin);
        draw();
        EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_802021FC", {0x80218430, kWork1, kWork0}),
                                               call_line("guRotate", {kWork1 + 0x40, bits(angle), 0, bits(1.0f), 0})}))
            << spin;
        EXPECT_EQ(gMsgModelSpin.get(rdram()), spin + 3) << spin;
    }
    // Two drawn frames: two part-animation passes and six degrees.
    calls.clear();
    gMsgModelSpin.set(rdram(), 10);
    draw();
    gFrameIndex.set(rdram(), 0);
    draw();
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_802021FC", {0x80218430, kWork1, kWork0}),
                                           call_line("guRotate", {kWork1 + 0x40, bits(13.0f), 0, bits(1.0f), 0}),
                                           call_line("func_802021FC", {0x80218430, kWork0, kWork1}),
                                           call_line("guRotate", {kWork0 + 0x40, bits(16.0f), 0, bits(1.0f), 0})}));
}

}  // namespace
