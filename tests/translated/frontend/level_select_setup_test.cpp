#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/translated/frontend/globe_sphere_seed.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBank = 0x80400000;
constexpr float kArriveZoom = 900.0f;

// Start level 12 in save slot 2. The list builders, the matrix routines, the
// sprite loader, the region lookup, music and sounds are faked; the angle
// wrap and the sphere placement run for real on a sphere's constants.
class LevelSelectSetUpTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kLevel = 12;
    static constexpr uint32_t kHeap = 0x80100000;

    LevelSelectSetUpTest() {
        gSaveSlot.set(rdram(), 2);
        gSfxBank.set(rdram(), kBank);
        gHeapTop.set(rdram(), kHeap);
        qv::test::seed_trig_constants(rdram());
        qv::test::seed_globe_sphere(rdram());
        seed_floats(0x8021030C, {20000.0f, 0.25f, 0.5f, 0.75f, kArriveZoom});  // far, glow, arrive zoom
        seed_floats(0x803087A0, {-10.0f, 10.0f});                              // the halo projection's planes
        for (uint32_t n = 0; n < 60; ++n) {
            qv::write_f32(rdram(), LevelMenuRecord::at(n) + LevelMenuRecord::kLatitude, float(n) - 20.0f);
            qv::write_f32(rdram(), LevelMenuRecord::at(n) + LevelMenuRecord::kLongitude, 3.0f * float(n) - 50.0f);
        }
        qv::write_f32(rdram(), LevelMenuRecord::at(kLevel) + LevelMenuRecord::kLatitude, 100.0f);  // folds
        qv::write_f32(rdram(), LevelMenuRecord::at(kLevel) + LevelMenuRecord::kLongitude, -150.0f);
        // Junk in every variable the set-up starts.
        for (uint32_t a = 0x8021A8F0; a < 0x8021A940; a += 4) qv::write_u32(rdram(), a, 0xA5A5A5A5);
        for (uint32_t a = 0x8021AB20; a < 0x8021AB50; a += 4) qv::write_u32(rdram(), a, 0xA5A5A5A5);

        auto list = [this](const char* name, uint32_t address, uint32_t bytes) {
            calls.on(name).returns(address).effect([bytes](uint8_t* ram, GuestCpuContext*) {
                gHeapTop.set(ram, gHeapTop.get(ram) + bytes);
            });
        };
        list("func_801F1568", 0x80110000, 0x10000);
        list("func_801F2428", 0x80120000, 0x100);
        list("func_801F2000", 0x80130000, 0x40);
        list("func_801F2E20", 0x80140000, 0x80);
        calls.on({{"guPerspective", 7}, {"guTranslate", 4}, {"guOrtho", 8}, {"func_80261FB0", 1}, {"func_80260650", 3}});
        calls.on("func_80264BA4", 1).returns(3);
        calls.on("func_80272C5C", 6).returns({0x105, 0x21A});
        calls.on("func_801F885C", 1).real();
        calls.on("func_801FDE50").real();
        calls.on("func_801FD484", 6).real();
    }
    void set_up() {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801F8530, kLevel);
    }
    void move(uint32_t level) {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801F885C, level);
    }

    CallRecorder calls;
};

TEST_F(LevelSelectSetUpTest, TheSetUpsCallsInOrderWithTheHaloMatricesInBothBuffers) {
    set_up();
    Lines golden = {"func_801F1568()", "func_801F2428()", "func_801F2000()", "func_801F2E20()"};
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t b = 0x803156F8 + k * 0x21498;
        golden.push_back(call_line("guPerspective", {b + 0x80, 0x8035807C, bits(45.0f), 0x3FAAAAAB, bits(100.0f),
                                                     bits(20000.0f), bits(1.0f)}));
        golden.push_back(call_line("guTranslate", {b + 0x1280, 0, bits(-50.0f), 0}));
        golden.push_back(call_line("guOrtho", {b + 0x100, 0, bits(1279.0f), bits(959.0f), 0, bits(-10.0f), bits(10.0f),
                                               bits(1.0f)}));
        golden.push_back(call_line("guTranslate", {b + 0x1C0, 0, 0, 0}));
    }
    golden.push_back(call_line("func_801F885C", {kLevel}));
    golden.push_back(call_line("func_80264BA4", {kLevel}));  // region 6 before: no music, no sound
    golden.push_back("func_801FDE50()");
    golden.push_back(call_line("func_80272C5C", {0x8020E350, 0, 19, 2, 1, bits(1.0f)}));
    golden.push_back(call_line("func_80272C5C", {0x8020E39C, 0, 4, 1, 1, bits(1.0f)}));
    const uint32_t copies = qv::test::GuestTest::kStackTop - 0x48 + 0x30;
    for (uint32_t n = 0; n < 60; ++n) {
        const uint32_t m = LevelMenuRecord::at(n);
        golden.push_back(call_line("func_801FD484", {copies, copies + 4, m + 0x24, m + 0x28, m + 0x2C, bits(250.0f)}));
    }
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(qv::read_u32(rdram(), gLevelSelectPathVertexBuffers.at(0)), kHeap + 0x10000 + 0x140);
    EXPECT_EQ(qv::read_u32(rdram(), gLevelSelectPathVertexBuffers.at(1)), kHeap + 0x10000 + 0x140 + 0x17000);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 0x10000 + 0x140 + 2 * 0x17000 + 0x80);
}

TEST_F(LevelSelectSetUpTest, EveryVariableTakesItsStartValue) {
    set_up();
    EXPECT_EQ(gCurrentSlotRecord.get(rdram()), 0x80364AF0u + 2 * 256);
    EXPECT_EQ(gLevelSelectLevelInfo.get(rdram()), 0x802E8F94u + kLevel * 68);
    EXPECT_EQ(gLevelSelectAngleB.get(rdram()), 120.0f);   // -150 - 90, wrapped
    EXPECT_EQ(gLevelSelectAngleA.get(rdram()), 10.0f);    // 100 - 90
    EXPECT_EQ(gLevelSelectGlobeList.get(rdram()), 0x80110000u);
    EXPECT_EQ(gLevelSelectMarkerList.get(rdram()), 0x80120000u);
    EXPECT_EQ(gLevelSelectItemList.get(rdram()), 0x80130000u);
    EXPECT_EQ(gLevelSelectFieldList.get(rdram()), 0x80140000u);
    EXPECT_EQ(gLevelSelectRegion.get(rdram()), 3);
    EXPECT_EQ(gLevelSelectLevel.get(rdram()), kLevel);
    EXPECT_EQ(gLevelSelectState.get(rdram()), 0);
    EXPECT_EQ(gLevelSelectZoom.get(rdram()), kArriveZoom);
    EXPECT_EQ(gLevelSelectPrevLevel.get(rdram()), kLevel);
    EXPECT_EQ(gLevelSelectCaptionLevel.get(rdram()), kLevel);
    EXPECT_EQ(gLevelSelectStartLevel.get(rdram()), kLevel);
    EXPECT_EQ(gLevelSelectMoving.get(rdram()), 1);
    EXPECT_EQ(gLevelSelectStickReleased.get(rdram()), 0);
    EXPECT_EQ(qv::read_u8(rdram(), gLevelSelectTarget.address), 0xFF);
    EXPECT_EQ(gLevelSelectRegionAlpha.get(rdram()), 0);
    EXPECT_EQ(gLevelSelectMoveParam.get(rdram()), 0.0f);
    EXPECT_EQ(gLevelSelectLoopSound.get(rdram()), 0u);
    EXPECT_EQ(gLevelSelectPanelAlpha.get(rdram()), 0);
    EXPECT_EQ(gLevelSelectGlowCentre.get(rdram()), 0.25f);
    EXPECT_EQ(gLevelSelectGlowWidth.get(rdram()), 0.5f);
    EXPECT_EQ(gLevelSelectGlowGain.get(rdram()), 0.75f);
    EXPECT_EQ(gMenuSpriteBase.get(rdram()), 0x05);  // low bytes of the loader's results
    EXPECT_EQ(gLevelSelectSpriteBase.get(rdram()), 0x1A);
    EXPECT_EQ(gLevelSelectConfirmPending.get(rdram()), 0);
}

TEST_F(LevelSelectSetUpTest, EveryLevelGetsItsSpherePointAndKeepsItsStoredAngles) {
    set_up();
    for (uint32_t n = 0; n < 60; ++n) {
        const uint32_t m = LevelMenuRecord::at(n);
        const float lat = qv::read_f32(rdram(), m + LevelMenuRecord::kLatitude);
        const float lon = qv::read_f32(rdram(), m + LevelMenuRecord::kLongitude);
        EXPECT_EQ(lat, n == kLevel ? 100.0f : float(n) - 20.0f) << n;
        EXPECT_EQ(lon, n == kLevel ? -150.0f : 3.0f * float(n) - 50.0f) << n;
        const double x = qv::read_f32(rdram(), m + 0x24), y = qv::read_f32(rdram(), m + 0x28);
        const double z = qv::read_f32(rdram(), m + 0x2C);
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 250.0, 1e-2) << n;
    }
    // Level 12's latitude 100 came back over the pole as 80, its longitude turned to 30.
    const uint32_t m = LevelMenuRecord::at(kLevel);
    EXPECT_NEAR(qv::read_f32(rdram(), m + 0x28), 250.0 * std::sin(80.0 * 3.14159265358979 / 180.0), 1e-3);
    EXPECT_NEAR(qv::read_f32(rdram(), m + 0x2C), -250.0 * std::cos(80.0 * 3.14159265358979 / 180.0) * 0.5, 1e-3);
}

TEST_F(LevelSelectSetUpTest, MovesBetweenRegionsCueMusicAndTheMoveSound) {
    struct Case {
        int32_t from;
        uint32_t to;
        Lines cues;
    };
    const std::string move_sound = call_line("func_80260650", {kBank, 63, 0});
    const Case cases[] = {
        {6, 3, {}},                                                                      // the set-up's first
        {6, 0, {}},
        {3, 3, {call_line("func_80260650", {kBank, 29, 0})}},                            // on the globe
        {3, 4, {call_line("func_80261FB0", {19}), move_sound}},                          // leaving it
        {4, 3, {call_line("func_80261FB0", {12}), move_sound}},                          // entering it
        {4, 5, {move_sound}},                                                            // the music stays
        {5, 5, {move_sound}},
    };
    for (const Case& c : cases) {
        gLevelSelectRegion.set(rdram(), c.from);
        gLevelSelectState.set(rdram(), 1);
        gLevelSelectZoom.set(rdram(), 123.0f);
        calls.on("func_80264BA4", 1).returns(0x100 | c.to);  // taken as a byte
        move(0x233);
        Lines golden = {call_line("func_801F885C", {0x233}), call_line("func_80264BA4", {0x233})};
        golden.insert(golden.end(), c.cues.begin(), c.cues.end());
        EXPECT_TRUE(same_calls(calls.lines(), golden)) << c.from << " -> " << c.to;
        EXPECT_EQ(gLevelSelectRegion.get(rdram()), int32_t(c.to));
        EXPECT_EQ(gLevelSelectLevel.get(rdram()), 0x33);
        EXPECT_EQ(gLevelSelectLevelInfo.get(rdram()), 0x802E8F94u + 0x33 * 68);
        const bool changed = c.from != int32_t(c.to);
        EXPECT_EQ(gLevelSelectState.get(rdram()), changed ? 0 : 1) << c.from << " -> " << c.to;
        EXPECT_EQ(gLevelSelectZoom.get(rdram()), changed ? kArriveZoom : 123.0f);
    }
}

}  // namespace
