#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"

namespace objects_player_locator_test {

namespace {

using qv::test::GfxRows;
using Lines = std::vector<std::string>;

constexpr uint32_t kBuffer = 0x80490000;  // the FrameGfxBuffer
constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kDegreesToRadians = 0x8030DA00;

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, value < 10 ? "%u" : "0x%X", value);
    return text;
}
std::string float_word(float value) { return hex(std::bit_cast<uint32_t>(value)); }

GfxRows locator_rows(uint32_t i) {
    return {{0x01030040, 0x020000C0}, {0x01020040, 0x8036C850 + 64 * i}, {0xE7000000, 0},
            {0xBA001402, 0},          {0xB900031D, 0x00504240},          {0xB6000000, 0xFFFFFFFF},
            {0xB7000000, 0x00000204}, {0xBB000001, 0xFFFFFFFF},          {0xFC119623, 0xFF2FFFFF},
            {0xFA000000, 0xFFFF00FF}, {0xFD700000, 0x002FA940},          {0xF5700000, 0x07080200},
            {0xE6000000, 0},          {0xF3000000, 0x071FF200},          {0xE7000000, 0},
            {0xF5680800, 0x00080200}, {0xF2000000, 0x0007C07C},          {0x04300040, 0x0036C7D0 + 64 * i},
            {0xBF000000, 0x00000A14}, {0xBF000000, 0x0000141E},          {0xE7000000, 0}};
}

class PlayerLocatorTest : public qv::test::LevelObjectsTest {
protected:
    PlayerLocatorTest() {
        qv::test::seed_trig_constants(rdram());
        qv::write_f32(rdram(), kDegreesToRadians, static_cast<float>(3.141592653589793 / 180.0));
        qv::write_f64(rdram(), 0x8030C550, 4096.0);  // divisor
        qv::write_f64(rdram(), 0x8030C558, 360.0);   // factor
        qv::write_f64(rdram(), 0x8030C560, 180.0);   // base
        // The projection: level x and y are the screen x and y; z >= 0 is behind the camera.
        calls_.on("func_8027690C", 10).effect([](uint8_t* ram, GuestCpuContext* c) {
            const float x = std::bit_cast<float>(c->u32(qv::reg::a1));
            const float y = std::bit_cast<float>(c->u32(qv::reg::a2));
            const bool behind = std::bit_cast<float>(c->u32(qv::reg::a3)) >= 0.0f;
            qv::write_s16(ram, qv::guest_arg_u32(ram, c, 4), behind ? 0x4000 : static_cast<int16_t>(x));
            qv::write_s16(ram, qv::guest_arg_u32(ram, c, 5), behind ? 0x4000 : static_cast<int16_t>(y));
        });
        calls_.on("guTranslateF", 4).real();
        calls_.on("guRotateF", 5).real();
        calls_.on("guMtxCatF", 3).real();
        calls_.on("guMtxF2L", 2).real();
        for (uint32_t b = 0; b < 256; ++b) qv::write_u8(rdram(), gPlayerLocatorVtx.address + b, 0x77);
    }

    // The player at screen (x, y) in level units, in front of the camera unless z >= 0.
    uint32_t draw(int32_t x, int32_t y, int32_t z = -4, uint32_t index = 0) {
        qv::write_u32(rdram(), kCursorWord, kList);
        qv::call_guest(rdram(), ctx(), func_80276E50, kCursorWord, kBuffer, index, static_cast<uint32_t>(x * 32 + 31),
                       static_cast<uint32_t>(y * 32), static_cast<uint32_t>(z * 32));
        return qv::read_u32(rdram(), kCursorWord);
    }
    // The recorded call of a routine, without its first argument (a stack address).
    std::string tail_of(const std::string& name) {
        for (const std::string& line : calls_.lines()) {
            if (line.rfind(name + "(", 0) == 0) return line.substr(line.find(", ") + 2);
        }
        return "";
    }
};

TEST_F(PlayerLocatorTest, ThePlayerInsideTheAreaDrawsNothing) {
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{160, 120}, {30, 25}, {290, 215}, {30, 120}}) {
        calls_.clear();
        EXPECT_EQ(draw(x, y), kList) << x << ", " << y;
        ASSERT_EQ(calls_.lines().size(), 1u);
        const uint32_t sp = kStackTop - 0xB0;  // the locator's frame; the screen x and y at +0x28, +0x2A
        EXPECT_EQ(calls_.lines()[0],
                  qv::test::call_line("func_8027690C",
                                      {kBuffer, std::bit_cast<uint32_t>(static_cast<float>(x)),
                                       std::bit_cast<uint32_t>(static_cast<float>(y)), std::bit_cast<uint32_t>(-4.0f),
                                       sp + 0x28, sp + 0x2A, 0, 0, 0, std::bit_cast<uint32_t>(1.0f)}))
            << x;
    }
    EXPECT_EQ(guest_bytes(gPlayerLocatorVtx.address, 256), std::vector<uint8_t>(256, 0x77));
}

TEST_F(PlayerLocatorTest, OutsideTheAreaTheArrowSitsAtItsNearestPoint) {
    struct Case {
        int32_t x, y, z;
        float at_x, at_y;
    };
    const Case cases[] = {{29, 120, -4, 30, 120}, {291, 120, -4, 290, 120}, {160, 216, -4, 160, 215},
                          {160, 24, -4, 160, 25}, {-500, 900, -4, 30, 215}, {160, 120, 0, 290, 215},
                          {10, 10, 3, 290, 215}};
    for (const Case& c : cases) {
        calls_.clear();
        EXPECT_TRUE(same_f3d(kList, draw(c.x, c.y, c.z), locator_rows(0))) << c.x << ", " << c.y;
        EXPECT_EQ(tail_of("guTranslateF"), float_word(c.at_x) + ", " + float_word(c.at_y) + ", 0)") << c.x;
    }
}

TEST_F(PlayerLocatorTest, TheArrowTurnsByTheHeadingAndIsPlacedAfterTheTurn) {
    gPlayerHeading.set(rdram(), 1024);  // 180 - 1024 / 4096 x 360 = 90 degrees
    draw(0, 0);
    Lines names;
    for (const std::string& line : calls_.lines()) names.push_back(line.substr(0, line.find('(')));
    EXPECT_EQ(names, (Lines{"func_8027690C", "guTranslateF", "guRotateF", "guMtxCatF", "guMtxF2L"}));
    EXPECT_EQ(tail_of("guRotateF"), float_word(90.0f) + ", 0, 0, " + float_word(1.0f) + ")");
    // Rotation first, then the translation, into the translation's matrix, then to set 0.
    const Lines lines = calls_.lines();
    const std::string translation = lines[1].substr(13, lines[1].find(',') - 13);
    const std::string rotation = lines[2].substr(10, lines[2].find(',') - 10);
    EXPECT_EQ(lines[3], "guMtxCatF(" + rotation + ", " + translation + ", " + translation + ")");
    EXPECT_EQ(lines[4], "guMtxF2L(" + translation + ", 0x8036C850)");
    // The placed matrix moves the origin to (30, 25).
    EXPECT_EQ(qv::read_s16(rdram(), 0x8036C850 + 24), 30);
    EXPECT_EQ(qv::read_s16(rdram(), 0x8036C850 + 26), 25);
}

TEST_F(PlayerLocatorTest, TheSecondDrawBufferUsesItsOwnVerticesAndMatrix) {
    EXPECT_TRUE(same_f3d(kList, draw(400, 120, -4, 1), locator_rows(1)));
    EXPECT_EQ(tail_of("guMtxF2L"), "0x8036C890)");
    EXPECT_EQ(guest_bytes(0x8036C7D0, 64), std::vector<uint8_t>(64, 0x77));
    EXPECT_EQ(guest_bytes(0x8036C850, 64), std::vector<uint8_t>(64, 0x77));
    const int16_t corners[4][5] = {
        {-15, -15, -10, 0, 0}, {15, -15, -10, 0x3E0, 0}, {15, 15, -10, 0x3E0, 0x3E0}, {-15, 15, -10, 0, 0x3E0}};
    for (uint32_t v = 0; v < 4; ++v) {
        const Vertex got = read_vertex(0x8036C810 + 16 * v);
        EXPECT_EQ(got.x, corners[v][0]);
        EXPECT_EQ(got.y, corners[v][1]);
        EXPECT_EQ(got.z, corners[v][2]);
        EXPECT_EQ(got.s, corners[v][3]);
        EXPECT_EQ(got.t, corners[v][4]);
        EXPECT_EQ(got.flag, 0x7777);  // flags and colours are not written
        EXPECT_EQ(got.rgba, 0x77777777u);
    }
}

}  // namespace

}  // namespace objects_player_locator_test
