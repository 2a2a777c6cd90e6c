#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/checksums/pak_data_crc.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class ControllerPakChecksumTest : public test::GuestTest {};

TEST_F(ControllerPakChecksumTest, AddressCrcEdgeValues) {
    struct Case {
        uint32_t address;
        uint32_t crc;
    };
    for (Case c : {Case{0, 0x00}, Case{1, 0x15}, Case{2, 0x1F}, Case{3, 0x0A}, Case{0x400, 0x01}, Case{0x7FF, 0x0D},
                   Case{0x801, 0x15}, Case{0xFFFF0001, 0x15}}) {
        SCOPED_TRACE(c.address);
        ctx()->set_u32(reg::a0, c.address);
        GuestCpuContext before = *ctx();
        __osContAddressCrc(rdram(), ctx());
        EXPECT_EQ(result_u32(ctx()), c.crc);
        // Only the result register changes.
        RegisterSet changed = changed_registers(before, *ctx());
        EXPECT_EQ(changed.gpr_mask() & ~RegisterSet::gprs({reg::v0}).gpr_mask(), 0u);
        EXPECT_EQ(changed.fpr_mask(), 0u);
    }
}

TEST_F(ControllerPakChecksumTest, DataCrcEdgeValuesOnGuestAndHost) {
    std::array<uint8_t, 32> counting;
    for (uint32_t i = 0; i < 32; ++i) counting[i] = static_cast<uint8_t>(i);
    std::array<uint8_t, 32> last_one{};
    last_one[31] = 1;
    struct Case {
        std::array<uint8_t, 32> bytes;
        uint8_t crc;
    };
    std::array<uint8_t, 32> ones;
    ones.fill(0xFF);
    for (const Case& c : {Case{{}, 0x00}, Case{ones, 0x0A}, Case{counting, 0x33}, Case{last_one, 0x85}}) {
        EXPECT_EQ(pak_data_crc8(c.bytes), c.crc);
        seed_bytes(0x80100001, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        call_guest(rdram(), ctx(), __osContDataCrc, 0x80100001u);
        EXPECT_EQ(result_u32(ctx()), c.crc);
    }
}

// A Pak handle with `banks` banks whose inode pages a fake __osPfsRWInode serves.
class PakCheckerTest : public test::GuestTest {
protected:
    static constexpr uint32_t kPfs = 0x80100000;
    static constexpr uint32_t kCache = 0x80101000;

    void set_pak(uint32_t first_data_page, uint8_t banks) {
        write_u32(rdram(), kPfs + 0x60, first_data_page);
        write_u8(rdram(), kPfs + 0x64, banks);
    }
    // Page references of each bank's inode page (128 entries, 3 = unused).
    std::vector<std::array<uint16_t, 128>> pages;
    std::vector<uint32_t> reads;
    GuestFake rw{"__osPfsRWInode", [this](uint8_t* r, GuestCpuContext* c) {
                     uint32_t bank = c->u32(reg::a3);
                     reads.push_back(bank);
                     EXPECT_EQ(c->u32(reg::a0), kPfs);
                     EXPECT_EQ(c->u32(reg::a2), 0u);
                     for (uint32_t i = 0; i < 128; ++i) write_u16(r, c->u32(reg::a1) + 2 * i, pages[bank][i]);
                     return_s32(c, bank == 7 ? 4 : 0);
                 }};
};

TEST_F(PakCheckerTest, MapsReferencesAcrossBanksAndCountsDuplicates) {
    set_pak(5, 2);
    pages.assign(2, {});
    for (auto& page : pages) page.fill(3);
    pages[0][6] = 0x0108;  // bank 0 refers to bank 1, page 8
    pages[0][7] = 0x0010;  // bank 0, own page: no map bit
    pages[1][0] = 0x0120;  // entry 0 of bank 1 is never looked at
    pages[1][2] = 0x0108;  // bank 1 refers to its own page 8 too
    call_guest(rdram(), ctx(), corrupted_init, kPfs, kCache);
    EXPECT_EQ(result_s32(ctx()), 0);
    EXPECT_EQ(read_u8(rdram(), kCache + 0x100), 0xFF);
    EXPECT_EQ(read_u8(rdram(), kCache + 0x101 + (8 >> 2) + 32), 0x01);  // bit of bank 0
    EXPECT_EQ(read_u8(rdram(), kCache + 0x101 + (0x20 >> 2) + 32), 0x00);
    EXPECT_EQ(reads, (std::vector<uint32_t>{0, 1}));

    // Page 0x0108 is referred to twice: once by bank 0, once by bank 1.
    reads.clear();
    call_guest(rdram(), ctx(), corrupted, kPfs, 0x01080000u, kCache);
    EXPECT_EQ(result_s32(ctx()), 2);
    EXPECT_EQ(reads, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(read_u8(rdram(), kCache + 0x100), 1);
    // Once only: the cached bank is not read again.
    reads.clear();
    call_guest(rdram(), ctx(), corrupted, kPfs, 0x00100000u, kCache);
    EXPECT_EQ(result_s32(ctx()), 1);
    EXPECT_EQ(reads, (std::vector<uint32_t>{0}));
}

TEST_F(PakCheckerTest, NoBanksReadNothingAndReadErrorsComeBack) {
    set_pak(5, 0);
    call_guest(rdram(), ctx(), corrupted_init, kPfs, kCache);
    EXPECT_EQ(result_s32(ctx()), 0);
    call_guest(rdram(), ctx(), corrupted, kPfs, 0x01080000u, kCache);
    EXPECT_EQ(result_s32(ctx()), 0);
    EXPECT_TRUE(reads.empty());

    set_pak(5, 8);
    pages.assign(8, {});
    call_guest(rdram(), ctx(), corrupted_init, kPfs, kCache);
    EXPECT_EQ(result_s32(ctx()), 4);  // bank 7's read fails
    EXPECT_EQ(reads.size(), 8u);
}

}  // namespace
}  // namespace qv
