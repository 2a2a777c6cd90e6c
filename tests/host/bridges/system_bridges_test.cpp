#include <gtest/gtest.h>

#include <vector>

#include "core/hooks/translucent_mode_hook.h"
#include "generated/guest_functions.h"
#include "host/bridges/system_stubs.h"
#include "host/rom/process_rom.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

using test::fatal_line;

TEST(SystemStubs, EveryStubEndsTheProcessNamingItself) {
    ASSERT_EQ(system_stubs().size(), 69u);
    // No guest thread runs here, so each child may be a plain fork: re-running
    // the whole program 69 times would cost a minute and more. A forked child
    // has the counters earlier tests of the process left.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const SystemStub& stub : system_stubs()) {
        GuestFunction* body = lookup_guest_function(stub.address);
        GuestCpuContext ctx{};
        EXPECT_EXIT(body(nullptr, &ctx), testing::ExitedWithCode(71), test::forked_fatal_line(stub.name, stub.address))
            << stub.name;
    }
}

class PiBridgeTest : public test::GuestTest {
protected:
    PiBridgeTest() {
        RomBytes rom(0x800000);
        for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 7);
        set_process_rom(std::move(rom));
    }

    void dma(uint32_t device, uint32_t destination, uint32_t size, uint32_t direction = 0) {
        const uint32_t sp = ctx()->u32(reg::sp);
        seed_words(sp + 16, {destination, size, 0x80300000});
        ctx()->set_u32(reg::a2, direction);
        ctx()->set_u32(reg::a3, device);
        osPiStartDma(rdram(), ctx());
    }
};

TEST_F(PiBridgeTest, ReadIoAndDmaCopyRomBytesInGuestOrder) {
    ctx()->set_u32(reg::a0, 0xFFB000);
    ctx()->set_u32(reg::a1, 0x80100000);
    osPiReadIo(rdram(), ctx());
    const uint32_t p = 0x7FB000;
    EXPECT_EQ(guest_words(0x80100000, 1)[0], uint32_t{uint8_t(p * 7)} << 24 | uint32_t{uint8_t((p + 1) * 7)} << 16 |
                                                 uint32_t{uint8_t((p + 2) * 7)} << 8 | uint8_t((p + 3) * 7));
    dma(0x1003, 0x80200001, 5);
    EXPECT_EQ(guest_bytes(0x80200001, 5),
              (std::vector<uint8_t>{uint8_t(0x1003 * 7), uint8_t(0x1004 * 7), uint8_t(0x1005 * 7), uint8_t(0x1006 * 7),
                                    uint8_t(0x1007 * 7)}));
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
}

TEST_F(PiBridgeTest, TransfersOutsideTheRomOrGuestMemoryAreFatal) {
    ctx()->set_u32(reg::a0, 0x7FFFFE);
    EXPECT_EXIT(osPiReadIo(rdram(), ctx()), testing::ExitedWithCode(71), fatal_line("pio_bounds", 0x7FFFFE));
    EXPECT_EXIT(dma(0x1000, 0x807FFFF0, 0x20), testing::ExitedWithCode(71), fatal_line("dma_bounds", 0x1000));
    EXPECT_EXIT(dma(0x7FFFF0, 0x80100000, 0x20), testing::ExitedWithCode(71), fatal_line("dma_bounds", 0x7FFFF0));
    EXPECT_EXIT(dma(0x1000, 0x80100000, 4, 1), testing::ExitedWithCode(71), fatal_line("dma_bounds", 0x1000));
}

TEST(TranslucentModeHook, TableModesAndTheirVariants) {
    struct Case {
        uint32_t mode, replacement;
    };
    for (Case c : {Case{0x00552078, 0x00552230}, Case{0x005049D8, 0x00504A50}, Case{0x00553078, 0x00553078},
                   Case{0x0C192078, 0x0C192230}, Case{0x0C1849D8, 0x0C184A50}, Case{0x0C193078, 0x0C193078}}) {
        EXPECT_EQ(translucent_mode_replacement(c.mode), c.replacement) << std::hex << c.mode;
    }
    EXPECT_EQ(translucent_mode_replacement(0x00442078), std::nullopt);
}

class TranslucentModeTest : public test::GuestTest {
protected:
    uint32_t frame(uint32_t offset) { return ctx()->u32(reg::sp) + offset; }
};

TEST_F(TranslucentModeTest, ExtendsAFailedGuestSearchAndSuppliesTheReplacement) {
    seed_words(frame(0x28), {0x005049D8, 3});
    testing::internal::CaptureStderr();
    extend_translucent_mode(rdram(), ctx(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"translucent_mode_extended\",\"from\":\"005049D8\",\"to\":\"00504A50\",\"level\":0}\n");
    EXPECT_EQ(read_s32(rdram(), frame(0x2C)), 1);
    EXPECT_EQ(read_u8(rdram(), frame(0x33)), 1u);
    extend_translucent_mode(rdram(), ctx(), 1);
    EXPECT_EQ(ctx()->u32(reg::t7), 0x00504A50u);

    // The guest found the mode itself: nothing printed or changed.
    seed_words(frame(0x28), {0x00552078, 0});
    testing::internal::CaptureStderr();
    extend_translucent_mode(rdram(), ctx(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_s32(rdram(), frame(0x2C)), 0);
}

TEST_F(TranslucentModeTest, AnUnknownModeIsReportedAndFatal) {
    seed_words(frame(0x28), {0x00442078, 3});
    seed_words(frame(0x40), {0x80123456});
    EXPECT_EXIT(extend_translucent_mode(rdram(), ctx(), 0), testing::ExitedWithCode(71),
                test::exact_line("{\"event\":\"guest_render_mode_fault\",\"pc\":\"80278D38\",\"mode\":\"00442078\","
                                 "\"source\":\"80123456\",\"index\":3,\"level\":0,\"vi\":0}"));
    EXPECT_EXIT(extend_translucent_mode(rdram(), ctx(), 1), testing::ExitedWithCode(71),
                fatal_line("unsupported_translucent_mode", 0x00442078));
}

}  // namespace
}  // namespace qv
