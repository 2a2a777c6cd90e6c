// The best ghost run: the commit of a run no slower than the best, and the
// translucent rewrite of the ghost model's display lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;

constexpr uint32_t kReplay = GhostSample::kReplayBuffer, kRecord = GhostSample::kRecordBuffer;
constexpr uint32_t kList = 0x80300000;

class BestGhostRunTest : public qv::test::GuestTest {
protected:
    BestGhostRunTest() {
        for (uint32_t i = 0; i < GhostSample::kBufferSize; ++i) {
            qv::write_u8(rdram(), kRecord + i, static_cast<uint8_t>(i * 7 + (i >> 8)));
            qv::write_u8(rdram(), kReplay + i, 0x5A);
        }
        gGhostReplay.set(rdram(), kReplay);
        gGhostRecord.set(rdram(), kRecord);
        gGhostRecordCount.set(rdram(), 1234);
        gGhostReplayCount.set(rdram(), 99);
        gGhostKind.set(rdram(), 3);
        gSelectedVehicleType.set(rdram(), 9);
        gGhostBestTime.set(rdram(), 6000);
    }
    void commit(uint32_t time) { qv::call_guest(rdram(), ctx(), func_80295A20, time); }
    void translucent(const GfxRows& rows, uint32_t extra = 0) {
        uint32_t at = kList;
        for (const auto& row : rows) at = qv::write_gfx_command(rdram(), at, row.w0, row.w1);
        qv::call_guest(rdram(), ctx(), func_80295AE0, kList, at - 8 * extra);
    }
};

TEST_F(BestGhostRunTest, ARunAsFastAsTheBestOrFasterReplacesIt) {
    struct Case {
        uint32_t time;
        uint8_t overflow, available;
    };
    for (const Case& c : {Case{6000, 0, 1}, Case{5999, 1, 0}, Case{0, 0, 1}}) {
        SCOPED_TRACE(c.time);
        gGhostBestTime.set(rdram(), 6000);
        gGhostOverflow.set(rdram(), c.overflow);
        gGhostAvailable.set(rdram(), 7);
        qv::fill_guest(rdram(), kReplay, 0x5A, GhostSample::kBufferSize);
        commit(c.time);
        EXPECT_EQ(guest_bytes(kReplay, GhostSample::kBufferSize), guest_bytes(kRecord, GhostSample::kBufferSize));
        EXPECT_EQ(gGhostAvailable.get(rdram()), c.available);
        EXPECT_EQ(gGhostKind.get(rdram()), 9);
        EXPECT_EQ(gGhostReplayCount.get(rdram()), 1234);
        EXPECT_EQ(static_cast<uint32_t>(gGhostBestTime.get(rdram())), c.time);
    }
}

TEST_F(BestGhostRunTest, ASlowerRunChangesNothing) {
    // The times are compared unsigned.
    for (uint32_t time : {6001u, 0x80000000u}) {
        SCOPED_TRACE(time);
        gGhostAvailable.set(rdram(), 7);
        commit(time);
        EXPECT_EQ(guest_bytes(kReplay, GhostSample::kBufferSize), std::vector<uint8_t>(GhostSample::kBufferSize, 0x5A));
        EXPECT_EQ(gGhostAvailable.get(rdram()), 7);
        EXPECT_EQ(gGhostKind.get(rdram()), 3);
        EXPECT_EQ(gGhostReplayCount.get(rdram()), 99);
        EXPECT_EQ(gGhostBestTime.get(rdram()), 6000);
    }
}

class GhostListTest : public BestGhostRunTest {
protected:
    GhostListTest() {
        const uint32_t pairs[6][2] = {{0x00552078, 0x00504A50},
                                      {0x00553078, 0x00504B50},
                                      {0x0F0A4000, 0x00504340},
                                      {0x00552078, 0x11111111},
                                      {0, 0},
                                      {0, 0}};
        for (uint32_t i = 0; i < 6; ++i) {
            qv::write_u32(rdram(), GhostRenderMode::at(i) + GhostRenderMode::kFind, pairs[i][0]);
            qv::write_u32(rdram(), GhostRenderMode::at(i) + GhostRenderMode::kReplace, pairs[i][1]);
        }
        calls.on("func_8029A7E4", 4);
    }
    CallRecorder calls;
};

TEST_F(GhostListTest, RenderModesFollowTheTableAndEveryCombinerModulates) {
    const GfxRows list = {{0xB900031D, 0x00552078},  // the first pair that matches
                          {0xE7000000, 0},          {0xB900031D, 0x0F0A4000},
                          {0xB9000002, 0x00552078},  // another shift of the low other mode
                          {0xB900011D, 0x00553078},  // shift field 0x0001
                          {0xFC121824, 0xFF33FFFF}, {0xFCFFFFFF, 0xFFFE793C},
                          {0xBA001402, 0x00552078},  // the high other mode
                          {0x06000000, 0x06001000}, {0xB900031D, 0x00553078}};
    translucent(list);
    EXPECT_TRUE(same_list(rdram(), kList, kList + 8 * 10,
                          GfxRows{{0xB900031D, 0x00504A50},
                                  {0xE7000000, 0},
                                  {0xB900031D, 0x00504340},
                                  {0xB9000002, 0x00552078},
                                  {0xB900011D, 0x00553078},
                                  {0xFC119623, 0xFF2FFFFF},
                                  {0xFC119623, 0xFF2FFFFF},
                                  {0xBA001402, 0x00552078},
                                  {0x06000000, 0x06001000},
                                  {0xB900031D, 0x00504B50}}));
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(GhostListTest, AnUnknownRenderModeIsReportedAndLeftAsItIs) {
    translucent({{0xB900031D, 0x12345678}, {0xFC121824, 0xFF33FFFF}});
    EXPECT_TRUE(same_list(rdram(), kList, kList + 16, GfxRows{{0xB900031D, 0x12345678}, {0xFC119623, 0xFF2FFFFF}}));
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x8030CD7C, 0x8030CDA8, 0x8030CDB0, 0x152)"}));
}

TEST_F(GhostListTest, ARangeWithoutModesOrCombinersStaysByteForByteAndTheWalkStopsAtItsEnd) {
    const GfxRows list = {
        {0x04300040, 0x06000000}, {0xBF000000, 0x0000141E}, {0xB7000000, 0x00002000}, {0xB8000000, 0}};
    const GfxRows after = {{0xFC121824, 0xFF33FFFF}, {0xB900031D, 0x00552078}};
    translucent(list + after, 2);
    EXPECT_TRUE(same_list(rdram(), kList, kList + 8 * 6, list + after));
    translucent({}, 0);  // an empty range
    EXPECT_TRUE(same_list(rdram(), kList, kList + 8 * 6, list + after));
    EXPECT_TRUE(calls.lines().empty());
}

}  // namespace
