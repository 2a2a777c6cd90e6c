// The Pak bridges: argument checks with their status codes, and the find of
// an empty slot.
#include <gtest/gtest.h>

#include "host/pak/game_save_note.h"
#include "host/pak/pak_bridges.h"
#include "host/pak/pak_state.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

constexpr uint32_t kHandle = 0x80100000;
constexpr uint32_t kName = 0x80100100;
constexpr uint32_t kExt = 0x80100120;
constexpr uint32_t kResult = 0x80100130;
constexpr uint32_t kBuffer = 0x80101000;

#define BRIDGE(name) [](uint8_t* r, GuestCpuContext* c) { name(r, c); }

class PakBridgesTest : public test::GuestTest {
protected:
    void SetUp() override {
        reset_pak_state();
        load_controller_pak(dir.path());
        ctx()->set_u32(reg::a0, 0x80200000);
        ctx()->set_u32(reg::a1, kHandle);
        ctx()->set_u32(reg::a2, 0);
        osPfsInitPak(rdram(), ctx());
        ASSERT_EQ(ctx()->s32(reg::v0), kPakDone);
    }
    void TearDown() override { reset_pak_state(); }

    void allocate(uint32_t game_code) {
        ctx()->set_u32(reg::a0, kHandle);
        ctx()->set_u32(reg::a1, 0x4142);
        ctx()->set_u32(reg::a2, game_code);
        ctx()->set_u32(reg::a3, kName);
        seed_words(stack_arg_address(4), {kExt, 256, kResult});
        testing::internal::CaptureStderr();
        osPfsAllocateFile(rdram(), ctx());
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(ctx()->s32(reg::v0), kPakDone);
    }

    test::TempDir dir;
};

TEST_F(PakBridgesTest, InitPakOnAnotherChannelFindsNoPakAndLeavesTheHandle) {
    const uint32_t other = 0x80110000;
    seed_words(other, {0xDEADBEEF});
    ctx()->set_u32(reg::a1, other);
    ctx()->set_u32(reg::a2, 1);
    osPfsInitPak(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::v0), kPakNoPak);
    EXPECT_EQ(guest_words(other, 1)[0], 0xDEADBEEFu);
    EXPECT_EQ(guest_words(kHandle, 1)[0], 1u);
    EXPECT_EQ(guest_words(kHandle + 96, 1)[0], 5u);
}

TEST_F(PakBridgesTest, FindWithCompanyAndGameCodeZeroGivesTheLowestEmptySlot) {
    allocate(1);
    allocate(2);
    ctx()->set_u32(reg::a0, kHandle);
    ctx()->set_u32(reg::a1, 0);
    ctx()->set_u32(reg::a2, 0);
    ctx()->set_u32(reg::a3, kName);
    seed_words(stack_arg_address(4), {kExt, kResult});
    osPfsFindFile(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::v0), kPakDone);
    EXPECT_EQ(guest_words(kResult, 1)[0], 2u);
}

TEST_F(PakBridgesTest, BadArgumentsGive5AndTouchNothing) {
    allocate(1);
    struct Case {
        const char* what;
        GuestFunction* bridge;
        uint32_t a0, a1, a2, a3;
        std::vector<uint32_t> stack;
    };
    const Case cases[] = {
        {"checker, bad handle", BRIDGE(osPfsChecker), kHandle + 2, 0, 0, 0, {}},
        {"free blocks, unaligned result", BRIDGE(osPfsFreeBlocks), kHandle, kResult + 1, 0, 0, {}},
        {"file state, record outside memory", BRIDGE(osPfsFileState), kHandle, 0, 0x807FFFF0, 0, {}},
        {"file state, no such note", BRIDGE(osPfsFileState), kHandle, 3, kResult, 0, {}},
        {"find, name outside memory", BRIDGE(osPfsFindFile), kHandle, 0x4142, 1, 0x807FFFF8, {kExt, kResult}},
        {"allocate, result outside memory",
         BRIDGE(osPfsAllocateFile),
         kHandle,
         0x4142,
         9,
         kName,
         {kExt, 256, 0x90000000}},
        {"delete, extension outside memory", BRIDGE(osPfsDeleteFile), kHandle, 0x4142, 1, kName, {0x80800000}},
        {"read/write, flag 2", BRIDGE(osPfsReadWriteFile), kHandle, 0, 2, 0, {16, kBuffer}},
        {"read/write, size 0", BRIDGE(osPfsReadWriteFile), kHandle, 0, 1, 0, {0, kBuffer}},
        {"read/write, size above the Pak", BRIDGE(osPfsReadWriteFile), kHandle, 0, 0, 0, {31489, kBuffer}},
        {"read/write, buffer past memory", BRIDGE(osPfsReadWriteFile), kHandle, 0, 0, 0, {32, 0x807FFFF0}},
        {"is plug, result outside memory", BRIDGE(osPfsIsPlug), 0, 0x80800000, 0, 0, {}},
        {"init pak, unaligned handle", BRIDGE(osPfsInitPak), 0, kHandle + 2, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx()->set_u32(reg::a0, c.a0);
        ctx()->set_u32(reg::a1, c.a1);
        ctx()->set_u32(reg::a2, c.a2);
        ctx()->set_u32(reg::a3, c.a3);
        for (size_t i = 0; i < c.stack.size(); ++i)
            seed_words(stack_arg_address(4 + static_cast<uint32_t>(i)), {c.stack[i]});
        seed_words(kResult, {0x77777777});
        const std::vector<uint8_t> before = guest_bytes(kBuffer, 64);
        c.bridge(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::v0), kPakInvalid);
        EXPECT_EQ(guest_words(kResult, 1)[0], 0x77777777u);
        EXPECT_EQ(guest_bytes(kBuffer, 64), before);
    }
    // An unaligned stack pointer is refused too.
    ctx()->set_u32(reg::sp, kStackTop - 62);
    ctx()->set_u32(reg::a0, kHandle);
    osPfsDeleteFile(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::v0), kPakInvalid);
}

TEST_F(PakBridgesTest, ControllerWrappersCheckTheirArraysAndReportThePak) {
    constexpr uint32_t kStatus = 0x80120000;
    auto forward_ok = [](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, 0); };
    ctx()->set_u32(reg::a1, 0x80120100);
    ctx()->set_u32(reg::a2, kStatus + 1);
    cont_init_with_pak(rdram(), ctx(), forward_ok);
    EXPECT_EQ(ctx()->s32(reg::v0), kPakInvalid);
    ctx()->set_u32(reg::a2, kStatus);
    cont_init_with_pak(rdram(), ctx(), forward_ok);
    EXPECT_EQ(ctx()->s32(reg::v0), 0);
    EXPECT_EQ(guest_bytes(kStatus, 4), (std::vector<uint8_t>{0, 0, 1, 0}));
    // A controller that reported an error gets no Pak.
    seed_bytes(kStatus, {0, 0, 0, 8});
    ctx()->set_u32(reg::a0, kStatus);
    cont_get_query_with_pak(rdram(), ctx(), forward_ok);
    EXPECT_EQ(guest_bytes(kStatus, 4), (std::vector<uint8_t>{0, 0, 0, 8}));
    ctx()->set_u32(reg::a0, 0x807FFFF8);
    cont_get_query_with_pak(rdram(), ctx(), forward_ok);
    EXPECT_EQ(ctx()->s32(reg::v0), kPakInvalid);
}

TEST(PakBridgesDeathTest, APakOperationBeforeTheStartUpLoadIsFatal) {
    reset_pak_state();
    EXPECT_EXIT(
        {
            std::lock_guard lock(controller_pak_mutex());
            loaded_pak_state();
        },
        testing::ExitedWithCode(71), test::fatal_line("pak_not_initialized", 0));
}

}  // namespace
}  // namespace qv
