#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sync_message_fakes.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"

namespace {

using qv::RegisterSet;
using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using qv::test::SyncMessageFakes;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kHeap = 0x80100000;
constexpr uint32_t kBlock = 0x80200000;
constexpr uint32_t kModel = 0x80180000;
// The unpacker's fake: each member is 0x40 bytes of input and 0x123 bytes of output.
constexpr uint32_t kMemberIn = 0x40, kMemberOut = 0x123;

std::string dma_line(uint32_t rom, uint32_t destination, uint32_t length) {
    return call_line("osPiStartDma", {0x80370C58, 0, 0, rom, destination, length, 0x803150A0});
}
const std::string kReceive = "osRecvMesg(0x803150A0, 0, 1)";
std::string unpack_line(uint32_t source, uint32_t destination) {
    return call_line("func_802C4108", {source, destination, 0x8004B400});
}
// What the fakes of the display-list hooks note: their range.
std::string range_line(uint32_t s0, uint32_t s1) { return call_line("range", {s0, s1}); }

class LevelSectionsTest : public qv::test::GuestTest {
protected:
    LevelSectionsTest() {
        qv::test::RomItemStore::install(std::vector<uint8_t>(qv::test::RomItemStore::kImageSize, 0));
        gHeapTop.set(rdram(), kHeap);
        calls.on("func_802C4108", 3).effect([this](uint8_t* r, GuestCpuContext* c) {
            const uint32_t destination = c->u32(reg::a1);
            if (destination == gHeapTop.get(r)) {
                qv::write_u32(r, destination + 0x1C, 0x40);  // the section's display list
                qv::write_u32(r, destination + 0x20, 0x80);
            }
            c->set_u32(reg::a0, c->u32(reg::a0) + kMemberIn);
            c->set_u32(reg::a1, destination + kMemberOut);
        });
        for (const char* hook : {"func_8029DF78", "func_802A08E4"}) {
            calls.on(hook).effect([this](uint8_t*, GuestCpuContext* c) {
                calls.note(range_line(c->u32(reg::s0), c->u32(reg::s1)));
            });
        }
        // Find or load answers a physical address made from the index.
        calls.on("func_802A0CFC").effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::s0, 0x00100000 + c->u32(reg::t6)); });
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
        }
    }

    void run(GuestFunction* routine, RegisterSet allowed) {
        const GuestCpuContext before = *ctx();
        routine(rdram(), ctx());
        const RegisterSet changed = qv::changed_registers(before, *ctx());
        EXPECT_EQ(changed.gpr_mask() & ~allowed.gpr_mask(), 0u) << std::hex << changed.gpr_mask();
        EXPECT_EQ(changed.fpr_mask(), 0u);
    }
    // The calls of one section load from heap top `at`.
    static Lines section_load(uint32_t rom, uint32_t length, uint32_t at, bool transform_hook) {
        Lines lines = {dma_line(rom, 0x8021ED00, length), kReceive, unpack_line(0x8021ED00, at),
                       unpack_line(0x8021ED00 + kMemberIn, at + kMemberOut)};
        if (transform_hook) lines.insert(lines.end(), {"func_8029DF78()", range_line(at + 0x40, at + 0x80)});
        lines.insert(lines.end(), {"func_802A08E4()", range_line(at + 0x40, at + 0x80)});
        return lines;
    }

    CallRecorder calls;
    SyncMessageFakes dma{&calls};
};

const RegisterSet kSectionChanges =
    RegisterSet::gprs({reg::s2, reg::s4, reg::s5, reg::s7, reg::a0, reg::a1, reg::a2, reg::a3, reg::v0, reg::v1});

// After two members of 0x123 bytes the end is 2 mod 8: aligned to the next 8.
constexpr uint32_t kLoadedSize = (2 * kMemberOut + 7) & ~7u;

TEST_F(LevelSectionsTest, EachKeyLoadsItsRangeAndKeys11To18ShareOne) {
    struct Case {
        uint32_t key, rom, length;
    };
    const Case cases[] = {
        {0, 0x491E00, 0xBD0},    {1, 0x4929D0, 0x19C0},  {2, 0x494390, 0x2740},   {3, 0x490AC0, 0x1340},
        {4, 0x496AD0, 0x1020},   {5, 0x497AF0, 0xEF0},   {6, 0x49AD20, 0x910},    {7, 0x49B630, 0x6B0},
        {8, 0x49BCE0, 0x7A0},    {9, 0x49C480, 0x2460},  {10, 0x49E8E0, 0xEC0},   {11, 0x49F7A0, 0x7D0},
        {13, 0x49FF70, 0x7B0},   {14, 0x4A0720, 0x8E0},  {15, 0x4A1000, 0x690},   {16, 0x4A1690, 0x2A90},
        {17, 0x49F7A0, 0x7D0},   {18, 0x49F7A0, 0x7D0},  {150, 0x4903C0, 0x700},  {152, 0x48FE90, 0x530},
        {253, 0x4A4120, 0x1540}, {254, 0x4989E0, 0xCB0}, {255, 0x499690, 0x1690},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        calls.clear();
        const uint32_t at = gHeapTop.get(rdram());
        ctx()->set_u32(reg::t3, c.key);
        run(func_802A396C, kSectionChanges);
        EXPECT_EQ(ctx()->u32(reg::s2), at);
        EXPECT_EQ(gHeapTop.get(rdram()), at + kLoadedSize);
        EXPECT_TRUE(same_calls(calls.lines(), section_load(c.rom, c.length, at, true)));
    }
}

TEST_F(LevelSectionsTest, ARiderSectionIsLoadedAgainWithoutTheTransformHook) {
    ctx()->set_u32(reg::t3, 3);
    run(func_802A396C, kSectionChanges);
    calls.clear();
    run(func_802A32CC, kSectionChanges);
    EXPECT_EQ(ctx()->u32(reg::s2), kHeap + kLoadedSize);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 2 * kLoadedSize);
    EXPECT_TRUE(same_calls(calls.lines(), section_load(0x490AC0, 0x1340, kHeap + kLoadedSize, false)));
}

TEST_F(LevelSectionsTest, BuildingModelsComeFromTheirDirectory) {
    std::vector<uint8_t> rom(qv::test::RomItemStore::kImageSize, 0);
    qv::test::place_in_rom(rom, 0x6EC4C0 + 4 * 5, {0, 0, 0x10, 0x00, 0, 0, 0x12, 0x30});  // entries 5 and 6
    qv::test::RomItemStore::install(std::move(rom));
    run(func_802A2BB0, RegisterSet{});
    EXPECT_EQ(qv::read_u32(rdram(), 0x803BE6F0), kHeap);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x800);
    EXPECT_EQ(qv::read_u32(rdram(), kHeap + 4 * 6), 0x1230u);
    EXPECT_TRUE(same_calls(calls.lines(), {dma_line(0x6EC4C0, kHeap, 0x800), kReceive}));

    calls.clear();
    ctx()->set_u32(reg::t3, 5);
    run(func_802A2A98, RegisterSet::gprs({reg::s0, reg::s2, reg::s7, reg::a0, reg::a1, reg::a2, reg::a3, reg::v0, reg::v1}));
    const uint32_t model = kHeap + 0x800;
    EXPECT_EQ(ctx()->u32(reg::s0), model);
    EXPECT_EQ(gHeapTop.get(rdram()), model + kLoadedSize);
    EXPECT_TRUE(same_calls(calls.lines(), {dma_line(0x6EC4C0 + 0x1000, 0x8021ED00, 0x230), kReceive,
                                           unpack_line(0x8021ED00, model),
                                           unpack_line(0x8021ED00 + kMemberIn, model + kMemberOut)}));
}

TEST_F(LevelSectionsTest, TheLevelBlocksTexturesAndDisplayLists) {
    for (uint32_t field = 0x20; field < 0xC8; field += 4) qv::write_u32(rdram(), kBlock + field, 0x400);
    seed_words(kBlock + 0x78, {0x200});
    seed_words(kBlock + 0x84, {0x240});
    seed_words(kBlock + 0x90, {0x210, 0x218, 0x220, 0x228});
    // Before the first entry list (not relocated), then from it to the section's end.
    seed_words(kBlock + 0x208, {0x06000000, 0x10, 0x06000000, 0x20, 0xDE000000, 0x30, 0xFD100000, 0x40,
                                0x06010000, 0x50, 0xDF000000, 0, 0x07000000, 0x60});
    seed_words(kBlock + 0x240, {0x06000000, 0x70});
    ctx()->set_u32(reg::t0, kBlock);

    run(func_802A3008, RegisterSet{});
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802A08E4()", range_line(kBlock + 0x200, kBlock + 0x240)}));

    run(func_802A1C88, RegisterSet{});
    const uint32_t base = kBlock + 0x200 - 0x80000000;
    EXPECT_EQ(guest_words(kBlock + 0x208, 14),
              (std::vector<uint32_t>{0x06000000, 0x10, 0x06000000, 0x20 + base, 0xDE000000, 0x30, 0xFD100000, 0x40,
                                     0x06010000, 0x50 + base, 0xDF000000, 0, 0x07000000, 0x60}));
    EXPECT_EQ(guest_words(kBlock + 0x240, 2), (std::vector<uint32_t>{0x06000000, 0x70}));
    EXPECT_EQ(guest_words(0x803BE6E0, 4),
              (std::vector<uint32_t>{kBlock + 0x210, kBlock + 0x218, kBlock + 0x220, kBlock + 0x228}));
}

// Records with one frame or item are their header only: the level block's
// animations keep their word +0, a model's item table resolves it.
TEST_F(LevelSectionsTest, RecordWalksResolveTheirItems) {
    seed_words(kBlock + 0x2C, {0x300, 0x32C});
    seed_words(kBlock + 0x300, {0x11, 0x01000000, 0x12, /**/ 0x21, 0x03000000, 0x22, 7, 8, /**/ 0x31, 0x01000000, 0x32});
    ctx()->set_u32(reg::t0, kBlock);
    run(func_802A1C20, RegisterSet{});
    EXPECT_EQ(guest_words(kBlock + 0x300, 11),
              (std::vector<uint32_t>{0x11, 0x01000000, 0x12, 0x21, 0x03000000, 0x22, 0x00100007, 0x00100008, 0x31,
                                     0x01000000, 0x32}));

    seed_words(kModel + 0x28, {0x100, 0x134});
    seed_words(kModel + 0x100, {5, 0x01000000, 0xA, 0xB, /**/ 6, 0x02000000, 0xC, 0xD, 9, /**/ 7, 0x01000000, 0xE,
                                0xF});
    ctx()->set_u32(reg::t4, kModel);
    run(func_802A2608, RegisterSet{});
    EXPECT_EQ(guest_words(kModel + 0x100, 13),
              (std::vector<uint32_t>{0x00100005, 0x01000000, 0xA, 0xB, 0x00100006, 0x02000000, 0xC, 0xD, 0x00100009,
                                     0x00100007, 0x01000000, 0xE, 0xF}));
}

using LevelSectionsDeathTest = LevelSectionsTest;

TEST_F(LevelSectionsDeathTest, UnknownKeysTrapAndWalksStopAtTheirEnd) {
    ctx()->set_u32(reg::t3, 12);
    EXPECT_EXIT(func_802A396C(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("mips_syscall", 0x802A396C));
    ctx()->set_u32(reg::t3, 0);
    EXPECT_EXIT(func_802A32CC(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("mips_syscall", 0x802A32CC));

    // A second animation of three frames would reach past the end.
    seed_words(kBlock + 0x2C, {0x300, 0x318});
    seed_words(kBlock + 0x300, {0x11, 0x01000000, 0x12, 0x21, 0x03000000, 0x22});
    ctx()->set_u32(reg::t0, kBlock);
    EXPECT_EXIT(func_802A1C20(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("texture_animation_overrun", kBlock + 0x30C));
    seed_words(kModel + 0x28, {0x100, 0x108});
    seed_words(kModel + 0x100, {5, 0x01000000, 0xA, 0xB});
    ctx()->set_u32(reg::t4, kModel);
    EXPECT_EXIT(func_802A2608(rdram(), ctx()), testing::ExitedWithCode(71),
                qv::test::fatal_line("model_item_table_overrun", kModel + 0x100));
}

}  // namespace
