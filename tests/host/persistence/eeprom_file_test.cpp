#include "host/persistence/eeprom_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using test::read_test_file;
using test::write_test_file;

EepromImage pattern(uint8_t seed) {
    EepromImage image;
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(seed + i * 3);
    }
    return image;
}

std::vector<uint8_t> record_of(const EepromImage& image) {
    auto record = make_eeprom_record(image);
    return {record.begin(), record.end()};
}

TEST(EepromRecord, IsMagicVersionCrcAndImageLittleEndian) {
    EepromImage zero{};
    std::vector<uint8_t> record = record_of(zero);
    ASSERT_EQ(record.size(), 524u);
    // CRC-32 of 512 zero bytes.
    const std::vector<uint8_t> header = {'Q', 'V', 'E', 'P', 1, 0, 0, 0, 0x78, 0x75, 0xAA, 0xB2};
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 12), header);
    EXPECT_EQ(eeprom_crc32(zero), 0xB2AA7578u);
}

TEST(EepromRecord, ParsesTheRawAndRecordFormsOnly) {
    EepromImage image = pattern(1);
    std::vector<uint8_t> raw(image.begin(), image.end());
    EXPECT_EQ(parse_eeprom_bytes(raw), image);
    EXPECT_EQ(parse_eeprom_bytes(record_of(image)), image);

    std::vector<uint8_t> raw_with_magic = raw;
    std::copy_n("QVEP", 4, raw_with_magic.begin());
    std::vector<uint8_t> changed = record_of(image);
    changed[300] ^= 1;
    std::vector<uint8_t> version2 = record_of(image);
    version2[4] = 2;
    std::vector<uint8_t> longer = record_of(image);
    longer.push_back(0);
    std::vector<uint8_t> shorter(raw.begin(), raw.end() - 1);
    for (const auto& bad : {raw_with_magic, changed, version2, longer, shorter, std::vector<uint8_t>{}}) {
        EXPECT_THROW(parse_eeprom_bytes(bad), std::runtime_error) << bad.size();
    }
}

class EepromFileTest : public ::testing::Test {
protected:
    std::filesystem::path main_path() const { return dir / "eeprom.bin"; }
    std::filesystem::path bak_path() const { return dir / "eeprom.bin.bak"; }
    test::TempDir dir;
};

TEST_F(EepromFileTest, ARawFileBecomesARecordAndItsRecordTheBackup) {
    EXPECT_EQ(load_eeprom_file(main_path()), EepromImage{});
    EepromImage old_image = pattern(7);
    write_test_file(main_path(), std::vector<uint8_t>(old_image.begin(), old_image.end()));
    EXPECT_EQ(load_eeprom_file(main_path()), old_image);

    EepromImage new_image = pattern(9);
    save_eeprom_file(main_path(), new_image);
    EXPECT_EQ(read_test_file(main_path()), record_of(new_image));
    EXPECT_EQ(read_test_file(bak_path()), record_of(old_image));
}

TEST_F(EepromFileTest, ADamagedMainFileFallsBackOrRefusesTheSave) {
    EepromImage good = pattern(3);
    std::vector<uint8_t> damaged = record_of(good);
    damaged[100] ^= 0x40;
    write_test_file(main_path(), damaged);
    write_test_file(bak_path(), record_of(good));
    EXPECT_EQ(load_eeprom_file(main_path()), good);
    EepromImage out{};
    EXPECT_FALSE(try_read_eeprom_file(main_path(), out));
    EXPECT_TRUE(try_read_eeprom_file(bak_path(), out));
    EXPECT_EQ(out, good);

    std::filesystem::remove(bak_path());
    try {
        load_eeprom_file(main_path());
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Progress and backup are invalid; restore a valid EEPROM save");
    }
    EXPECT_THROW(save_eeprom_file(main_path(), pattern(4)), std::runtime_error);
    EXPECT_EQ(read_test_file(main_path()), damaged);
    EXPECT_FALSE(std::filesystem::exists(bak_path()));
}

TEST_F(EepromFileTest, OnlyABackupIsLoadedAndWrittenAgainBesideANewMainFile) {
    EepromImage kept = pattern(5);
    write_test_file(bak_path(), record_of(kept));
    EXPECT_EQ(load_eeprom_file(main_path()), kept);
    save_eeprom_file(main_path(), pattern(6));
    EXPECT_EQ(read_test_file(bak_path()), record_of(kept));
    EXPECT_EQ(load_eeprom_file(main_path()), pattern(6));
}

}  // namespace
}  // namespace qv
