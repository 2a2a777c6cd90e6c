#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>

#include "host/rom/rom_chooser.h"
#include "host/rom/rom_file.h"
#include "host/rom/rom_resolution.h"
#include "tests/support/error_of.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace qv {
namespace {

ino_t inode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

using test::error_of;

class RomResolutionTest : public ::testing::Test {
protected:
    test::TempDir data;
    test::TempDir elsewhere;
    std::vector<uint8_t> rom = test::make_synthetic_rom();
    std::filesystem::path installed = data / "cache" / "rom.z64";
};

TEST_F(RomResolutionTest, AnExplicitRomIsInstalledNormalisedOnceAndNotRewrittenWhenEqual) {
    test::write_test_file(elsewhere / "game.v64", test::in_byte_order(rom, test::ByteOrder::v64));
    RomImage image = resolve_rom(data.path(), elsewhere / "game.v64");
    EXPECT_EQ(std::vector<uint8_t>(image.rom.begin(), image.rom.end()), rom);
    EXPECT_EQ(test::read_test_file(installed), rom);
    ino_t first = inode_of(installed);

    resolve_rom(data.path(), elsewhere / "game.v64");
    resolve_rom(data.path(), installed);  // the installed file itself
    resolve_rom(data.path(), {});
    EXPECT_EQ(inode_of(installed), first);

    // A ZIP of the same image changes nothing either.
    test::write_test_file(elsewhere / "game.zip", test::make_zip({{"game.z64", rom}}));
    resolve_rom(data.path(), elsewhere / "game.zip");
    EXPECT_EQ(inode_of(installed), first);
}

// What an installed copy found beside an explicit ROM leads to: rewritten
// unless it reads as the image.
TEST_F(RomResolutionTest, AnInstalledCopyIsRewrittenOnlyWhenItDoesNotReadAsTheImage) {
    test::write_test_file(elsewhere / "game.z64", rom);
    std::vector<uint8_t> last_byte_changed = rom;
    last_byte_changed.back() ^= 1;
    std::vector<uint8_t> one_byte_longer = rom;
    one_byte_longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> installed;
        bool rewritten;
    };
    const Case cases[] = {
        {"the image in v64 order", test::in_byte_order(rom, test::ByteOrder::v64), false},
        {"the image zipped", test::make_zip({{"game.z64", rom}}), false},
        {"the last byte changed", last_byte_changed, true},
        {"one byte longer", one_byte_longer, true},
    };
    std::filesystem::create_directories(installed.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_test_file(installed, c.installed);
        const ino_t before = inode_of(installed);
        resolve_rom(data.path(), elsewhere / "game.z64");
        EXPECT_EQ(inode_of(installed) != before, c.rewritten);
        EXPECT_EQ(test::read_test_file(installed), c.rewritten ? rom : c.installed);
    }
}

TEST_F(RomResolutionTest, TheLegacyRomIsCopiedAndKept) {
    test::write_test_file(data / "rom.z64", test::in_byte_order(rom, test::ByteOrder::n64));
    resolve_rom(data.path(), {});
    EXPECT_EQ(test::read_test_file(installed), rom);
    EXPECT_TRUE(std::filesystem::exists(data / "rom.z64"));
}

TEST_F(RomResolutionTest, ADamagedInstalledRomIsReportedNotReplacedUnlessARomIsGiven) {
    std::vector<uint8_t> damaged = rom;
    damaged[0x400000] ^= 0xFF;
    std::filesystem::create_directories(installed.parent_path());
    test::write_test_file(installed, damaged);
    test::write_test_file(data / "rom.z64", rom);  // not consulted
    EXPECT_EQ(error_of([&] { resolve_rom(data.path(), {}); }), "Unmodified Quarvak USA Rev 1 ROM required");
    EXPECT_EQ(test::read_test_file(installed), damaged);

    test::write_test_file(elsewhere / "good.z64", rom);
    resolve_rom(data.path(), elsewhere / "good.z64");
    EXPECT_EQ(test::read_test_file(installed), rom);
}

TEST_F(RomResolutionTest, MissingRoms) {
    EXPECT_EQ(error_of([&] { resolve_rom(data.path(), {}); }), kNoRomInstalled);
    EXPECT_EQ(error_of([&] { resolve_rom(data.path(), elsewhere / "nope.z64"); }), kNoRomInstalled);
    EXPECT_FALSE(std::filesystem::exists(installed));
}

TEST(RomChooserTest, TheInstalledRomFirstThenFilesUntilOneLoadsOrTheUserGivesUp) {
    struct Script {
        std::vector<std::string> log;
        std::deque<std::optional<std::filesystem::path>> picks;
        std::deque<bool> answers;
    };
    auto callbacks_for = [](Script& s) {
        RomChooserCallbacks c;
        c.load = [&s](const std::filesystem::path& path) -> RomImage {
            s.log.push_back("load " + path.string());
            if (path != "good.zip") throw std::runtime_error("bad " + path.string());
            return RomImage{{1}, {}, {}};
        };
        c.choose = [&s]() {
            s.log.push_back("choose");
            auto pick = s.picks.front();
            s.picks.pop_front();
            return pick;
        };
        c.report_error = [&s](const std::string& message) {
            s.log.push_back("report " + message);
            bool answer = s.answers.front();
            s.answers.pop_front();
            return answer;
        };
        return c;
    };

    Script again{{}, {"wrong.bin", "good.zip"}, {true, true}};
    std::optional<RomImage> loaded = run_rom_chooser(true, callbacks_for(again));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(again.log, (std::vector<std::string>{"load ", "report bad ", "choose", "load wrong.bin",
                                                   "report bad wrong.bin", "choose", "load good.zip"}));

    Script cancel{{}, {std::nullopt}, {}};
    EXPECT_FALSE(run_rom_chooser(false, callbacks_for(cancel)));
    EXPECT_EQ(cancel.log, (std::vector<std::string>{"choose"}));

    Script quit{{}, {}, {false}};
    EXPECT_FALSE(run_rom_chooser(true, callbacks_for(quit)));
    EXPECT_EQ(quit.log, (std::vector<std::string>{"load ", "report bad "}));
}

TEST(RomChooserTest, ErrorDialogText) {
    EXPECT_EQ(rom_import_error_text("ROM must be exactly 8 MiB"),
              "Ostrivel could not import this ROM.\n\nROM must be exactly 8 MiB\n\nChoose an unmodified Quarvak USA "
              "Rev 1 ROM (z64, v64, n64 or ZIP).");
}

}  // namespace
}  // namespace qv
