#include "host/persistence/backed_up_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using test::read_test_text;
using test::TempDir;
using test::write_test_file;

// A small format for the rule: "v=" followed by a number, at most 8 bytes;
// the number "13" cannot be serialised.
FileFormat<int> number_format() {
    FileFormat<int> format;
    format.max_bytes = 8;
    format.parse = [](std::span<const uint8_t> bytes) {
        std::string text(bytes.begin(), bytes.end());
        if (text.rfind("v=", 0) != 0) {
            throw std::runtime_error("not a number file");
        }
        return std::stoi(text.substr(2));
    };
    format.serialize = [](const int& value) {
        if (value == 13) {
            throw std::runtime_error("unlucky");
        }
        std::string text = "v=" + std::to_string(value);
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    format.fresh = [] { return -1; };
    format.invalid_message = "Numbers and backup are invalid";
    return format;
}

class BackedUpFileTest : public ::testing::Test {
protected:
    std::filesystem::path main_path() const { return dir / "n.txt"; }
    std::filesystem::path bak_path() const { return dir / "n.txt.bak"; }
    int load() const { return load_backed_up_file(format, main_path()); }
    void save(int value) const { save_backed_up_file(format, main_path(), value); }

    TempDir dir;
    FileFormat<int> format = number_format();
};

TEST_F(BackedUpFileTest, LoadFallsBackFromMainToBackupToFreshToError) {
    struct Row {
        const char* main;    // nullptr: absent
        const char* backup;  // nullptr: absent
        int value;           // the load's result, or 0 for the error
    };
    const Row rows[] = {
        {nullptr, nullptr, -1},  {"v=1", "v=2", 1},    {"junk", "v=2", 2},  {nullptr, "v=2", 2},
        {"junk", nullptr, 0},    {nullptr, "junk", 0}, {"junk", "junk", 0}, {"v=123456", nullptr, 123456},
        {"v=1234567", "v=5", 5},  // nine bytes: over the cap
    };
    for (const Row& row : rows) {
        std::filesystem::remove(main_path());
        std::filesystem::remove(bak_path());
        if (row.main) write_test_file(main_path(), std::string(row.main));
        if (row.backup) write_test_file(bak_path(), std::string(row.backup));
        SCOPED_TRACE(std::string(row.main ? row.main : "-") + " / " + (row.backup ? row.backup : "-"));
        if (row.value == 0) {
            try {
                load();
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Numbers and backup are invalid");
            }
        } else {
            EXPECT_EQ(load(), row.value);
        }
    }
}

TEST_F(BackedUpFileTest, ADirectoryInPlaceOfTheFileIsUnusableButExists) {
    std::filesystem::create_directory(main_path());
    EXPECT_THROW(load(), std::runtime_error);
    write_test_file(bak_path(), std::string("v=9"));
    EXPECT_EQ(load(), 9);
}

TEST_F(BackedUpFileTest, SavesKeepWhatALoadReturnedAsTheBackup) {
    save(1);
    EXPECT_EQ(read_test_text(main_path()), "v=1");
    EXPECT_FALSE(std::filesystem::exists(bak_path())) << "the first save has nothing to keep";
    save(2);
    EXPECT_EQ(read_test_text(main_path()), "v=2");
    EXPECT_EQ(read_test_text(bak_path()), "v=1");

    // A damaged main file: the backup is what a load returns, so it is kept.
    write_test_file(main_path(), std::string("junk"));
    save(3);
    EXPECT_EQ(read_test_text(main_path()), "v=3");
    EXPECT_EQ(read_test_text(bak_path()), "v=1");

    // Only a backup: it is written again and a new main file appears.
    std::filesystem::remove(main_path());
    save(4);
    EXPECT_EQ(read_test_text(main_path()), "v=4");
    EXPECT_EQ(read_test_text(bak_path()), "v=1");
}

TEST_F(BackedUpFileTest, ADamagedPairOrAnUnwritableValueChangesNothing) {
    write_test_file(main_path(), std::string("junk"));
    write_test_file(bak_path(), std::string("bad"));
    EXPECT_THROW(save(5), std::runtime_error);
    EXPECT_EQ(read_test_text(main_path()), "junk");
    EXPECT_EQ(read_test_text(bak_path()), "bad");

    write_test_file(main_path(), std::string("v=7"));
    std::filesystem::remove(bak_path());
    EXPECT_THROW(save(13), std::runtime_error);
    EXPECT_EQ(read_test_text(main_path()), "v=7");
    EXPECT_FALSE(std::filesystem::exists(bak_path()));
}

TEST_F(BackedUpFileTest, SavingCreatesTheFolders) {
    std::filesystem::path deep = dir / "x" / "y" / "n.txt";
    save_backed_up_file(format, deep, 8);
    EXPECT_EQ(load_backed_up_file(format, deep), 8);
}

}  // namespace
}  // namespace qv
