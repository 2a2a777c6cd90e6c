// The real program, run end to end on synthetic cartridge images: the
// fixture-digest executable accepts the synthetic image of the tests.
#include <gtest/gtest.h>

#include "host/rom/rom_image.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace qv {
namespace {

using test::ByteOrder;

constexpr char kRomLoaded[] =
    "{\"event\":\"rom_loaded\",\"revision\":\"quarvak-us-rev1\",\"code_bytes\":831136,\"frontend_bytes\":171664}\n";

TEST(StartupRomRunTest, WithoutAnyRomTheProgramExplainsAndExits66) {
    test::TempDir data;
    test::ProgramResult result =
        test::run_program(test::program_path(), {"--no-rom-dialog"}, {{"QUARVAK_DATA_DIR", data.path()}});
    EXPECT_EQ(result.exit_code, 66);
    EXPECT_NE(result.err.find("\nROM: No ROM installed. Select your Quarvak USA Rev 1 ROM with --rom PATH\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(data.entries().empty());
}

TEST(StartupRomRunTest, TheFixtureProgramAcceptsEveryFormInstallsAndLaysOutGuestMemory) {
    const std::vector<uint8_t> rom = test::make_synthetic_rom();
    test::TempDir inputs;
    struct Form {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Form forms[] = {
        {"game.z64", rom},
        {"game.v64", test::in_byte_order(rom, ByteOrder::v64)},
        {"game.n64", test::in_byte_order(rom, ByteOrder::n64)},
        {"game.zip",
         test::make_zip({{"readme.txt", {'h', 'i'}}, {"Game.N64", test::in_byte_order(rom, ByteOrder::n64), true}})},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        test::TempDir data;
        test::write_test_file(inputs / form.name, form.bytes);
        test::ProgramResult result =
            test::run_program(test::fixture_program_path(),
                              {"--rom", (inputs / form.name).string(), "--save-settings", "--seconds", "0.01"},
                              {{"QUARVAK_DATA_DIR", data.path()}, {"XDG_DATA_HOME", (data / "user").string()}});
        // Start-up goes on through guest memory and the save images to the end.
        EXPECT_NE(result.err.find(kRomLoaded), std::string::npos) << result.err;
        EXPECT_EQ(result.exit_code, 72) << result.err;
        EXPECT_EQ(test::read_test_file(data / "cache" / "rom.z64"), rom);
        EXPECT_TRUE(std::filesystem::exists(data / "settings.json"));
        EXPECT_EQ(result.err.find("load_bounds"), std::string::npos);
    }
}

TEST(StartupRomRunTest, TheProgramRefusesAnImageWhoseDigestIsNotItsOwn) {
    test::TempDir data;
    test::write_test_file(data / "game.z64", test::make_synthetic_rom());
    test::ProgramResult result = test::run_program(test::program_path(), {"--rom", (data / "game.z64").string()},
                                                   {{"QUARVAK_DATA_DIR", data.path()}});
    EXPECT_EQ(result.exit_code, 66);
    EXPECT_NE(result.err.find("\nROM: Unmodified Quarvak USA Rev 1 ROM required\n"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(data / "cache"));
}

}  // namespace
}  // namespace qv
