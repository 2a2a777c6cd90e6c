#include "tests/support/loaded_level_block.h"

#include "core/guest/guest_toolkit.h"
#include "tests/support/inflate_tables.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sync_message_fakes.h"

namespace qv::test {

std::vector<uint8_t> loaded_level_block(uint8_t* rdram, GuestCpuContext* ctx, const std::vector<uint8_t>& image,
                                        uint32_t level, uint32_t destination) {
    RomItemStore::install(image);
    seed_inflate_tables(rdram);
    SyncMessageFakes dma;
    // The size word on the guest stack, where the level start keeps it.
    GuestStackFrame frame(rdram, ctx, 8);
    const uint32_t size_word = frame.at(0);
    call_guest(rdram, ctx, func_8025615C, level, destination, size_word);
    std::vector<uint8_t> block(read_u32(rdram, size_word));
    for (uint32_t i = 0; i < block.size(); ++i) block[i] = read_u8(rdram, destination + i);
    return block;
}

}  // namespace qv::test
