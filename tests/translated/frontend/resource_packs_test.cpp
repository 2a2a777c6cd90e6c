#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kHeap = 0x80100000;

// The faked ROM loader writes a pack header at the destination of a
// two-stream load and the chosen inflated lengths back, one per call.
class ResourcePacksTest : public qv::test::GuestTest {
protected:
    ResourcePacksTest() {
        gHeapTop.set(rdram(), kHeap);
        calls.on({{"func_802A0700"}, {"func_802A08B4", 2}});
        calls.on("func_8028B4C4", 6).effect([this](uint8_t* ram, GuestCpuContext* c) {
            const uint32_t length = c->u32(reg::a2);
            stored.push_back(qv::read_u32(ram, length));
            if (qv::read_u32(ram, c->u32(reg::sp) + 16) != 0) {
                const uint32_t pack = c->u32(reg::a1);
                qv::write_u32(ram, pack + 0x14, 0x40);
                qv::write_u32(ram, pack + 0x1C, 0x100);
                qv::write_u32(ram, pack + 0x20, 0x180);
            }
            qv::write_u32(ram, length, inflated.at(stored.size() - 1));
        });
    }

    CallRecorder calls;
    std::vector<uint32_t> inflated = {0x2000, 0x800, 0x200};
    std::vector<uint32_t> stored;
};

TEST_F(ResourcePacksTest, EachPackFromItsRomRange) {
    struct Case {
        uint32_t pack, rom, stored;
    };
    for (const Case& c : {Case{0, 0x6E8980, 0x1ED0}, Case{1, 0x6EA850, 0x340}, Case{2, 0x6EAB90, 0x1930}}) {
        SCOPED_TRACE(c.pack);
        gHeapTop.set(rdram(), kHeap);
        stored.clear();
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801F4E70, 0x100u | c.pack);  // the low byte counts
        EXPECT_TRUE(same_calls(calls.lines(), {"func_802A0700()",
                                               call_line("func_8028B4C4", {c.rom, kHeap, 0x802182C0, 12, 10, 1}),
                                               call_line("func_802A08B4", {kHeap + 0x100, kHeap + 0x180})}));
        EXPECT_EQ(stored, std::vector<uint32_t>{c.stored});
        EXPECT_EQ(gPackRomAddress.get(rdram()), c.rom);
        EXPECT_EQ(gPackLength.get(rdram()), 0x2000u);
        EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x2000);
        EXPECT_EQ(gPackDisplayList.get(rdram()), kHeap + 0x100);
        EXPECT_EQ(gPackTable.get(rdram()), kHeap + 0x40);
    }
}

TEST_F(ResourcePacksTest, IntroSetUpGrowsTheHeapByPackThenBothBlocks) {
    for (uint32_t pack : {1u, 2u}) {
        SCOPED_TRACE(pack);
        gHeapTop.set(rdram(), kHeap);
        stored.clear();
        calls.clear();
        gIntroZoom.set(rdram(), 9.0f);
        qv::call_guest(rdram(), ctx(), func_801EF380, pack);
        const uint32_t length_word = kStackTop - 0x20 + 0x18;
        const uint32_t rom = pack == 1 ? 0x6EA850 : 0x6EAB90;
        EXPECT_TRUE(same_calls(calls.lines(), {"func_802A0700()",
                                               call_line("func_8028B4C4", {rom, kHeap, 0x802182C0, 12, 10, 1}),
                                               call_line("func_802A08B4", {kHeap + 0x100, kHeap + 0x180}),
                                               call_line("func_8028B4C4", {0x48F5A0, kHeap + 0x2000, length_word, 12, 0, 1}),
                                               call_line("func_8028B4C4", {0x48F970, kHeap + 0x2800, length_word, 12, 0, 1})}));
        EXPECT_EQ(stored, (std::vector<uint32_t>{pack == 1 ? 0x340u : 0x1930u, 0x3D0, 0x100}));
        EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x2000 + 0x800 + 0x200);
        EXPECT_EQ(gIntroLogoImage.get(rdram()), kHeap + 0x2000);
        EXPECT_EQ(gIntroMarkImage.get(rdram()), kHeap + 0x2800);
        EXPECT_EQ(gIntroSpin.get(rdram()), pack == 2 ? 90 : 0);
        EXPECT_EQ(gIntroPack.get(rdram()), pack);
        EXPECT_EQ(gIntroZoom.get(rdram()), 0.0f);
        EXPECT_EQ(gIntroSpinSpeed.get(rdram()), 3.0f);
    }
}

TEST_F(ResourcePacksTest, AwardSetUpLoadsPackZeroAndTakesTheSlotsAwardCount) {
    gSaveSlot.set(rdram(), 2);
    qv::write_u8(rdram(), SaveSlotRecord::at(2) + SaveSlotRecord::kRank, 17);
    gAwardMotion.set(rdram(), 2);
    gAwardTextState.set(rdram(), 3);
    gAwardSpin.set(rdram(), 40.0f);
    gAwardSize.set(rdram(), 2.0f);
    gAwardTitleAlpha.set(rdram(), 255);
    gAwardNameAlpha.set(rdram(), 64);
    qv::call_guest(rdram(), ctx(), func_801ED790);
    EXPECT_EQ(calls.lines().at(1), call_line("func_8028B4C4", {0x6E8980, kHeap, 0x802182C0, 12, 10, 1}));
    EXPECT_EQ(gAwardMotion.get(rdram()), 0u);
    EXPECT_EQ(gAwardTextState.get(rdram()), 0u);
    EXPECT_EQ(gAwardSpin.get(rdram()), 0.0f);
    EXPECT_EQ(gAwardSize.get(rdram()), 0.0f);
    EXPECT_EQ(gAwardTitleAlpha.get(rdram()), 0);
    EXPECT_EQ(gAwardNameAlpha.get(rdram()), 0);
    EXPECT_EQ(gAwardIndex.get(rdram()), 17u);
}

TEST_F(ResourcePacksTest, AnUnknownPackNumberEndsTheProgram) {
    ctx()->set_u32(reg::a0, 3);
    EXPECT_EXIT(func_801F4E70(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("resource_pack_number", 3));
}

// The heap helper refuses a pack that would reach the front-end segment.
TEST_F(ResourcePacksTest, APackPastTheFrontEndSegmentEndsTheProgram) {
    gHeapTop.set(rdram(), 0x801E6000);
    ctx()->set_u32(reg::a0, 1);
    EXPECT_EXIT(func_801F4E70(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("heap_bounds", 0x801E8000));
}

}  // namespace
