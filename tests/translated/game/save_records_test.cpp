#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/checksums/pak_data_crc.h"
#include "core/guest/save_markers.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kBuffer = 0x80500000;
constexpr int32_t kDataCheck = 451458;
constexpr uint32_t kImage = 0x8039B6B0;
constexpr uint32_t kRecordCopy = 0x8020BEE0;
constexpr uint32_t kEepromEntries = 0x80364F70;

// A Controller Pak with one note (number 3) of the game, held by the test:
// the Pak routines the records use, over a host copy of the note.
class SaveRecordsTest : public qv::test::GuestTest {
protected:
    SaveRecordsTest() : note(3584, 0) {
        calls.on({{"osPfsFindFile", 6},
                  {"osPfsReadWriteFile", 6},
                  {"osEepromRead", 3},
                  {"osEepromWrite", 3},
                  {"osEepromLongRead", 4},
                  {"osEepromLongWrite", 4}});
        quiet_prints.emplace("func_8029A7E4", [](uint8_t*, GuestCpuContext*) {});
        calls.on("__osContDataCrc", 1).real();
        calls.on("func_801F75A4", 2).real();
        calls.on("func_801F76E4", 2).real();
        calls.on("func_801F6BD0", 2).real();
        calls.on("osPfsFindFile").effect([this](uint8_t* r, GuestCpuContext* c) {
            const int32_t status = find_status;
            if (status == 0) qv::write_u32(r, qv::read_u32(r, c->u32(qv::reg::sp) + 20), kNote);
            c->set_s32(qv::reg::v0, status);
        });
        calls.on("osPfsReadWriteFile").effect([this](uint8_t* r, GuestCpuContext* c) {
            const uint32_t sp = c->u32(qv::reg::sp);
            const uint32_t offset = c->u32(qv::reg::a3);
            const uint32_t size = qv::read_u32(r, sp + 16);
            const uint32_t buffer = qv::read_u32(r, sp + 20);
            if (c->s32(qv::reg::a1) != static_cast<int32_t>(kNote) || offset + size > note.size()) {
                c->set_s32(qv::reg::v0, 5);
                return;
            }
            for (uint32_t i = 0; i < size; ++i) {
                if (c->u32(qv::reg::a2) != 0) {
                    note[offset + i] = qv::read_u8(r, buffer + i);
                } else {
                    qv::write_u8(r, buffer + i, note[offset + i]);
                }
            }
        });
    }

    void clear(uint32_t address, uint32_t size) { qv::fill_guest(rdram(), address, 0, size); }
    void seed_pattern(uint32_t address, uint32_t size, uint8_t start) {
        for (uint32_t i = 0; i < size; ++i) qv::write_u8(rdram(), address + i, static_cast<uint8_t>(start + 7 * i));
    }
    int32_t run(GuestFunction* function, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
        qv::call_guest(rdram(), ctx(), function, a0, a1, a2, a3);
        return qv::result_s32(ctx());
    }
    int32_t write_marker(uint32_t slot, qv::SaveMarkerWords words) {
        return run(func_801F6AF4, slot, 0, words.first, words.second);
    }

    static constexpr uint32_t kNote = 3;
    CallRecorder calls;
    std::optional<qv::GuestFake> quiet_prints;
    std::vector<uint8_t> note;
    int32_t find_status = 0;
};

std::array<uint8_t, 4> expected_sums(const std::vector<uint8_t>& bytes) {
    std::array<uint8_t, 4> sums{};
    for (size_t chunk = 0; 32 * chunk < bytes.size(); ++chunk) {
        const std::span<const uint8_t> data(bytes.data() + 32 * chunk, 32);
        sums[chunk % 4] = static_cast<uint8_t>(sums[chunk % 4] + qv::pak_data_crc8(data));
    }
    return sums;
}

// The chunk sums: for 256 bytes chunks c and c + 4 share sum c; for 64 only
// the first two sums get a chunk; for 32 the single chunk's CRC (with the
// checksum bytes at 0) and three zero bytes.
TEST_F(SaveRecordsTest, ChecksumAddsEachChunksCrcIntoItsSum) {
    for (const uint32_t size : {256u, 64u, 32u}) {
        SCOPED_TRACE(size);
        seed_pattern(kBuffer, size, static_cast<uint8_t>(size));
        std::vector<uint8_t> bytes = guest_bytes(kBuffer, size);
        std::fill(bytes.end() - 4, bytes.end(), 0);
        const std::array<uint8_t, 4> sums = expected_sums(bytes);
        if (size == 64) {
            EXPECT_EQ(sums[2], 0);
            EXPECT_EQ(sums[3], 0);
        }
        EXPECT_EQ(run(func_801F75A4, kBuffer, size), 0);
        EXPECT_EQ(guest_bytes(kBuffer + size - 4, 4), std::vector<uint8_t>(sums.begin(), sums.end()));
        if (size == 32) {
            EXPECT_EQ(guest_bytes(kBuffer + 28, 4), (std::vector<uint8_t>{qv::pak_data_crc8(bytes), 0, 0, 0}));
        }

        // A verified buffer keeps its checksum bytes cleared; a changed byte fails.
        EXPECT_EQ(run(func_801F76E4, kBuffer, size), 0);
        EXPECT_EQ(guest_bytes(kBuffer + size - 4, 4), std::vector<uint8_t>(4, 0));
        run(func_801F75A4, kBuffer, size);
        qv::write_u8(rdram(), kBuffer + size - 5, static_cast<uint8_t>(qv::read_u8(rdram(), kBuffer + size - 5) ^ 1));
        EXPECT_EQ(run(func_801F76E4, kBuffer, size), kDataCheck);
    }
}

// A slot is trusted only once the completion marker follows its writes.
TEST_F(SaveRecordsTest, SlotRecordReadsFailUntilTheCompletionMarkerIsWritten) {
    const uint32_t record = SaveSlotRecord::at(1);
    seed_pattern(record, 252, 9);
    const std::vector<uint8_t> saved = guest_bytes(record, 252);
    EXPECT_EQ(write_marker(1, qv::kSaveInProgressMarkerWords), 0);
    EXPECT_EQ(run(func_801F6264, 1, 1), 0);
    clear(record, 256);
    EXPECT_EQ(run(func_801F6264, 1, 0), kDataCheck);  // code 20 without 21

    EXPECT_EQ(write_marker(1, qv::kSaveCompletionMarkerWords), 0);
    clear(record, 256);
    EXPECT_EQ(run(func_801F6264, 1, 0), 0);
    EXPECT_EQ(guest_bytes(record, 252), saved);
    EXPECT_EQ(guest_words(record + 252, 1), std::vector<uint32_t>{0});  // checksum cleared by the check
    EXPECT_EQ(std::vector<uint8_t>(note.begin() + 3552, note.begin() + 3560),
              (std::vector<uint8_t>{'S', 'A', 'V', 'E', 'D', ' ', 'O', 'K'}));

    // A damaged note fails its checksum.
    note[17] ^= 0x40;
    EXPECT_EQ(run(func_801F6264, 1, 0), kDataCheck);
}

TEST_F(SaveRecordsTest, SlotRecordFindAndTransferAreTriedThreeTimesEach) {
    find_status = 4;
    EXPECT_EQ(run(func_801F6264, 0, 0), 4);
    Lines lines = calls.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "osPfsFindFile(0x8039B630, 0x3031, 0x4E515645, 0x8020C000, 0x8020C014, 0x8039B698)"), 3);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("osPfsReadWriteFile"); }), 0);
}

// The marker on the Pak goes into the note found for the slot, never into
// the note number an earlier request left behind.
TEST_F(SaveRecordsTest, MarkerWriteFindsTheSlotsNoteFirst) {
    qv::write_u32(rdram(), gPakFileNo.at(2), 7);  // stale
    find_status = 5;
    EXPECT_EQ(write_marker(2, qv::kSaveInProgressMarkerWords), 5);
    Lines lines = calls.lines();
    EXPECT_TRUE(same_calls(lines, {"osPfsFindFile(0x8039B630, 0x3031, 0x4E515645, 0x8020C000, 0x8020C014, 0x8039B6A0)"}));

    calls.clear();
    find_status = 0;
    EXPECT_EQ(write_marker(2, qv::kSaveInProgressMarkerWords), 0);
    EXPECT_EQ(qv::read_u32(rdram(), gPakFileNo.at(2)), kNote);
    lines = calls.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("osPfsReadWriteFile(0x8039B630, 3, 1, 0xDE0, 0x20, "));
    EXPECT_EQ(std::vector<uint8_t>(note.begin() + 3552, note.begin() + 3560),
              (std::vector<uint8_t>{'S', 'A', 'V', 'I', 'N', 'G', '.', '.'}));
}

// A slot above 3 names no record: every slot handler answers 5 and touches nothing.
TEST_F(SaveRecordsTest, SlotHandlersRefuseASlotAboveThree) {
    struct Case {
        const char* name;
        GuestFunction* function;
    };
    for (const Case& c : {Case{"slot record", func_801F6264}, Case{"times", func_801F65C4},
                          Case{"EEPROM times", func_801F67E4}, Case{"course", func_801F6CA4},
                          Case{"marker", func_801F6AF4}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        gSaveToEeprom.set(rdram(), c.function == func_801F67E4 ? 1 : 0);
        EXPECT_EQ(run(c.function, 4, 1, 1, 0x53415649), 5);
        EXPECT_TRUE(same_calls(calls.lines(), {}));
    }
}

// In EEPROM mode block 32 + level / 2 holds the entries of two levels; a
// write of level 5 rewrites block 34 with levels 4 and 5.
TEST_F(SaveRecordsTest, EepromTimeWriteRewritesTheBlockOfBothLevels) {
    gSaveToEeprom.set(rdram(), 1);
    qv::write_u8(rdram(), gTimeSlotTable.at(3), 6);  // entry 3 is halfword 6
    qv::write_u8(rdram(), SaveSlotRecord::at(1) + SaveSlotRecord::kRecordVehicle + 5, 3);
    qv::write_u16(rdram(), LevelTimes::at(1) + 12, 4321);
    qv::write_u16(rdram(), kEepromEntries + 16, 1000);  // level 4's entry stays
    qv::write_u16(rdram(), kEepromEntries + 18, 1000 ^ 0x55AA);
    EXPECT_EQ(run(func_801F67E4, 1, 5, 1), 0);
    EXPECT_TRUE(same_calls(calls.lines(), {"osEepromWrite(0x80370BF8, 0x22, 0x80364F80)"}));
    EXPECT_EQ(guest_bytes(kEepromEntries + 16, 8),
              (std::vector<uint8_t>{0x03, 0xE8, 0x56, 0x42, 0x10, 0xE1, 0x45, 0x4B}));

    // Read back: the times land in the record, a bad check gives 451458.
    qv::write_u16(rdram(), LevelTimes::at(1) + 12, 0);
    qv::write_u8(rdram(), SaveSlotRecord::at(1) + SaveSlotRecord::kLevelGrade + 4, 0);
    qv::write_u8(rdram(), SaveSlotRecord::at(1) + SaveSlotRecord::kLevelGrade + 5, 2);
    EXPECT_EQ(run(func_801F67E4, 1, 4, 0), 0);
    EXPECT_EQ(qv::read_u16(rdram(), LevelTimes::at(1) + 12), 4321);
    qv::write_u16(rdram(), kEepromEntries + 22, 0);
    EXPECT_EQ(run(func_801F67E4, 1, 4, 0), kDataCheck);

    gSaveToEeprom.set(rdram(), 0);  // outside EEPROM mode nothing happens
    calls.clear();
    EXPECT_EQ(run(func_801F67E4, 1, 4, 0), 0);
    EXPECT_TRUE(same_calls(calls.lines(), {}));
}

// Course records are numbered among the levels of kind 1 below the level,
// levels 38, 47 and 49 not counted: level 40 after 1, 3 and 38 is course 2.
TEST_F(SaveRecordsTest, CourseRecordOffsetCountsTheCourseLevelsBelow) {
    for (const int32_t level : {1, 3, 38, 40}) qv::write_u8(rdram(), LevelMission::at(level), 1);
    qv::write_u8(rdram(), LevelMission::at(2), 2);
    seed_pattern(CourseRecord::kInstance, 60, 1);
    EXPECT_EQ(run(func_801F6CA4, 0, 40, 1), 0);
    Lines lines = calls.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "osPfsReadWriteFile(0x8039B630, 3, 1, 0x900, 0x40, 0x8039C4B8)");
    clear(CourseRecord::kInstance, 64);
    EXPECT_EQ(run(func_801F6CA4, 0, 40, 0), 0);
    EXPECT_EQ(qv::read_u8(rdram(), CourseRecord::kInstance + 5), 36);
}

TEST_F(SaveRecordsTest, TimesRecordsLieAtTheirLevelsPlaceInTheNote) {
    seed_pattern(LevelTimes::at(2), 28, 3);
    EXPECT_EQ(run(func_801F65C4, 2, 7, 1), 0);
    clear(LevelTimes::at(2), 32);
    EXPECT_EQ(run(func_801F65C4, 2, 7, 0), 0);
    EXPECT_EQ(qv::read_u8(rdram(), LevelTimes::at(2) + 1), 10);
    EXPECT_EQ(note[256 + 32 * 7 + 1], 10);
}

// Without an answering EEPROM the slot record lives in RAM: a read comes from
// the kept copy, through the image.
TEST_F(SaveRecordsTest, WithoutAnEepromTheSlotRecordComesFromTheKeptCopy) {
    gSaveToEeprom.set(rdram(), 1);
    calls.on("osEepromRead").effect([](uint8_t* r, GuestCpuContext* c) {
        qv::write_u32(r, c->u32(qv::reg::a2), qv::kSaveCompletionMarkerWords.first);
        qv::write_u32(r, c->u32(qv::reg::a2) + 4, qv::kSaveCompletionMarkerWords.second);
    });
    const uint32_t record = SaveSlotRecord::at(0);
    seed_pattern(record, 252, 40);
    const std::vector<uint8_t> saved = guest_bytes(record, 252);
    EXPECT_EQ(run(func_801F6264, 0, 1), 0);
    EXPECT_EQ(guest_bytes(kRecordCopy, 252), saved);
    clear(record, 256);
    clear(kImage, 256);
    EXPECT_EQ(run(func_801F6264, 0, 0), 0);
    EXPECT_EQ(guest_bytes(record, 252), saved);
    EXPECT_EQ(guest_bytes(kImage, 252), saved);
    Lines lines = calls.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("osEepromLong"); }), 0);

    // With an EEPROM the record goes to block 0.
    gEepromPresent.set(rdram(), 1);
    calls.clear();
    EXPECT_EQ(run(func_801F6264, 0, 1), 0);
    lines = calls.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "osEepromLongWrite(0x80370BF8, 0, 0x80364AF0, 0x100)"), 1);
}

}  // namespace
