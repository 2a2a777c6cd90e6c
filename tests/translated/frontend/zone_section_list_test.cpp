// The zone section list: the two triangle tests of the zone's quad, the copy
// of its sections into the section list and the copy's bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;

constexpr uint32_t kZone = ZoneSectionRecord::kFirst;
constexpr uint32_t kLevel = 17;
const std::vector<uint16_t> kUntouched = {0x0001, 0x0002, 0x0003, 0x0004, 0x0005,
                                          0x0006, 0x0007, 0x0008, 0x0009, 0x000A};

class ZoneSectionListTest : public qv::test::GuestTest {
protected:
    ZoneSectionListTest() {
        const int32_t xs[4] = {-100, 300, 310, -90}, zs[4] = {-50, -40, 500, 510};
        for (uint32_t i = 0; i < 4; ++i) {
            qv::write_s32(rdram(), kZone + ZoneSectionRecord::kCornerX + 4 * i, xs[i]);
            qv::write_s32(rdram(), kZone + ZoneSectionRecord::kCornerZ + 4 * i, zs[i]);
        }
        sections({4, 9, -123, 12, -1, 77, 78, 79});
        qv::write_u8(rdram(), kZone + ZoneSectionRecord::kLevel, kLevel);
        for (uint32_t i = 0; i < kUntouched.size(); ++i) qv::write_u16(rdram(), gVisibleCells.at(i), kUntouched[i]);
    }
    void sections(std::initializer_list<int8_t> numbers) {
        uint32_t i = 0;
        for (int8_t n : numbers) qv::write_s8(rdram(), kZone + ZoneSectionRecord::kSections + i++, n);
    }
    std::vector<uint16_t> list() {
        std::vector<uint16_t> halves;
        for (uint32_t i = 0; i < kUntouched.size(); ++i) halves.push_back(qv::read_u16(rdram(), gVisibleCells.at(i)));
        return halves;
    }
    void update(uint32_t level, int32_t x, int32_t z) { qv::call_guest(rdram(), ctx(), func_80295C70, level, x, z); }

    CallRecorder calls;
};

const std::string kFirstTriangle =
    call_line("func_802AC4C4", {7, 0xFFFFFFF8, 0xFFFFFF9C, 0xFFFFFFCE, 300, 0xFFFFFFD8, 310, 500});
const std::string kSecondTriangle =
    call_line("func_802AC4C4", {7, 0xFFFFFFF8, 0xFFFFFF9C, 0xFFFFFFCE, 310, 500, 0xFFFFFFA6, 510});

TEST_F(ZoneSectionListTest, APointInEitherTriangleCopiesTheSections) {
    const std::vector<uint16_t> copied = {4, 9, 0xFF85, 12, 0xFFFF, 6, 7, 8, 9, 10};
    struct Case {
        uint32_t first, second;  // the two tests' answers
        std::vector<std::string> tests;
        std::vector<uint16_t> result;
    };
    for (const Case& c : {Case{1, 0, {kFirstTriangle}, copied}, Case{0, 1, {kFirstTriangle, kSecondTriangle}, copied},
                          Case{0, 0, {kFirstTriangle, kSecondTriangle}, kUntouched}}) {
        SCOPED_TRACE(testing::Message() << c.first << c.second);
        CallRecorder tests;  // the scripted answers start again for each case
        tests.on("func_802AC4C4", 8).returns({c.first, c.second});
        for (uint32_t i = 0; i < kUntouched.size(); ++i) qv::write_u16(rdram(), gVisibleCells.at(i), kUntouched[i]);
        update(0x100 | kLevel, 7, -8);
        EXPECT_TRUE(same_calls(tests.lines(), c.tests));
        EXPECT_EQ(list(), c.result);
    }
}

TEST_F(ZoneSectionListTest, AnotherLevelLeavesTheListWithoutATest) {
    calls.on("func_802AC4C4", 8).returns(1);
    update(kLevel + 1, 7, -8);
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(list(), kUntouched);
}

TEST_F(ZoneSectionListTest, EightSectionsWithoutAnEndAreCopiedAndTheListIsEnded) {
    calls.on("func_802AC4C4", 8).returns(1);
    sections({1, 2, 3, 4, 5, 6, 7, 8});  // the level byte follows the eighth
    update(kLevel, 0, 0);
    EXPECT_EQ(list(), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 0xFFFF, 10}));
}

TEST_F(ZoneSectionListTest, TheRealTriangleTestOnTheQuad) {
    calls.on("func_802AC4C4", 8).real();
    struct Case {
        int32_t x, z;
        size_t tests;
        bool copied;
    };
    for (const Case& c :
         {Case{250, 0, 1, true}, Case{-50, 400, 2, true}, Case{400, 100, 2, false}, Case{0, -200, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        calls.clear();
        for (uint32_t i = 0; i < kUntouched.size(); ++i) qv::write_u16(rdram(), gVisibleCells.at(i), kUntouched[i]);
        update(kLevel, c.x, c.z);
        EXPECT_EQ(calls.lines().size(), c.tests);
        EXPECT_EQ(list()[0], c.copied ? 4 : 1);
    }
}

}  // namespace
