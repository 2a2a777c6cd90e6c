#include "host/bridges/eeprom_bridges.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/entry/program_state.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using test::fatal_line;

constexpr uint32_t kBuffer = 0x80100000;

EepromImage pattern() {
    EepromImage image;
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i ^ 0x5A);
    }
    return image;
}

std::vector<uint8_t> record_of(const EepromImage& image) {
    auto record = make_eeprom_record(image);
    return {record.begin(), record.end()};
}

class EepromBridgeTest : public test::GuestTest {
protected:
    EepromBridgeTest() { program_state().data_directory = dir.path(); }

    void start_with(const EepromImage& image) {
        test::write_test_file(dir / "eeprom.bin", record_of(image));
        load_eeprom_image();
    }

    void transfer(GuestFunction* bridge, uint32_t block, uint32_t buffer, uint32_t count = 8) {
        ctx()->set_u32(reg::a0, 0x80300000);
        ctx()->set_u32(reg::a1, block);
        ctx()->set_u32(reg::a2, buffer);
        ctx()->set_u32(reg::a3, count);
        ctx()->set_u32(reg::v0, 0xDEAD);
        bridge(rdram(), ctx());
    }

    test::TempDir dir;
};

TEST_F(EepromBridgeTest, ProbeReportsA4KbitEeprom) {
    osEepromProbe(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 1u);
}

TEST_F(EepromBridgeTest, ReadsCopyTheImageInGuestByteOrder) {
    EepromImage image = pattern();
    start_with(image);
    transfer(osEepromLongRead, 0, kBuffer, 512);
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
    EXPECT_EQ(guest_bytes(kBuffer, 512), std::vector<uint8_t>(image.begin(), image.end()));

    seed_bytes(kBuffer, std::vector<uint8_t>(16, 0xEE));
    transfer(osEepromRead, 63, kBuffer + 1);
    EXPECT_EQ(guest_bytes(kBuffer + 1, 8), std::vector<uint8_t>(image.end() - 8, image.end()));
    EXPECT_EQ(guest_bytes(kBuffer + 9, 1), std::vector<uint8_t>{0xEE});

    transfer(osEepromLongRead, 64, kBuffer, 0);
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
}

TEST_F(EepromBridgeTest, AWriteIsOnDiskWhenTheBridgeReturns) {
    EepromImage image = pattern();
    start_with(image);
    const std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8};
    seed_bytes(kBuffer, block);
    transfer(osEepromWrite, 2, kBuffer);
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
    EepromImage expected = image;
    std::copy(block.begin(), block.end(), expected.begin() + 16);
    EXPECT_EQ(eeprom_image_snapshot(), expected);
    EXPECT_EQ(test::read_test_file(dir / "eeprom.bin"), record_of(expected));
    EXPECT_EQ(test::read_test_file(dir / "eeprom.bin.bak"), record_of(image));

    seed_bytes(kBuffer, std::vector<uint8_t>(24, 0x77));
    transfer(osEepromLongWrite, 61, kBuffer, 24);
    std::fill(expected.end() - 24, expected.end(), 0x77);
    EXPECT_EQ(load_eeprom_file(dir / "eeprom.bin"), expected);

    // Block 64 with no bytes passes the check and rewrites the file unchanged.
    transfer(osEepromLongWrite, 64, kBuffer, 0);
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
    EXPECT_EQ(test::read_test_file(dir / "eeprom.bin"), record_of(expected));
    EXPECT_EQ(test::read_test_file(dir / "eeprom.bin.bak"), record_of(expected));
}

TEST_F(EepromBridgeTest, TransfersOutsideTheImageOrGuestMemoryAreFatal) {
    start_with(pattern());
    EXPECT_EXIT(transfer(osEepromLongRead, 63, kBuffer, 9), testing::ExitedWithCode(71),
                fatal_line("eeprom_bounds", 0x1F8));
    EXPECT_EXIT(transfer(osEepromRead, 65, kBuffer), testing::ExitedWithCode(71), fatal_line("eeprom_bounds", 0x208));
    // 0x20000000 * 8 wraps to 0 in 32 bits: the block itself is out of range.
    EXPECT_EXIT(transfer(osEepromWrite, 0x20000000, kBuffer), testing::ExitedWithCode(71),
                fatal_line("eeprom_bounds", 0xFFFFFFFF));
    EXPECT_EXIT(transfer(osEepromLongWrite, 0x10000001, kBuffer, 8), testing::ExitedWithCode(71),
                fatal_line("eeprom_bounds", 0x80000008));
    EXPECT_EXIT(transfer(osEepromLongRead, 0, 0x808FFFF8, 16), testing::ExitedWithCode(71),
                fatal_line("eeprom_bounds", 0x808FFFF8));
    EXPECT_EXIT(transfer(osEepromRead, 0, 0x00001000), testing::ExitedWithCode(71),
                fatal_line("eeprom_bounds", 0x00001000));
}

TEST_F(EepromBridgeTest, AnUnusableSaveEndsStartUp) {
    test::write_test_file(dir / "eeprom.bin", std::vector<uint8_t>(100, 1));
    EXPECT_EXIT(load_eeprom_image(), testing::ExitedWithCode(71),
                test::exact_line("Save: Progress and backup are invalid; restore a valid EEPROM save") + ".*" +
                    fatal_line("save_load", 0));
}

TEST_F(EepromBridgeTest, AFailedFileWriteIsFatalAfterTheImageChanged) {
    start_with(pattern());
    // The main file's place is taken by a folder: the save finds no usable pair.
    std::filesystem::remove(dir / "eeprom.bin");
    std::filesystem::create_directories(dir / "eeprom.bin" / "x");
    EXPECT_EXIT(transfer(osEepromWrite, 0, kBuffer), testing::ExitedWithCode(71),
                test::exact_line("Save: Progress and backup are invalid; restore a valid EEPROM save") + ".*" +
                    fatal_line("eeprom_write", 0));
}

}  // namespace
}  // namespace qv
