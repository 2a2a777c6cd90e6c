// The Controller Pak library's checksums and the file-system checker's two
// routines that look for pages referred to twice.
#include <array>

#include "core/checksums/pak_data_crc.h"
#include "core/guest/guest_toolkit.h"

QV_GUEST_DECLARE(0x8020622C, __osPfsRWInode);

namespace {

// OSPfs fields the checker reads.
constexpr uint32_t kPfsFirstDataPage = 0x60;  // word
constexpr uint32_t kPfsBankCount = 0x64;      // byte

// InodeCache: an inode page, the bank it holds and the bank distribution map.
constexpr uint32_t kCachePage = 0x000;
constexpr uint32_t kCacheBank = 0x100;
constexpr uint32_t kCacheMap = 0x101;
constexpr uint32_t kInodeEntries = 128;

constexpr uint32_t page_of(uint32_t reference) { return reference & 0xFF; }
constexpr uint32_t bank_of(uint32_t reference) { return (reference >> 8) & 0xFF; }
// The map entry that says which banks refer to a page.
constexpr uint32_t map_entry(uint32_t reference) { return (page_of(reference) >> 2) + (bank_of(reference) & 7) * 32; }

// Reads one bank's inode page into `buffer`; the result is __osPfsRWInode's.
int32_t read_inode_page(uint8_t* rdram, GuestCpuContext* ctx, uint32_t pfs, uint32_t buffer, uint32_t bank) {
    qv::call_guest(rdram, ctx, __osPfsRWInode, pfs, buffer, 0u, bank);
    return qv::result_s32(ctx);
}

}  // namespace

// CRC-5 (x^5 + x^4 + x^2 + 1) over an 11-bit block address and five zero bits.
QV_GUEST_FUNCTION(0x802056E0, __osContAddressCrc) {
    uint32_t address = ctx->u32(qv::reg::a0) & 0xFFFF;
    uint32_t crc = 0;
    for (int step = 0; step < 16; ++step) {
        uint32_t feedback = (crc & 0x10) ? 0x15u : 0u;
        crc = (crc << 1) & 0xFF;
        if (address & 0x400) crc |= 1;
        address = (address << 1) & 0xFFFF;
        crc ^= feedback;
    }
    qv::return_u32(ctx, crc & 0x1F);
}

// CRC-8 of one 32-byte block.
QV_GUEST_FUNCTION(0x80205790, __osContDataCrc) {
    std::array<uint8_t, 32> block;
    qv::copy_from_guest(rdram, ctx->u32(qv::reg::a0), block);
    qv::return_u32(ctx, qv::pak_data_crc8(block));
}

// Builds the bank distribution map: for every page reference that an inode
// page holds for another bank, the referring bank's bit in the page's entry.
QV_GUEST_FUNCTION(0x80202FB4, corrupted_init) {
    const uint32_t pfs = ctx->u32(qv::reg::a0);
    const uint32_t cache = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, 0x128);
    const uint32_t inode_page = frame.at(0x20);

    qv::fill_guest(rdram, cache + kCacheMap, 0, 256);
    qv::write_u8(rdram, cache + kCacheBank, 0xFF);

    const uint32_t first_data_page = qv::read_u32(rdram, pfs + kPfsFirstDataPage);
    for (uint32_t bank = 0; bank < qv::read_u8(rdram, pfs + kPfsBankCount); ++bank) {
        uint32_t first_entry = bank > 0 ? 1 : first_data_page;
        int32_t result = read_inode_page(rdram, ctx, pfs, inode_page, bank);
        if (result != 0 && result != 3) {
            qv::return_s32(ctx, result);
            return;
        }
        for (uint32_t entry = first_entry; entry < kInodeEntries; ++entry) {
            uint32_t reference = qv::read_u16(rdram, inode_page + 2 * entry);
            if (reference >= first_data_page && bank_of(reference) != bank) {
                uint32_t map = cache + kCacheMap + map_entry(reference);
                qv::write_u8(rdram, map, static_cast<uint8_t>(qv::read_u8(rdram, map) | (1u << (bank & 7))));
            }
        }
    }
    qv::return_s32(ctx, 0);
}

// Counts (up to 2) the inode entries of the banks that may refer to a page.
QV_GUEST_FUNCTION(0x80203168, corrupted) {
    const uint32_t pfs = ctx->u32(qv::reg::a0);
    const uint32_t reference = ctx->u32(qv::reg::a1) >> 16;
    const uint32_t cache = ctx->u32(qv::reg::a2);
    qv::GuestStackFrame frame(rdram, ctx, 0x28);

    const uint32_t map = qv::read_u8(rdram, cache + kCacheMap + map_entry(reference));
    const uint32_t first_data_page = qv::read_u32(rdram, pfs + kPfsFirstDataPage);
    int32_t matches = 0;
    for (uint32_t bank = 0; bank < qv::read_u8(rdram, pfs + kPfsBankCount); ++bank) {
        if (bank != bank_of(reference) && (map & (1u << (bank & 7))) == 0) continue;
        if (qv::read_u8(rdram, cache + kCacheBank) != bank) {
            int32_t result = read_inode_page(rdram, ctx, pfs, cache + kCachePage, bank);
            if (result != 0 && result != 3) {
                qv::return_s32(ctx, result);
                return;
            }
            qv::write_u8(rdram, cache + kCacheBank, static_cast<uint8_t>(bank));
        }
        for (uint32_t entry = bank > 0 ? 1 : first_data_page; matches < 2 && entry < kInodeEntries; ++entry) {
            if (qv::read_u16(rdram, cache + kCachePage + 2 * entry) == reference) ++matches;
        }
        if (matches == 2) {
            qv::return_s32(ctx, 2);
            return;
        }
    }
    qv::return_s32(ctx, matches);
}
