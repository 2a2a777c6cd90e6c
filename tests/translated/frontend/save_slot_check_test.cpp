#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/format_arguments.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/scripted_save_thread.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using qv::test::ScriptedSaveThread;
using Lines = std::vector<std::string>;

constexpr uint32_t kLabels = 0x80215520, kLabelSize = 25;
constexpr uint32_t kRewrite = 0x6E382;
constexpr uint32_t kFailed = 5;

uint32_t label(uint32_t slot) { return kLabels + kLabelSize * slot; }
uint32_t row(uint32_t index) { return WindowOption::at(WindowOption::kFrontEndTable, index); }

// Request words as the save thread reads them: code | slot << 16, plus the reply flag.
uint32_t read(uint32_t slot) { return 0x01000006 | slot << 16; }
uint32_t create(uint32_t slot) { return 0x01000003 | slot << 16; }
uint32_t write(uint32_t slot) { return 0x00000007 | slot << 16; }
uint32_t end_marker(uint32_t slot, bool reply) { return 0x00000015 | slot << 16 | (reply ? 0x01000000u : 0u); }

// The label formats and texts of the game data, with the real print and compare routines.
class SaveSlotCheckTest : public qv::test::GuestTest {
protected:
    SaveSlotCheckTest() {
        seed_string(0x8020EB54, "%s");
        seed_string(0x8020EB58, "NEW");
        seed_string(0x8020EB64, "NEW");
        seed_string(0x8020EB70, "%d-%s");
        seed_string(0x8020EB78, "BAD");
        seed_string(0x8020EB84, "%d:%s");
        seed_string(0x8020EBA4, "%d=%s");
        calls.on("sprintf").arguments(qv::test::sprintf_arguments).effect(qv::test::sprintf_into_guest);
        calls.on("func_8025B3F0", 2).real();
        calls.on("func_8025B300", 1).real();
        calls.on("func_801EA108", 3).real();
        calls.on("func_801EA268", 1).real();
    }

    void name(uint32_t slot, const std::string& text) { seed_string(SaveSlotRecord::at(slot), text); }
    uint8_t status(uint32_t slot) { return qv::read_u8(rdram(), gSlotStatus.at(slot)); }
    std::vector<uint8_t> statuses() { return guest_bytes(gSlotStatus.address, 4); }

    void check(std::initializer_list<uint32_t> replies) {
        save.replies(replies);
        qv::call_guest(rdram(), ctx(), func_801EA278);
    }

    CallRecorder calls;
    ScriptedSaveThread save{&calls};
};

// Each slot's read answer classes it: a stored game, the default name (empty),
// a slot to rewrite (wiped, written fresh and then empty), and a failure with
// no storage to create (unusable).
TEST_F(SaveSlotCheckTest, TheReadAnswerClassesEachSlot) {
    name(0, "NEW");
    name(1, "AB");
    name(2, "OLD");
    qv::write_u32(rdram(), SaveSlotRecord::at(2) + 0x40, 0xDEADBEEF);
    gSaveFileLimit.set(rdram(), 0);
    check({0, 0, kRewrite, 0, kFailed});

    EXPECT_EQ(save.requests(), (std::vector<uint32_t>{read(0), read(1), read(2), write(2), end_marker(2, true), read(3)}));
    EXPECT_EQ(statuses(), (std::vector<uint8_t>{2, 1, 2, 0}));
    EXPECT_EQ(guest_string(label(0)), "1:NEW");
    EXPECT_EQ(guest_string(label(1)), "2:AB");
    EXPECT_EQ(guest_string(label(2)), "3:NEW");
    EXPECT_EQ(guest_string(label(3)), "4-BAD");
    // The rewritten slot is a fresh record: the default name and the first vehicles only.
    EXPECT_EQ(guest_string(SaveSlotRecord::at(2)), "NEW");
    EXPECT_EQ(qv::read_u32(rdram(), SaveSlotRecord::at(2) + SaveSlotRecord::kVehiclesBoarded), 0x1063Eu);
    EXPECT_EQ(qv::read_u32(rdram(), SaveSlotRecord::at(2) + 0x40), 0u);
}

// An unreadable slot below the file limit has its storage created and is
// written fresh; when the creation fails, or above the limit, it is unusable.
TEST_F(SaveSlotCheckTest, AnUnreadableSlotIsRecreatedOnlyBelowTheFileLimit) {
    struct Case {
        uint8_t limit;
        std::initializer_list<uint32_t> replies;
        std::vector<uint32_t> first_requests;
        std::vector<uint8_t> first_statuses;
        std::string label;
    };
    const Case cases[] = {
        {4, {kFailed, 0, 0}, {read(0), create(0), write(0), end_marker(0, true), read(1)}, {2, 1}, "1:NEW"},
        {4, {kFailed, kFailed, 0}, {read(0), create(0), read(1)}, {0, 1}, "1-BAD"},
        {0, {kFailed, 0}, {read(0), read(1)}, {0, 1}, "1-BAD"},
        // Slot 1 is at the limit: it is not recreated.
        {1, {kFailed, 0, 0, kFailed, 0}, {read(0), create(0), write(0), end_marker(0, true), read(1), read(2)}, {2, 0},
         "1:NEW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << int{c.limit});
        for (uint32_t s = 0; s < 4; ++s) name(s, "AB");
        gSaveFileLimit.set(rdram(), c.limit);
        const size_t before = save.requests().size();
        check(c.replies);
        const auto first = save.requests().begin() + static_cast<long>(before);
        EXPECT_EQ(std::vector<uint32_t>(first, first + static_cast<long>(c.first_requests.size())), c.first_requests);
        EXPECT_EQ(guest_bytes(gSlotStatus.address, 2), c.first_statuses);
        EXPECT_EQ(guest_string(label(0)), c.label);
    }
}

// A fresh write whose end marker fails reads as an unusable slot, not an empty one.
TEST_F(SaveSlotCheckTest, AFailedFreshWriteLeavesTheSlotUnusable) {
    for (uint32_t s = 1; s < 4; ++s) name(s, "AB");
    check({kRewrite, 9, 0});
    EXPECT_EQ(status(0), 0);
    EXPECT_EQ(guest_string(label(0)), "1-BAD");
    EXPECT_EQ(status(1), 1);
}

// A stored name that runs past its 8 bytes is printed through a copy of its
// first 7 characters: the label stays within its 25 bytes.
TEST_F(SaveSlotCheckTest, ALabelPrintsAtMostSevenCharactersOfTheName) {
    for (uint32_t s = 0; s < 3; ++s) name(s, "AB");
    std::vector<uint8_t> endless(40, 'X');
    seed_bytes(SaveSlotRecord::at(3), endless);
    seed_bytes(label(4), {0x5A});  // the byte after the four labels
    check({0});
    EXPECT_EQ(guest_string(label(3)), "4:XXXXXXX");
    EXPECT_EQ(qv::read_u8(rdram(), label(4)), 0x5A);
}

// The fresh slot without waiting: the record write and the start marker,
// posted with no reply flag and no receive.
TEST_F(SaveSlotCheckTest, AFreshSlotWithoutWaitingPostsItsRequestsOnly) {
    qv::call_guest(rdram(), ctx(), func_801EA108, 1u, 0u, 1u);
    EXPECT_EQ(save.requests(), (std::vector<uint32_t>{write(1), 0x00010014}));
    EXPECT_EQ(status(1), 2);
    EXPECT_EQ(save.queues().pending(SaveThread::kReplyQueue), 0u);
    for (const std::string& line : calls.lines()) EXPECT_EQ(line.find("osRecvMesg"), std::string::npos) << line;
}

// A slot number past the four touches no slot's data.
TEST_F(SaveSlotCheckTest, AFreshSlotPastTheFourTouchesNothing) {
    seed_bytes(gSlotStatus.address, {1, 1, 1, 1, 7});
    name(0, "AB");
    testing::internal::CaptureStderr();
    qv::call_guest(rdram(), ctx(), func_801EA108, 4u, 1u, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("{\"event\":\"save_slot_out_of_range\",\"routine\":\"func_801EA108\",\"slot\":4}"),
              std::string::npos)
        << err;
    EXPECT_TRUE(save.requests().empty());
    EXPECT_EQ(guest_bytes(gSlotStatus.address, 5), (std::vector<uint8_t>{1, 1, 1, 1, 7}));
    EXPECT_EQ(guest_string(SaveSlotRecord::at(0)), "AB");
}

// The two menus, on the statuses a check left.
class SlotMenuTest : public SaveSlotCheckTest {
protected:
    void statuses_after_check(std::vector<uint8_t> values) {
        calls.on("func_801EA278").effect([this, values](uint8_t*, GuestCpuContext*) {
            seed_bytes(gSlotStatus.address, values);
        });
    }
    uint16_t flags(uint32_t index) { return qv::read_u16(rdram(), row(index) + WindowOption::kFlags); }
    uint8_t colour(uint32_t index) { return qv::read_u8(rdram(), row(index) + WindowOption::kColour); }
    uint8_t cursor_colour(uint32_t index) { return qv::read_u8(rdram(), row(index) + WindowOption::kCursorColour); }
    int16_t x(uint32_t index) { return qv::read_s16(rdram(), row(index) + WindowOption::kX); }
    uint32_t text(uint32_t index) { return qv::read_u32(rdram(), row(index) + WindowOption::kText); }
    uint32_t wide_text(uint32_t index) { return qv::read_u32(rdram(), row(index) + WindowOption::kWideText); }
    uint32_t window_flags() { return qv::read_u32(rdram(), WindowRecord::at(10) + WindowRecord::kFlags); }
};

TEST_F(SlotMenuTest, TheAnySlotMenuListsEveryUsableSlot) {
    statuses_after_check({1, 0, 2, 1});
    for (uint32_t r = 2; r < 6; ++r) qv::write_u16(rdram(), row(r) + WindowOption::kFlags, 0x0022);
    qv::write_u32(rdram(), WindowRecord::at(10) + WindowRecord::kFlags, 0x0C00);
    qv::call_guest(rdram(), ctx(), func_801EA4B8);

    for (uint32_t s = 0; s < 4; ++s) {
        SCOPED_TRACE(testing::Message() << "slot " << s);
        const uint32_t r = s + 2;
        EXPECT_EQ(text(r), label(s));
        EXPECT_EQ(x(r), 80);
        EXPECT_EQ(cursor_colour(r), 4);
        const bool usable = s != 1;
        EXPECT_EQ(flags(r), usable ? 0x0083 : 0x0002);
        EXPECT_EQ(colour(r), usable ? 7 : 8);
    }
    EXPECT_EQ(gUnusableSlotCount.get(rdram()), 1);
    EXPECT_EQ(text(6), 0x8020EB8Cu);
    EXPECT_EQ(wide_text(6), 0x803046F8u);
    EXPECT_EQ(cursor_colour(6), 2);
    EXPECT_EQ(window_flags(), 0x0800u);
}

TEST_F(SlotMenuTest, WithAllFourUnusableRowSixShowsTheOtherText) {
    statuses_after_check({0, 0, 0, 0});
    qv::call_guest(rdram(), ctx(), func_801EA4B8);
    EXPECT_EQ(gUnusableSlotCount.get(rdram()), 4);
    EXPECT_EQ(text(6), 0x8020EB98u);
    EXPECT_EQ(wide_text(6), 0x80304710u);
}

// The game-slot menu lets only slots holding a game be chosen, labels them
// with the load format and opens on row 6.
TEST_F(SlotMenuTest, TheGameSlotMenuOpensOnRowSix) {
    statuses_after_check({1, 2, 0, 1});
    name(0, "AB");
    name(3, "CD");
    for (uint32_t r = 2; r < 6; ++r) qv::write_u32(rdram(), row(r) + WindowOption::kText, 0x80700000 + r);
    qv::call_guest(rdram(), ctx(), func_801EA6E8);

    for (uint32_t s = 0; s < 4; ++s) {
        SCOPED_TRACE(testing::Message() << "slot " << s);
        const uint32_t r = s + 2;
        const bool game = s == 0 || s == 3;
        EXPECT_EQ(x(r), 64);
        EXPECT_EQ(flags(r), game ? 0x0081 : 0x0020);
        EXPECT_EQ(colour(r), game ? 7 : 8);
        EXPECT_EQ(text(r), 0x80700000 + r);  // the row's text is left as it was
    }
    EXPECT_EQ(guest_string(label(0)), "1=AB");
    EXPECT_EQ(guest_string(label(3)), "4=CD");
    EXPECT_EQ(text(6), 0x8020EBB4u);
    EXPECT_EQ(wide_text(6), 0x80304730u);
    EXPECT_EQ(window_flags() & 0x400, 0x400u);
    EXPECT_EQ(qv::read_u16(rdram(), WindowRecord::at(10) + WindowRecord::kCursor), 6);
}

}  // namespace
