// The Pak state: staging of the game's save note between its markers, the
// events, the file, and the legacy import of EEPROM progress.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/checksums/pak_data_crc.h"
#include "host/pak/game_save_note.h"
#include "host/pak/legacy_progress_import.h"
#include "host/pak/pak_state.h"
#include "host/persistence/eeprom_file.h"
#include "tests/support/exact_line.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

class PakStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_game_save_name({1, 2, 3});
        reset_pak_state();
        load_controller_pak(dir.path());
    }
    void TearDown() override { reset_pak_state(); }
    PakNoteSlots file_slots() { return make_controller_pak_file(dir.path()).load(); }

    test::TempDir dir;
};

std::vector<uint8_t> marker_block(const SaveMarker& marker) {
    std::vector<uint8_t> block(32, 0);
    std::copy(marker.begin(), marker.end(), block.begin());
    return block;
}

TEST_F(PakStateTest, TheSaveNoteIsStagedFromTheInProgressMarkerUntilTheCompletionMarker) {
    std::lock_guard lock(controller_pak_mutex());
    int32_t note = -1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(run_pak_allocate(game_save_note_id(), kGameSaveNoteBytes, note), kPakDone);
    ASSERT_EQ(note, 0);
    const std::vector<uint8_t> data(256, 0x5A);
    EXPECT_EQ(run_pak_write(note, kSaveMarkerOffset, marker_block(kSaveInProgressMarker)), kPakDone);
    EXPECT_EQ(run_pak_write(note, 0, data), kPakDone);
    const PakNoteSlots before_completion = file_slots();
    EXPECT_EQ(run_pak_write(note, kSaveMarkerOffset, marker_block(kSaveCompletionMarker)), kPakDone);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "{\"event\":\"pak_saved\",\"operation\":\"allocate\",\"free_bytes\":27904}\n"
              "{\"event\":\"pak_staged\",\"operation\":\"write\",\"free_bytes\":27904}\n"
              "{\"event\":\"pak_staged\",\"operation\":\"write\",\"free_bytes\":27904}\n"
              "{\"event\":\"pak_saved\",\"operation\":\"write\",\"free_bytes\":27904}\n");
    // Until completion the file keeps the note as allocated.
    ASSERT_TRUE(before_completion[0]);
    EXPECT_FALSE(before_completion[0]->written);
    const PakNoteSlots after = file_slots();
    ASSERT_TRUE(after[0]);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), after[0]->data.begin()));
    EXPECT_TRUE(std::equal(kSaveCompletionMarker.begin(), kSaveCompletionMarker.end(),
                           after[0]->data.begin() + kSaveMarkerOffset));
}

TEST_F(PakStateTest, OtherNotesPersistAtOnceWhileTheSaveNoteIsStaged) {
    std::lock_guard lock(controller_pak_mutex());
    testing::internal::CaptureStderr();
    int32_t save = -1;
    int32_t other = -1;
    PakNoteId other_id{0x4142, 0x11223344, {7}, {0}};
    ASSERT_EQ(run_pak_allocate(game_save_note_id(), kGameSaveNoteBytes, save), kPakDone);
    ASSERT_EQ(run_pak_allocate(other_id, 256, other), kPakDone);
    ASSERT_EQ(run_pak_write(save, kSaveMarkerOffset, marker_block(kSaveInProgressMarker)), kPakDone);
    ASSERT_EQ(run_pak_write(other, 0, std::vector<uint8_t>(32, 9)), kPakDone);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("{\"event\":\"pak_saved\",\"operation\":\"write\",\"free_bytes\":27648}\n"), std::string::npos);
    const PakNoteSlots file = file_slots();
    ASSERT_TRUE(file[1]);
    EXPECT_EQ(file[1]->data[0], 9);
    ASSERT_TRUE(file[0]);
    EXPECT_FALSE(file[0]->written);
}

TEST_F(PakStateTest, AFailedSaveReturns4KeepsTheStateAndPrintsEachReasonOnce) {
    std::lock_guard lock(controller_pak_mutex());
    int32_t note = -1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(run_pak_allocate(PakNoteId{0x4142, 1, {1}, {0}}, 256, note), kPakDone);
    // A directory where the file's temporary would go makes every save fail.
    std::filesystem::remove(dir / "controller-pak.bin");
    std::filesystem::create_directory(dir / "controller-pak.bin");
    EXPECT_EQ(run_pak_write(note, 0, std::vector<uint8_t>(32, 1)), kPakFailure);
    EXPECT_EQ(run_pak_write(note, 0, std::vector<uint8_t>(32, 1)), kPakFailure);
    const std::string err = testing::internal::GetCapturedStderr();
    const size_t first = err.find("Controller Pak save: ");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("Controller Pak save: ", first + 1), std::string::npos) << err;
    std::array<uint8_t, 32> read{};
    EXPECT_EQ(read_pak_note(loaded_pak_state().working, note, 0, read), kPakNeverWritten);
}

// A valid legacy record: player "ALEX", level 0 with vehicle code 2 and
// time 1234, level 1 not played, level 3 with vehicle 13.
EepromImage legacy_record() {
    EepromImage eeprom{};
    const char name[] = "ALEX";
    std::copy(name, name + 4, eeprom.begin());
    eeprom[24 + 0] = 1;
    eeprom[146 + 0] = 2;
    eeprom[24 + 3] = 5;
    eeprom[146 + 3] = 13;
    eeprom[24 + 1] = 0;
    eeprom[146 + 1] = 99;  // not played: never looked at
    auto set_time = [&](int level, uint16_t time) {
        const size_t at = 256 + 4 * static_cast<size_t>(level);
        const uint16_t check = time ^ 0x55AA;
        eeprom[at] = static_cast<uint8_t>(time >> 8);
        eeprom[at + 1] = static_cast<uint8_t>(time);
        eeprom[at + 2] = static_cast<uint8_t>(check >> 8);
        eeprom[at + 3] = static_cast<uint8_t>(check);
    };
    set_time(0, 1234);
    set_time(3, 0x0102);
    std::span<uint8_t> player(eeprom.data(), 256);
    set_block_checksum(player);
    std::copy(kSaveCompletionMarker.begin(), kSaveCompletionMarker.end(), eeprom.begin() + 504);
    return eeprom;
}

TEST_F(PakStateTest, LegacyImportBuildsTheSaveNoteWithItsChecksums) {
    const EepromImage eeprom = legacy_record();
    PakNoteSlots slots;
    ASSERT_TRUE(import_legacy_progress(slots, eeprom));
    ASSERT_TRUE(slots[0]);
    const PakNote& note = *slots[0];
    EXPECT_TRUE(is_game_save_note(note));
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.begin() + 256, note.data.begin()));
    // The game checksum: byte j is the sum of the CRCs of blocks j and j + 4.
    // (Block 7 holds the checksum itself, so bytes 0 to 2 are checked here.)
    for (size_t j = 0; j < 3; ++j) {
        const uint8_t expected = static_cast<uint8_t>(pak_data_crc8(std::span(eeprom.data() + 32 * j, 32)) +
                                                      pak_data_crc8(std::span(eeprom.data() + 32 * (j + 4), 32)));
        EXPECT_EQ(note.data[252 + j], expected) << j;
    }
    // Level 0: time 1234 in slot 2, its block's checksum is the CRC of the block.
    std::array<uint8_t, 32> times{};
    times[4] = 1234 >> 8;
    times[5] = 1234 & 0xFF;
    EXPECT_EQ(pak_data_crc8(times), note.data[256 + 28]);
    EXPECT_TRUE(std::equal(times.begin(), times.begin() + 28, note.data.begin() + 256));
    // Level 3: vehicle 13 keeps slot 13.
    EXPECT_EQ(note.data[256 + 96 + 26], 0x01);
    EXPECT_EQ(note.data[256 + 96 + 27], 0x02);
    // Demolition blocks: level 0 at 2176, level 3 (the fourth of kind 1) at 2176 + 3 * 64.
    const std::array<uint8_t, 8> header = {0x12, 0x34, 0x56, 0x78, 0x87, 0x65, 0x43, 0x21};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), note.data.begin() + 2176));
    EXPECT_EQ(note.data[2176 + 64], 0);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), note.data.begin() + 2176 + 192));
    EXPECT_TRUE(std::equal(kSaveCompletionMarker.begin(), kSaveCompletionMarker.end(), note.data.begin() + 3552));
    EXPECT_TRUE(pak_save_is_complete(slots));
}

TEST_F(PakStateTest, LegacyImportRefusesDamagedRecordsWithTheirMessages) {
    struct Case {
        const char* what;
        void (*damage)(EepromImage&);
        const char* message;
    };
    const Case cases[] = {
        {"name without end", [](EepromImage& e) { std::fill(e.begin(), e.begin() + 16, 'A'); },
         "Legacy EEPROM player name is invalid; restore a valid save before importing"},
        {"checksum", [](EepromImage& e) { e[252] ^= 1; },
         "Legacy EEPROM game checksum is invalid; restore a valid save before importing"},
        {"marker", [](EepromImage& e) { e[511] ^= 1; },
         "Legacy EEPROM completion marker is invalid; restore a valid save before importing"},
        {"vehicle 6", [](EepromImage& e) { e[146] = 6; },
         "Legacy EEPROM completed-level vehicle is invalid; restore a valid save before importing"},
        {"best time", [](EepromImage& e) { e[259] ^= 1; },
         "Legacy EEPROM best-time checksum is invalid; restore a valid save before importing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EepromImage eeprom = legacy_record();
        c.damage(eeprom);
        if (std::string(c.what) == "vehicle 6" || std::string(c.what) == "name without end") {
            set_block_checksum(std::span(eeprom.data(), 256));
        }
        PakNoteSlots slots;
        try {
            import_legacy_progress(slots, eeprom);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_FALSE(slots[0]);
    }
    // Nothing to import: no player, the default player, a Pak in use; level 38 is never read.
    PakNoteSlots slots;
    EXPECT_FALSE(import_legacy_progress(slots, EepromImage{}));
    EepromImage fresh{};
    std::copy_n("NEW GAME", 8, fresh.begin());
    EXPECT_FALSE(import_legacy_progress(slots, fresh));
    EepromImage skipped = legacy_record();
    skipped[24 + 38] = 1;
    skipped[146 + 38] = 6;
    set_block_checksum(std::span(skipped.data(), 256));
    EXPECT_TRUE(import_legacy_progress(slots, skipped));
    EXPECT_FALSE(import_legacy_progress(slots, legacy_record()));
}

TEST_F(PakStateTest, TheStartUpLoadImportsLegacyProgressOnce) {
    test::TempDir data;
    save_eeprom_file(data / "eeprom.bin", legacy_record());
    testing::internal::CaptureStderr();
    load_controller_pak(data.path());
    load_controller_pak(data.path());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "{\"event\":\"legacy_progress_imported\",\"source\":\"eeprom\",\"slot\":0}\n");
    const PakNoteSlots file = make_controller_pak_file(data.path()).load();
    ASSERT_TRUE(file[0]);
    EXPECT_TRUE(is_game_save_note(*file[0]));
}

TEST_F(PakStateTest, AnUnusablePakEndsStartUpWithPakLoad) {
    test::TempDir data;
    test::write_test_file(data / "controller-pak.bin", std::string("junk"));
    EXPECT_EXIT(load_controller_pak(data.path()), testing::ExitedWithCode(71),
                "Controller Pak: Controller Pak and backup are invalid; restore a valid Pak save\n");
}

}  // namespace
}  // namespace qv
