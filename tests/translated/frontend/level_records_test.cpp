#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/scripted_save_thread.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using qv::test::ScriptedSaveThread;
using Lines = std::vector<std::string>;

constexpr uint32_t kRequestQueue = 0x80219EF8, kReplyQueue = 0x80219F50;

// Slot 2 in use.
class LevelRecordsTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kSlot = 2;

    LevelRecordsTest() { gSaveSlot.set(rdram(), kSlot); }
    static uint32_t slot(uint32_t s = kSlot) { return SaveSlotRecord::at(s); }
    void rank(uint32_t level, uint8_t r) { qv::write_u8(rdram(), slot() + SaveSlotRecord::kLevelGrade + level, r); }
    void kind(uint32_t level, uint8_t k) {
        qv::write_u8(rdram(), LevelInfoRecord::at(static_cast<int32_t>(level)) + LevelInfoRecord::kKind, k);
    }
    uint8_t kind_of(uint32_t level) {
        return qv::read_u8(rdram(), LevelInfoRecord::at(static_cast<int32_t>(level)) + LevelInfoRecord::kKind);
    }
    void stage(uint8_t s) { qv::write_u8(rdram(), slot() + SaveSlotRecord::kStoryStep, s); }
    static uint32_t request(uint32_t code, uint32_t s, uint32_t level, bool reply) {
        return code | level << 8 | s << 16 | (reply ? 0x01000000u : 0u);
    }
    static std::string send(uint32_t word) { return call_line("osSendMesg", {kRequestQueue, word, 1}); }
};

// The start state of a level: 0x80 for a rank 1..5, else 0x800 for a level of
// kind bit 0x80 or 0x01, else the vehicle selection; v0 is always 0.
TEST_F(LevelRecordsTest, TheStartStateFollowsTheRankThenTheKind) {
    struct Case {
        uint8_t rank;
        uint8_t kind;
        uint32_t state;
    };
    const Case cases[] = {
        {0, 0x00, 0x20000000}, {0, 0x02, 0x20000000}, {0, 0x20, 0x20000000}, {0, 0x01, 0x800},
        {0, 0x80, 0x800},      {1, 0x00, 0x80},       {5, 0x02, 0x80},       {3, 0x81, 0x80},
        {6, 0x01, 0x800},      {6, 0x00, 0x20000000}, {255, 0x80, 0x800},    {200, 0x00, 0x20000000},
    };
    for (const Case& c : cases) {
        rank(17, c.rank);
        kind(17, c.kind);
        ctx()->set_u32(qv::reg::v0, 0xDEAD);
        qv::call_guest(rdram(), ctx(), func_801ECA50, 0x311u);  // low byte: level 17
        EXPECT_EQ(ctx()->u32(qv::reg::v0), 0u);
        EXPECT_EQ(ctx()->u32(qv::reg::v1), c.state) << "rank " << int{c.rank} << " kind " << int{c.kind};
    }
}

// Lower scores are better: a score equal to a threshold earns its rank, rank
// 4 only from stage 12; the comparisons are unsigned 16-bit.
TEST_F(LevelRecordsTest, AScoreAtAThresholdEarnsItsRank) {
    seed_halves(LevelInfoRecord::at(9) + LevelInfoRecord::kRankScores, {100, 200, 300, 0x9000});
    struct Case {
        uint32_t score;
        uint32_t stage;
        uint32_t rank;
    };
    const Case cases[] = {
        {100, 12, 4},
        {0, 13, 4},
        {100, 11, 3},
        {101, 12, 3},
        {200, 12, 3},
        {201, 12, 2},
        {300, 0, 2},
        {301, 0, 1},
        {0x9000, 0, 1},
        {0x9001, 0, 5},
        {0xFFFF, 0, 5},
        // Only the low 16 bits of the score and the low byte of the stage count.
        {0x10064, 0x10C, 4},
        {0x10064, 0x10B, 3},
    };
    for (const Case& c : cases) {
        qv::call_guest(rdram(), ctx(), func_801EF2BC, c.score, 0x209u, c.stage);
        EXPECT_EQ(qv::result_u32(ctx()), c.rank) << "score " << c.score << " stage " << c.stage;
    }
}

// The bonus count of the current level: -1 for an empty list, then the
// collected bits among the first two list entries only.
TEST_F(LevelRecordsTest, TheBonusCountLooksAtTheFirstTwoEntries) {
    gCurrentLevel.set(rdram(), 33);
    struct Case {
        std::vector<uint8_t> list;
        uint8_t collected;
        int32_t count;
    };
    const Case cases[] = {
        {{0xFF, 4}, 0xFF, -1}, {{4}, 0x00, 0},    {{4}, 0x03, 1},          {{4}, 0x02, 0},
        {{4, 5}, 0x03, 2},     {{4, 5}, 0x02, 1}, {{4, 5, 6, 7}, 0x0C, 0}, {{4, 5, 6, 7}, 0x0F, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> list = c.list;
        list.resize(4, 0xFF);
        seed_bytes(LevelMenuRecord::at(33) + LevelMenuRecord::kBonusLevels, list);
        qv::write_u8(rdram(), slot() + SaveSlotRecord::kPickups + 33, c.collected);
        qv::call_guest(rdram(), ctx(), func_801EF1E0);
        EXPECT_EQ(qv::result_s32(ctx()), c.count) << "collected " << int{c.collected};
    }
}

// Kinds with bits 0x81 become 0x80 from stage 11 on while the level select is
// the requested state, else 1; other kinds stay.
TEST_F(LevelRecordsTest, TheFlagScanRewritesOnlyKindsWithBits0x81) {
    struct Case {
        uint8_t stage;
        GameState pending;
        uint8_t rewritten;
    };
    const Case cases[] = {
        {11, state_lo(0x4000), 0x80}, {13, state_lo(0x4000), 0x80}, {10, state_lo(0x4000), 0x01},
        {11, state_lo(0x2000), 0x01}, {11, {1, 0x4000}, 0x01},      {11, {}, 0x01},
    };
    for (const Case& c : cases) {
        const uint8_t kinds[] = {0x00, 0x01, 0x02, 0x20, 0x80, 0x81, 0x83};
        for (uint32_t l = 0; l < 60; ++l) kind(l, kinds[l % 7]);
        stage(c.stage);
        gGameStatePending.set(rdram(), c.pending);
        qv::call_guest(rdram(), ctx(), func_801ECE9C);
        SCOPED_TRACE(testing::Message() << "stage " << int{c.stage} << " pending " << c.pending.hi << ","
                                        << c.pending.lo);
        for (uint32_t l = 0; l < 60; ++l) {
            const uint8_t before = kinds[l % 7];
            EXPECT_EQ(kind_of(l), (before & 0x81) != 0 ? c.rewritten : before) << "level " << l;
        }
    }
}

// The requests of a chosen level, on the scripted save thread.
class ChosenLevelTest : public LevelRecordsTest {
protected:
    ChosenLevelTest() {
        calls.on("func_801FE018", 1);
        calls.on("func_801F8354", 1);
        gCurrentLevel.set(rdram(), 21);
        gSaveFlags.set(rdram(), 0x12);
        gByte_803643D5.set(rdram(), 1);
    }
    void choose() {
        qv::call_guest(rdram(), ctx(), func_801ECB18);
        EXPECT_EQ(gSaveFlags.get(rdram()), 0);
        EXPECT_EQ(gByte_803643D5.get(rdram()), 0);
        // The one reply asked for waits for the next receiver.
        EXPECT_EQ(save.queues().pending(kReplyQueue), 1u);
    }

    CallRecorder calls;
    ScriptedSaveThread save{&calls};
};

TEST_F(ChosenLevelTest, ARankedCourseLevelReadsItsCourseRecordAndTimes) {
    rank(21, 4);
    kind(21, 1);
    choose();
    EXPECT_TRUE(same_calls(
        calls.lines(), {"func_801FE018(8)", send(request(12, kSlot, 21, false)), send(request(8, kSlot, 21, true))}));
}

TEST_F(ChosenLevelTest, ARankedTimedLevelReadsOnlyItsTimes) {
    rank(21, 1);
    kind(21, 0x81);
    choose();
    EXPECT_TRUE(same_calls(calls.lines(), {"func_801FE018(8)", send(request(8, kSlot, 21, true))}));
}

TEST_F(ChosenLevelTest, AnUnrankedLevelAsksForNothingAndClearsItsTimes) {
    rank(21, 6);
    kind(21, 1);
    choose();
    EXPECT_TRUE(
        same_calls(calls.lines(), {"func_801FE018(8)", send(request(22, kSlot, 21, true)), "func_801F8354(2)"}));
}

// The flush of the pending results, on the scripted save thread.
class FlushTest : public LevelRecordsTest {
protected:
    // The flush's reply word, at the top of its frame.
    static constexpr uint32_t kReplyWord = kStackTop - 8;

    FlushTest() {
        calls.on("func_80261570", 0, true);
        calls.on("func_8029A7E4", 3);
        gCurrentLevel.set(rdram(), 0x107);
        qv::write_u8(rdram(), gByte_8039C53C.at(0), 10);
        qv::write_u8(rdram(), gByte_8039C53C.at(2), 1);
        qv::write_u8(rdram(), gByte_8039C53C.at(3), 60);
        gPendingRecordLevel.set(rdram(), 6);
    }
    uint8_t pending(uint32_t s) { return qv::read_u8(rdram(), gByte_8039C53C.at(s)); }
    static void append_slot(Lines& golden, uint32_t s, uint32_t level, bool course) {
        golden.push_back(send(request(20, s, 0, false)));
        golden.push_back(call_line("func_8029A7E4", {0x8020EBBC, s, level}));
        for (const uint32_t code : {7u, 9u, 11u}) golden.push_back(send(request(code, s, level, false)));
        if (course) golden.push_back(send(request(13, s, 5, false)));
        golden.push_back(send(request(21, s, 0, true)));
        golden.push_back(call_line("osRecvMesg", {kReplyQueue, kReplyWord, 1}));
    }
    void flush(std::initializer_list<uint32_t> replies) {
        save.replies(replies);
        qv::call_guest(rdram(), ctx(), func_801ECC8C);
    }

    CallRecorder calls;
    ScriptedSaveThread save{&calls};
};

// Slots 0, 2 and 3 are written in turn, each behind its own markers and
// received before the next; the music target is set once; the course record
// goes with the current slot only; every written slot records the level last
// flushed in and leaves nothing pending.
TEST_F(FlushTest, EveryPendingSlotIsWrittenInTurn) {
    flush({0});
    Lines golden{"func_80261570(f12=0.0)"};
    append_slot(golden, 0, 9, false);
    append_slot(golden, 2, 0, true);
    append_slot(golden, 3, 59, false);
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    for (const uint32_t s : {0u, 2u, 3u}) {
        EXPECT_EQ(pending(s), 0) << s;
        EXPECT_EQ(qv::read_u8(rdram(), slot(s) + SaveSlotRecord::kLastLevel), 7) << s;
    }
    EXPECT_EQ(qv::read_u8(rdram(), slot(1) + SaveSlotRecord::kLastLevel), 0);
    EXPECT_EQ(gPendingRecordLevel.get(rdram()), 0);

    // Nothing pending: no request, no music change.
    calls.clear();
    flush({0});
    EXPECT_TRUE(calls.lines().empty());
}

// A slot whose end marker fails keeps its pending level for the next flush
// and says so; the other slots are written and cleared as before.
TEST_F(FlushTest, AFailedEndMarkerKeepsTheSlotsResultsPending) {
    testing::internal::CaptureStderr();
    flush({0, 3, 0});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pending(0), 0);
    EXPECT_EQ(pending(2), 1);
    EXPECT_EQ(pending(3), 0);
    EXPECT_NE(err.find("{\"event\":\"level_results_kept\",\"slot\":2,\"level\":0,\"reply\":3}\n"), std::string::npos)
        << err;

    calls.clear();
    flush({0});
    Lines golden{"func_80261570(f12=0.0)"};
    append_slot(golden, 2, 0, false);
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(pending(2), 0);
}

}  // namespace
