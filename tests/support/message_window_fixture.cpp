#include "tests/support/message_window_fixture.h"

#include <vector>

#include "tests/support/rom_item_store.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_message.h"
#include "tests/support/synthetic_rom.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"

namespace qv::test {
namespace {

constexpr uint32_t kCodeSegment = 0x802447C0;
constexpr uint32_t kHeap = 0x80400000;

}  // namespace

MessageWindowTest::MessageWindowTest() {
    seed_bytes(kCodeSegment, synthetic_code_segment());
    RomItemStore::install(synthetic_image());
    calls.on({{"func_80260650", 3}, {"func_8026205C", 1}});
    calls.on("func_8026A828", 2).returns(1);
    gHeapTop.set(rdram(), kHeap);
    call_guest(rdram(), ctx(), func_802A0700);
    call_guest(rdram(), ctx(), func_802775C0);
    gGameState.set(rdram(), state_lo(0x4));
    gLevelKind.set(rdram(), kSyntheticLevelKind);
}

uint32_t MessageWindowTest::draw_frame(uint32_t parity) {
    gPendingLoads.set(rdram(), 0);
    gPendingRawLoads.set(rdram(), 0);
    call_guest(rdram(), ctx(), func_802A5720);
    write_u32(rdram(), kCursorWord, kList);
    call_guest(rdram(), ctx(), func_80278324, kCursorWord, 0u, parity);
    for (int32_t i = 0; i < gPendingLoads.get(rdram()); ++i) {
        call_guest(rdram(), ctx(), osRecvMesg, GameQueues::kRomStream, 0u, 1u);
    }
    for (int32_t i = 0; i < gPendingLoads.get(rdram()) - gPendingRawLoads.get(rdram()); ++i) {
        call_guest(rdram(), ctx(), func_802A57AC);
    }
    return read_u32(rdram(), kCursorWord);
}

uint32_t MessageWindowTest::buffer(uint32_t parity) { return read_u32(rdram(), gMessageImageBuffers.at(parity)); }

int MessageWindowTest::picture_shown(uint32_t parity) {
    const std::vector<uint8_t> texels = guest_bytes(buffer(parity), 2 * kSyntheticMessageSide * kSyntheticMessageSide);
    for (uint32_t picture = 0; picture < kSyntheticMessagePictures; ++picture) {
        if (texels == synthetic_message_picture(picture)) return static_cast<int>(picture);
    }
    return -1;
}

}  // namespace qv::test
