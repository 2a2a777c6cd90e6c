// "--import-data": every failure leaves the destination untouched and no
// staging directory behind; success gives exactly the staged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/import/data_import.h"
#include "host/pak/game_save_note.h"
#include "host/pak/legacy_progress_import.h"
#include "host/persistence/eeprom_file.h"
#include "tests/support/error_of.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {
namespace fs = std::filesystem;

const std::string kSettings = "{\"schema\":1,\"scale\":2.0}";

TEST(DataImportTest, ImportsWhatExistsAndNothingElse) {
    test::TempDir root;
    fs::create_directories(root / "old");
    test::write_test_file(root / "old" / "settings.json", kSettings);
    ASSERT_NO_THROW(import_data_directory(root / "old", root / "new"));
    EXPECT_EQ(test::read_test_text(root / "new" / "settings.json"), kSettings);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "new"), fs::directory_iterator()), 1);
    EXPECT_EQ(root.entries(), (std::vector<std::string>{"new", "old"}));
    // An empty destination is replaced; the older layout's controls are found beside ".local".
    fs::create_directories(root / "home" / ".local");
    fs::create_directories(root / "home" / "config");
    fs::create_directories(root / "empty");
    test::write_test_file(root / "home" / "config" / "controls.json", std::string("{}"));
    test::write_test_file(root / "home" / ".local" / "settings.json", kSettings);
    EXPECT_NO_THROW(import_data_directory(root / "home" / ".local", root / "empty"));
    EXPECT_EQ(test::read_test_text(root / "empty" / "controls.json"), "{}");
    EXPECT_EQ(test::read_test_text(root / "empty" / "settings.json"), kSettings);
}

TEST(DataImportTest, EveryFailureLeavesTheDestinationAsItWasAndNoStaging) {
    struct Case {
        const char* what;
        void (*prepare)(const test::TempDir&);
        const char* source;
        const char* destination;
        const char* message;
    };
    const Case cases[] = {
        {"missing source", [](const test::TempDir&) {}, "absent", "new",
         "Import source must be an existing data directory"},
        {"source is a file", [](const test::TempDir& r) { test::write_test_file(r / "file", std::string("x")); },
         "file", "new", "Import source must be an existing data directory"},
        {"destination in use",
         [](const test::TempDir& r) {
             fs::create_directories(r / "old");
             test::write_test_file(r / "old" / "settings.json", kSettings);
             fs::create_directories(r / "new");
             test::write_test_file(r / "new" / "eeprom.bin", std::string("keep"));
         },
         "old", "new", "Import destination must be new or empty; existing progress cannot be merged"},
        {"source inside the destination",
         [](const test::TempDir& r) {
             fs::create_directories(r / "new" / "old");
             test::write_test_file(r / "new" / "old" / "settings.json", kSettings);
         },
         "new/old", "new", "Import destination must be new or empty; existing progress cannot be merged"},
        {"source is the empty destination", [](const test::TempDir& r) { fs::create_directories(r / "new"); }, "new",
         "new", "Source contains no progress or preferences to import"},
        {"invalid settings",
         [](const test::TempDir& r) {
             fs::create_directories(r / "old");
             test::write_test_file(r / "old" / "settings.json", std::string("{nope"));
         },
         "old", "new", "Settings and backup are invalid; restore a valid settings.json"},
        {"invalid Pak",
         [](const test::TempDir& r) {
             fs::create_directories(r / "old");
             test::write_test_file(r / "old" / "controller-pak.bin", std::string("QVPKbad"));
         },
         "old", "new", "Controller Pak and backup are invalid; restore a valid Pak save"},
        {"oversized controls",
         [](const test::TempDir& r) {
             fs::create_directories(r / "old");
             test::write_test_file(r / "old" / "controls.json", std::string(70000, ' '));
         },
         "old", "new", "Import file exceeds 64 KiB limit"},
        {"a directory in place of a file",
         [](const test::TempDir& r) { fs::create_directories(r / "old" / "eeprom.bin"); }, "old", "new",
         "Import input must be a regular file"},
        {"a symbolic link",
         [](const test::TempDir& r) {
             fs::create_directories(r / "old");
             test::write_test_file(r / "elsewhere", kSettings);
             fs::create_symlink(r / "elsewhere", r / "old" / "settings.json");
         },
         "old", "new", "Symlinked import files are not supported"},
        {"nothing to import", [](const test::TempDir& r) { fs::create_directories(r / "old"); }, "old", "new",
         "Source contains no progress or preferences to import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir root;
        c.prepare(root);
        const std::vector<std::string> before = root.entries();
        const bool destination_existed = fs::exists(root / c.destination);
        EXPECT_EQ(test::error_of([&] { import_data_directory(root / c.source, root / c.destination); }), c.message);
        EXPECT_EQ(root.entries(), before);  // no staging directory beside it, nothing new
        EXPECT_EQ(fs::exists(root / c.destination), destination_existed);
    }
}

TEST(DataImportRunTest, TheProgramImportsAndGoesOnToStartUp) {
    test::TempDir root;
    fs::create_directories(root / "old");
    test::write_test_file(root / "old" / "settings.json", kSettings);
    // An older version's progress, only in the EEPROM: a player and the completion marker.
    EepromImage eeprom{};
    std::copy_n("PLAYER", 6, eeprom.begin());
    set_block_checksum(std::span(eeprom.data(), 256));
    std::copy(kSaveCompletionMarker.begin(), kSaveCompletionMarker.end(), eeprom.begin() + 504);
    save_eeprom_file(root / "old" / "eeprom.bin", eeprom);
    test::write_test_file(root / "game.z64", test::make_synthetic_rom());
    const test::ProgramResult result =
        test::run_program(test::fixture_program_path(),
                          {"--import-data", (root / "old").string(), "--data-dir", (root / "new").string(), "--rom",
                           (root / "game.z64").string(), "--seconds", "0.01"},
                          {{"XDG_DATA_HOME", (root / "user").string()}}, {"QUARVAK_DATA_DIR"});
    EXPECT_NE(result.err.find("\"scale\":2.00"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\"event\":\"rom_loaded\""), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(R"({"event":"legacy_progress_imported","source":"eeprom","slot":0})"), std::string::npos)
        << result.err;
    // Past the save images, through the renderer and the main loop to the time limit.
    EXPECT_NE(result.err.find("{\"event\":\"probe_end\""), std::string::npos) << result.err;
    EXPECT_EQ(result.exit_code, 72);
    EXPECT_EQ(test::read_test_text(root / "new" / "settings.json"), kSettings);
    EXPECT_TRUE(fs::exists(root / "new" / "controller-pak.bin"));
}

}  // namespace
}  // namespace qv
