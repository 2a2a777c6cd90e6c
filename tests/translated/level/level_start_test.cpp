#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"

namespace level_level_start_test {

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

constexpr uint32_t kBlock = 0x80200000;
constexpr uint32_t kSnapshot = 0x80250000;
constexpr uint64_t kNoRestoreState = 0x0000400000000000;  // the code segment's 64-bit word at 0x8030D880

// The block's header offsets: offset(N) = 0x100 + 2 * N, non-decreasing.
constexpr uint32_t offset(uint32_t field) { return 0x100 + 2 * field; }
std::string section(uint32_t field) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", kBlock + offset(field));
    return text;
}

const Lines kSteps = {"func_802A2D68", "func_802A0700", "func_802A3008", "func_802A1C20", "func_802A1C88",
                      "func_8029DEA0", "func_802A3D54", "func_802A3DF8", "func_802A3E9C", "func_802A3F80",
                      "func_802A4464", "func_802A1A9C", "func_802A1934", "func_8029DC80", "func_802A4510",
                      "func_802A2C54", "func_802A5F30", "func_802BC840", "func_802A1D54", "func_802C049C",
                      "func_802A350C", "func_802A303C", "func_802A30DC", "func_802A3134", "func_802A3198",
                      "func_802CEAA0", "func_802A19F4"};
const std::vector<std::string> kSectionLoads = {"func_8028FDA0", "func_8026FBB0", "func_8028D4C0", "func_8028C190"};

class LevelStartSequenceTest : public qv::test::GuestTest {
protected:
    LevelStartSequenceTest() {
        for (const std::string& name : kSteps) calls.on(name).effect([this](uint8_t*, GuestCpuContext* c) { in_step(c); });
        for (const std::string& name : kSectionLoads) {
            calls.on(name, 2).effect([this](uint8_t*, GuestCpuContext* c) {
                EXPECT_EQ(c->u32(reg::sp), entry_sp - 88 - 48 - 16) << "a 16-byte argument home below the frame";
                clobber(c);
            });
        }
        calls.on("func_802C4BF0", 1).effect([this](uint8_t*, GuestCpuContext* c) { clobber(c); });
        for (uint32_t field = 0x20; field < 0xC8; field += 4) qv::write_u32(rdram(), kBlock + field, offset(field));
        qv::write_u64(rdram(), 0x8030D880, kNoRestoreState);
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
        }
        for (int f = 0; f < 32; ++f) ctx()->fpr[f] = 0x4000000000000000ull + static_cast<uint64_t>(f);
    }

    // Every step finds the block in t0 and the callee-saved registers on the
    // stack as doublewords; then it changes what it likes.
    void in_step(GuestCpuContext* c) {
        EXPECT_EQ(c->u32(reg::t0), kBlock);
        const uint32_t frame = entry_sp - 88;
        const int saved[] = {reg::ra, reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::s5, reg::s6, reg::s7, reg::gp, reg::fp};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(qv::read_u64(rdram(), frame + 8 * i), entry.gpr[saved[i]]) << i;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(qv::read_u64(rdram(), frame - 48 + 8 * i), entry.fpr[20 + 2 * i]) << i;
        clobber(c);
    }
    static void clobber(GuestCpuContext* c) {
        for (int r : {reg::s0, reg::s3, reg::s7, reg::gp, reg::fp, reg::ra, reg::t0}) c->set_u32(r, 0xBAD0 + r);
        c->fpr[20] = 1;
        c->fpr[30] = 2;
    }

    Lines run(uint64_t next_state, uint32_t screen, uint32_t start_argument) {
        calls.clear();
        gGameStatePending.set(rdram(), GameState{static_cast<uint32_t>(next_state >> 32), static_cast<uint32_t>(next_state)});
        qv::write_u32(rdram(), 0x802E8BEC, screen);
        qv::write_u8(rdram(), 0x80364AC1, 1);
        qv::write_u8(rdram(), 0x803643DB, 1);
        qv::write_u8(rdram(), 0x803643DC, 1);
        qv::write_u8(rdram(), 0x80370C50, 1);
        ctx()->set_u32(reg::a0, kBlock);
        ctx()->set_u32(reg::a1, start_argument);
        entry_sp = ctx()->u32(reg::sp);
        entry = *ctx();
        func_802A1674(rdram(), ctx());
        for (int r : {reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::s5, reg::s6, reg::s7, reg::gp, reg::fp, reg::ra,
                      reg::sp}) {
            EXPECT_EQ(ctx()->gpr[r], entry.gpr[r]) << "register " << r;
        }
        for (int f = 20; f <= 30; f += 2) EXPECT_EQ(ctx()->fpr[f], entry.fpr[f]) << "f" << f;
        EXPECT_EQ(qv::read_u32(rdram(), 0x803BE6F4), start_argument);
        EXPECT_EQ(qv::read_u8(rdram(), 0x80370C50), 0);
        EXPECT_EQ(qv::read_u8(rdram(), 0x80364AC1), 0);  // the steps that would set them are faked
        EXPECT_EQ(qv::read_u8(rdram(), 0x803643DB), 0);
        EXPECT_EQ(qv::read_u8(rdram(), 0x803643DC), 0);
        EXPECT_EQ(qv::read_u32(rdram(), 0x803BE6FC), kBlock + offset(0x58));
        EXPECT_EQ(qv::read_u32(rdram(), 0x803BE700), kBlock + offset(0x5C));
        return calls.lines();
    }

    CallRecorder calls;
    uint32_t entry_sp = 0;
    GuestCpuContext entry{};
};

// The golden list from the documented steps: vehicles or not, which level
// objects, and whether the buildings' damage is restored.
Lines golden(bool vehicles, bool b, bool c, bool a, bool restore) {
    Lines lines;
    for (size_t i = 0; i < 20; ++i) lines.push_back(kSteps[i] + "()");
    lines.push_back("func_8028FDA0(" + section(0x3C) + ", " + section(0x40) + ")");
    if (vehicles) lines.push_back("func_802A350C()");
    if (b) lines.push_back("func_802A303C()");
    if (c) lines.push_back("func_802A30DC()");
    if (a) lines.push_back("func_802A3134()");
    for (const char* step : {"func_802A3198()", "func_802CEAA0()", "func_802A19F4()"}) lines.push_back(step);
    lines.push_back("func_8026FBB0(" + section(0x34) + ", " + section(0x38) + ")");
    lines.push_back("func_8028D4C0(" + section(0x38) + ", " + section(0x3C) + ")");
    lines.push_back("func_8028C190(" + section(0x20) + ", " + section(0x24) + ")");
    if (restore) lines.push_back("func_802C4BF0(0x80250000)");
    return lines;
}

TEST_F(LevelStartSequenceTest, TheStepsFollowTheNextStateAndTheStartArgument) {
    struct Case {
        uint64_t next_state;
        uint32_t screen;
        uint32_t argument;
        Lines calls;
    };
    const Case cases[] = {
        {0x2, 0, 0, golden(true, true, false, false, false)},
        {0x2, 1, 0, golden(true, false, false, false, false)},
        {0x2, 0, kSnapshot, golden(true, true, false, false, false)},
        {0x2, 1, kSnapshot, golden(true, false, false, false, false)},
        {0x80, 0, 0, golden(false, false, false, true, false)},
        {0x80, 0, kSnapshot, golden(false, false, false, true, true)},
        {0x800, 0, 0, golden(true, true, true, true, false)},
        {0x800, 0, kSnapshot, golden(true, false, false, true, true)},
        {0x0000000100000000, 1, 0, golden(true, true, true, true, false)},
        {0x0000000100000000, 1, kSnapshot, golden(true, false, false, true, true)},
        {kNoRestoreState, 0, 0, golden(true, true, true, true, false)},
        {kNoRestoreState, 0, kSnapshot, golden(true, false, false, true, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.next_state << " screen " << c.screen << " arg " << c.argument);
        EXPECT_TRUE(same_calls(run(c.next_state, c.screen, c.argument), c.calls));
    }
}

class LevelHeaderTest : public qv::test::GuestTest {};

TEST_F(LevelHeaderTest, TheHeaderFillsTheGridsBoundsAndListPointers) {
    seed_halves(kBlock, {10, 20, 64, 128, 3, 4, 256, 512, 0xFFFF, 7, 1, 2});
    seed_words(kBlock + 0x18, {0xFFFFFF38, 0x12345678, 0, 0x300, 0x400});  // -200; the low byte 0x78
    seed_words(kBlock + 0x4C, {0x500, 0x600});
    seed_halves(kBlock + 0x500, {0xFF00, 0xFE00, 0x0100, 0x0200});  // min x, min z, max x, max z
    ctx()->set_u32(reg::t0, kBlock);
    for (int r = 1; r < 32; ++r) {
        if (r != reg::sp && r != reg::t0) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
    }
    const GuestCpuContext before = *ctx();
    func_802A2D68(rdram(), ctx());
    EXPECT_TRUE(qv::changed_registers(before, *ctx()).empty());

    EXPECT_EQ(guest_words(0x803BE70C, 2), (std::vector<uint32_t>{64 * 32, 128 * 32}));
    EXPECT_EQ(qv::read_u16(rdram(), 0x803BE714), 10);
    EXPECT_EQ(qv::read_u16(rdram(), 0x803BE716), 20);
    EXPECT_EQ(guest_words(0x803BE718, 2), (std::vector<uint32_t>{256 * 32, 512 * 32}));
    EXPECT_EQ(qv::read_u16(rdram(), 0x803BE720), 3);
    EXPECT_EQ(guest_words(0x803BE724, 2), (std::vector<uint32_t>{32, 64}));
    EXPECT_EQ(qv::read_u16(rdram(), 0x803BE72C), 0xFFFF);
    EXPECT_EQ(qv::read_u16(rdram(), 0x803BE72E), 7);
    // Minimum x, maximum x, minimum z, maximum z.
    EXPECT_EQ(qv::read_s16(rdram(), 0x803BE730), -256);
    EXPECT_EQ(qv::read_s16(rdram(), 0x803BE732), 256);
    EXPECT_EQ(qv::read_s16(rdram(), 0x803BE734), -512);
    EXPECT_EQ(qv::read_s16(rdram(), 0x803BE736), 512);
    EXPECT_EQ(qv::read_f32(rdram(), 0x803EBBF0), -200.0f);
    EXPECT_EQ(qv::read_u8(rdram(), 0x803BE739), 0x78);
    EXPECT_EQ(qv::read_u32(rdram(), 0x80364458), kBlock + 0xC8);
    EXPECT_EQ(qv::read_u32(rdram(), 0x803BDAF4), kBlock + 0x300);
    EXPECT_EQ(qv::read_u32(rdram(), 0x803BDAF8), kBlock + 0x400);
    EXPECT_EQ(qv::read_u32(rdram(), 0x803BE6F8), kBlock + 0x600);
}

TEST_F(LevelHeaderTest, TheResetsReachEveryTableAndFlag) {
    seed_words(kBlock + 0x1C, {0x000000AB});
    seed_words(kBlock + 0x4C, {0x500});
    // Tables the resets mark and the neighbours they must leave alone.
    qv::fill_guest(rdram(), 0x803A6B30, 0x11, 100 * 20);
    qv::fill_guest(rdram(), 0x803A7300, 0x11, 12 * 20);
    qv::fill_guest(rdram(), 0x803ED3B8, 0x11, 12 * 4 + 4);
    qv::fill_guest(rdram(), 0x803EBC10, 0x11, 26 * 16);
    for (uint32_t byte : {0x803A7426u, 0x803F7805u, 0x803F7806u, 0x803BE738u, 0x803EFECBu, 0x803EF6FFu, 0x803ED40Cu,
                          0x803F780Cu, 0x803F7810u, 0x803F7804u, 0x803F7812u}) {
        qv::write_u8(rdram(), byte, 0x5A);
    }
    for (uint32_t half : {0x803ED400u, 0x803F780Au}) qv::write_u16(rdram(), half, 0x5A5A);
    for (uint32_t word : {0x803A740Cu, 0x803F77F8u}) qv::write_u32(rdram(), word, 0x5A5A5A5A);
    ctx()->set_u32(reg::t0, kBlock);
    func_802A2D68(rdram(), ctx());

    EXPECT_EQ(qv::read_u32(rdram(), 0x803EBBEC), 0x803EBDB0u);
    for (uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(qv::read_u8(rdram(), 0x803A6B30 + 20 * i + 19), 0xFF) << i;
        EXPECT_EQ(qv::read_u8(rdram(), 0x803A6B30 + 20 * i + 17), 0x11) << i;
    }
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(qv::read_u8(rdram(), 0x803A7300 + 20 * i + 17), 0xFF) << i;
        EXPECT_EQ(qv::read_u8(rdram(), 0x803A7300 + 20 * i + 19), 0x11) << i;
    }
    EXPECT_EQ(guest_bytes(0x803ED3B8, 48), std::vector<uint8_t>(48, 0xFF));
    EXPECT_EQ(qv::read_u8(rdram(), 0x803ED3B8 + 48), 0x11);
    for (uint32_t i = 0; i < 26; ++i) {
        EXPECT_EQ(qv::read_s32(rdram(), 0x803EBC10 + 16 * i), -1) << i;
        EXPECT_EQ(qv::read_u32(rdram(), 0x803EBC10 + 16 * i + 4), 0x11111111u) << i;
    }
    for (uint32_t byte : {0x803A7426u, 0x803F7805u, 0x803F7806u, 0x803BE738u, 0x803EFECBu, 0x803EF6FFu, 0x803ED40Cu,
                          0x803F780Cu, 0x803F7810u, 0x803F7804u, 0x803F7812u}) {
        EXPECT_EQ(qv::read_u8(rdram(), byte), 0) << std::hex << byte;
    }
    for (uint32_t half : {0x803ED400u, 0x803F780Au}) EXPECT_EQ(qv::read_u16(rdram(), half), 0) << std::hex << half;
    for (uint32_t word : {0x803A740Cu, 0x803F77F8u}) EXPECT_EQ(qv::read_u32(rdram(), word), 0u) << std::hex << word;
    EXPECT_EQ(qv::read_u8(rdram(), 0x803BE739), 0xAB);
}

}  // namespace

}  // namespace level_level_start_test
