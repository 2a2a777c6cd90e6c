// Effect timers: starts into the pool, the countdown, the sprite and its
// display list, the cue and the explosion, over faked neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace ET = EffectTimer;

constexpr uint32_t kSpriteLists = 0x80306270;
constexpr uint32_t kDescriptors = 0x802C3FFC;
constexpr uint32_t kListArea = 0x80600000;
constexpr uint32_t kTemplate = 0x80610000;

class EffectTimersTest : public test::GuestTest {
protected:
    EffectTimersTest() {
        // Kind k's list: 3 sprites (ids 4, 5, 6); kind 2's list is empty.
        for (uint32_t kind = 0; kind < 28; ++kind) {
            write_u32(rdram(), kSpriteLists + 4 * kind, kListArea + 8 * kind);
            seed_bytes(kListArea + 8 * kind, kind == 2 ? std::vector<uint8_t>{0} : std::vector<uint8_t>{3, 4, 5, 6});
        }
        for (uint32_t id = 1; id < 8; ++id) write_u32(rdram(), kDescriptors + 4 * id, 0x80700000 + id);
        calls.on("func_802A6274").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(format("sprite(%08X, %u, %d, %d, a3=%u, s4=%d, s5=%u)", c->u32(reg::t0), c->u32(reg::t1),
                              c->s32(reg::t3), c->s32(reg::s0), c->u32(reg::a3), c->s32(reg::s4), c->u32(reg::s5)));
            c->set_u32(reg::t0, slot_free ? 1 : 0);
        });
        calls.on("func_802619D0", 1);
        calls.on("func_802C18D4").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(format("explosion(%d, %d, %d, a1=%u, t6=%u)", c->s32(reg::t3), c->s32(reg::t4),
                              c->s32(reg::t5), c->u32(reg::a1), c->u32(reg::t6)));
        });
        func_802C049C(rdram(), ctx());
    }
    static std::string format(const char* f, auto... values) {
        char text[200];
        std::snprintf(text, sizeof text, f, values...);
        return text;
    }
    // A template: countdown, kind, explosion radius and damage, position x.
    void start(uint16_t countdown, uint8_t kind, uint16_t radius = 0, uint8_t damage = 0, int32_t x = 2048,
               uint8_t idle = 0) {
        fill_guest(rdram(), kTemplate, 0, ET::kSize);
        write_s32(rdram(), kTemplate + ET::kX, x);
        write_u32(rdram(), kTemplate + ET::kSpriteWord, 500);
        write_s32(rdram(), kTemplate + ET::kVelocity + 8, -7);
        write_s32(rdram(), kTemplate + ET::kFloor, 99);
        write_u16(rdram(), kTemplate + ET::kCountdown, countdown);
        write_u16(rdram(), kTemplate + ET::kExplosionRadius, radius);
        write_u8(rdram(), kTemplate + ET::kExplosionDamage, damage);
        write_u8(rdram(), kTemplate + ET::kKind, kind);
        write_u8(rdram(), kTemplate + ET::kIdle, idle);
        write_u8(rdram(), kTemplate + ET::kSpriteByte, 3);
        ctx()->set_u32(reg::v1, kTemplate);
        ctx()->set_u32(reg::a0, 0xA0);
        func_802C04F0(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v1), kTemplate);
        EXPECT_EQ(ctx()->u32(reg::a0), 0xA0u);
    }
    void tick() {
        calls.note("tick");
        func_802C0574(rdram(), ctx());
    }

    test::CallRecorder calls;
    bool slot_free = true;
};

TEST_F(EffectTimersTest, ACountdownOfNFiresOnTickNPlusOneAndEqualOnesInRecordOrder) {
    start(2, 1, 0, 0, 100);
    start(0, 3, 5, 2, 200);
    start(2, 4, 0, 0, 300);
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_TRUE(test::same_calls(
        calls.lines(),
        {"tick", "func_802A6274()", "sprite(80700004, 500, 200, -7, a3=0, s4=99, s5=3)", "func_802619D0(3)",
         "func_802C18D4()", "explosion(200, 0, 0, a1=5, t6=32)", "tick", "tick", "func_802A6274()",
         "sprite(80700004, 500, 100, -7, a3=0, s4=99, s5=3)", "func_802619D0(1)", "func_802A6274()",
         "sprite(80700004, 500, 300, -7, a3=0, s4=99, s5=3)", "func_802619D0(4)", "tick"}));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(read_u8(rdram(), ET::timer_at(i) + ET::kIdle), 1);
}

TEST_F(EffectTimersTest, TheSpriteComesFromTheFrameTimeAndAThirtyFirstStartIsLost) {
    gFrameTime.set(rdram(), 0xFFFFFFFF00000000ull | (5u << 4));  // k = 5 mod 3 = 2: id 6
    for (int i = 0; i < 31; ++i) start(0, 1, 0, 0, 1000 + i);
    tick();
    std::vector<std::string> sprites;
    for (const std::string& line : calls.lines())
        if (line.rfind("sprite", 0) == 0) sprites.push_back(line);
    ASSERT_EQ(sprites.size(), 30u);
    EXPECT_EQ(sprites.front(), "sprite(80700006, 500, 1000, -7, a3=0, s4=99, s5=3)");
    EXPECT_EQ(sprites.back(), "sprite(80700006, 500, 1029, -7, a3=0, s4=99, s5=3)");
}

TEST_F(EffectTimersTest, TheSecondSpriteListByKindSinkingOrTheRipple) {
    struct Case {
        uint8_t kind, sinking, ripple_active, ripple_pass;
        uint32_t second;
    };
    for (const Case& c : {Case{21, 0, 0, 0, 1}, Case{1, 1, 0, 0, 1}, Case{1, 0, 1, 1, 1}, Case{1, 0, 1, 2, 0},
                          Case{1, 0, 0, 1, 0}, Case{1, 0, 0, 0, 0}}) {
        calls.clear();
        gBuildingSinking.set(rdram(), c.sinking);
        gRippleActive.set(rdram(), c.ripple_active);
        gRipplePass.set(rdram(), c.ripple_pass);
        start(0, c.kind);
        tick();
        EXPECT_NE(calls.lines()[2].find(format("a3=%u", c.second)), std::string::npos) << calls.lines()[2];
    }
}

TEST_F(EffectTimersTest, NoCueWhileTheLoopPairIsSetTheLevelFailedOrNoSlotWasFree) {
    auto fires_with = [&](auto arrange) {
        calls.clear();
        arrange();
        start(0, 1, 4, 1);
        tick();
        return calls.lines();
    };
    const std::vector<std::string> explosion = {"explosion(2048, 0, 0, a1=4, t6=16)"};
    auto without_cue = [&](std::vector<std::string> lines) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_802619D0(1)"), 0);
        EXPECT_EQ(lines.back(), explosion[0]);
    };
    without_cue(fires_with([&] { gGameStatePendingLo.set(rdram(), 4); }));
    without_cue(fires_with([&] {
        gGameStatePendingLo.set(rdram(), 0);
        gGameStatePendingHi.set(rdram(), 1);
    }));
    without_cue(fires_with([&] {
        gGameStatePendingHi.set(rdram(), 0);
        gLevelFailed.set(rdram(), 1);
    }));
    without_cue(fires_with([&] {
        gLevelFailed.set(rdram(), 0);
        slot_free = false;
    }));
}

TEST_F(EffectTimersTest, AnEmptySpriteListSpawnsNothingButStillExplodesAndFrees) {
    start(0, 2, 3, 2);
    tick();
    EXPECT_TRUE(test::same_calls(calls.lines(), {"tick", "func_802C18D4()", "explosion(2048, 0, 0, a1=3, t6=32)"}));
    EXPECT_EQ(read_u8(rdram(), ET::timer_at(0) + ET::kIdle), 1);
}

TEST_F(EffectTimersTest, ATemplateWithItsOwnIdleByteNeverFiresAndIsOverwritten) {
    start(0, 1, 0, 0, 111, 1);
    tick();
    tick();
    EXPECT_TRUE(test::same_calls(calls.lines(), {"tick", "tick"}));
    start(0, 1, 0, 0, 222);
    EXPECT_EQ(read_s32(rdram(), ET::timer_at(0) + ET::kX), 222);
}

}  // namespace
}  // namespace qv
