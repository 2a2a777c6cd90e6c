#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

namespace Hit = HitHistoryEntry;
namespace Trigger = MessageTrigger;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kTriggers = 0x80480000;
constexpr uint32_t kOpeningSound = 0x2A;  // what the alternatives table's rows give
constexpr uint32_t kAdvisorSound = 0x2B;

class MessageTriggersTest : public qv::test::LevelObjectsTest {
protected:
    MessageTriggersTest() {
        gGameState.set(rdram(), state_lo(0x4));
        gLevelKind.set(rdram(), 1);
        calls_.on("func_8026205C", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) == 1 ? kOpeningSound : kAdvisorSound);
        });
        calls_.on("func_8029A7E4", 1);
        calls_.on("func_80277EDC", 4).real();
    }

    void update(int32_t now) { qv::call_guest(rdram(), ctx(), func_80277620, static_cast<uint32_t>(now)); }
    void start(uint32_t code, uint32_t mode, uint32_t passes, uint32_t sound) {
        qv::call_guest(rdram(), ctx(), func_80277EDC, code, mode, passes, sound);
    }
    // A pending hit of the type, then the frame's update.
    void hit(int32_t now, uint8_t type, int16_t damage, int16_t scaled) {
        gHitPending.set(rdram(), 1);
        gHitVehicleType.set(rdram(), type);
        gHitDamage.set(rdram(), damage);
        gHitDamageScaled.set(rdram(), scaled);
        update(now);
    }
    // The sounds started, without the instances the fake gave them.
    Lines played() {
        Lines ids;
        for (const std::string& event : sounds_->events()) ids.push_back(event.substr(0, event.find(" = ")));
        return ids;
    }
    uint8_t head() { return gHitHistoryHead.get(rdram()); }
    uint8_t tail() { return gHitHistoryTail.get(rdram()); }
    uint8_t strong_by_damage() { return gByte_8036CB31.get(rdram()); }
    int16_t outline(uint32_t vertex, uint32_t field) {
        return qv::read_s16(rdram(), ObjectVtx::at(gMessageOutline.address, vertex) + field);
    }
    void trigger(uint32_t i, int16_t threshold, uint8_t code, uint8_t sound) {
        const uint32_t entry = kTriggers + Trigger::kSize * i;
        qv::write_s16(rdram(), entry + Trigger::kThreshold, threshold);
        qv::write_u8(rdram(), entry + Trigger::kCode, code);
        qv::write_u8(rdram(), entry + Trigger::kMode, 1);
        qv::write_u8(rdram(), entry + Trigger::kPasses, 2);
        qv::write_u8(rdram(), entry + Trigger::kSound, sound);
        gWord_803BE6FC.set(rdram(), kTriggers);
        gWord_803BE700.set(rdram(), std::max(gWord_803BE700.get(rdram()), entry + Trigger::kSize));
    }
    uint8_t fired(uint32_t i) { return qv::read_u8(rdram(), kTriggers + Trigger::kSize * i + Trigger::kFired); }
};

TEST_F(MessageTriggersTest, TheLevelInitTakesTwoImageBuffersAndEmptiesTheRing) {
    gMessageBusy.set(rdram(), 1);
    gHitHistoryHead.set(rdram(), 7);
    gHitHistoryTail.set(rdram(), 9);
    qv::call_guest(rdram(), ctx(), func_802775C0);
    EXPECT_EQ(gMessageBusy.get(rdram()), 0);
    EXPECT_EQ(qv::read_u32(rdram(), gMessageImageBuffers.at(0)), kHeap);
    EXPECT_EQ(qv::read_u32(rdram(), gMessageImageBuffers.at(1)), kHeap + 0xC80);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 2 * 0xC80);
    EXPECT_EQ(head(), 0);
    EXPECT_EQ(tail(), 0);
}

TEST_F(MessageTriggersTest, EachVehicleTypeHasItsOwnWeakHitThresholds) {
    struct Case {
        uint8_t type;
        int16_t damage, scaled;
        uint32_t weak_by_damage, weak_by_scaled;
    };
    const Case cases[] = {
        {3, 99, 99, 1, 1},  {3, 100, 100, 0, 0}, {9, 99, 100, 1, 0}, {9, -300, 150, 1, 0},  {4, 400, 80, 1, 1},
        {4, 401, 81, 0, 0}, {5, 400, 81, 1, 0},  {5, 100, 80, 1, 1}, {0, 5000, 5000, 1, 1}, {10, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        gHitVehicleType.set(rdram(), c.type);
        gHitDamage.set(rdram(), c.damage);
        gHitDamageScaled.set(rdram(), c.scaled);
        qv::call_guest(rdram(), ctx(), func_80277D34);
        EXPECT_EQ(qv::result_u32(ctx()), c.weak_by_damage) << int(c.type) << " " << c.damage;
        qv::call_guest(rdram(), ctx(), func_80277E08);
        EXPECT_EQ(qv::result_u32(ctx()), c.weak_by_scaled) << int(c.type) << " " << c.scaled;
    }
}

TEST_F(MessageTriggersTest, AHitIsCountedFor1000FramesAndTheRingHoldsFortyNine) {
    // On foot no advisor runs; the hits are of vehicle type 3, strong by damage.
    hit(100, 3, 200, 200);
    EXPECT_EQ(tail(), 1);
    EXPECT_EQ(qv::read_s32(rdram(), Hit::at(0) + Hit::kFrame), 100);
    EXPECT_EQ(qv::read_u8(rdram(), Hit::at(0) + Hit::kVehicleType), 3);
    hit(1100, 3, 200, 200);  // 1000 frames old: still counted
    EXPECT_EQ(head(), 0);
    EXPECT_EQ(strong_by_damage(), 2);
    hit(1101, 3, 200, 200);  // 1001 frames old: dropped first
    EXPECT_EQ(head(), 1);
    EXPECT_EQ(strong_by_damage(), 2);
    EXPECT_EQ(gHitPending.get(rdram()), 0);

    qv::call_guest(rdram(), ctx(), func_802775C0);
    for (int i = 0; i < 49; ++i) hit(2000, 3, 200, 200);
    EXPECT_EQ(tail(), 49);
    EXPECT_EQ(strong_by_damage(), 49);
    hit(2001, 3, 200, 200);  // full: the 50th is not recorded
    EXPECT_EQ(tail(), 49);
    EXPECT_EQ(qv::read_s32(rdram(), Hit::at(49) + Hit::kFrame), 0);
    EXPECT_EQ(strong_by_damage(), 49);
    update(3001);  // all of them dropped; the head wraps from 49 to 0
    EXPECT_EQ(head(), 49);
    EXPECT_EQ(tail(), 49);
    EXPECT_TRUE(calls_.lines().empty());
}

TEST_F(MessageTriggersTest, TheAdvisorsFireByTheCountsOfTheirVehicleType) {
    struct Case {
        const char* name;
        uint8_t type;  // driven and hitting
        int hits;      // all alike
        int16_t damage, scaled;
        Lines golden;
        Lines sounds;
    };
    const Case cases[] = {
        {"type 3, eleven strong",
         3,
         11,
         100,
         100,
         {"func_80277EDC(0, 1, 3, 0xB2)", "func_8029A7E4(0x8030C598)"},
         {"play(178)"}},
        {"type 5, sixteen strong",
         5,
         16,
         401,
         81,
         {"func_80277EDC(3, 1, 1, 0x63)", "func_8029A7E4(0x8030C570)"},
         {"play(99)"}},
        {"type 4, forty-one strong",
         4,
         41,
         401,
         81,
         {"func_8026205C(4)", "func_80277EDC(4, 1, 1, 0x2B)", "func_8029A7E4(0x8030C584)"},
         {"play(43)"}},
        {"type 9, twenty-six strong",
         9,
         26,
         100,
         100,
         {"func_8026205C(4)", "func_80277EDC(4, 1, 1, 0x2B)", "func_8029A7E4(0x8030C5AC)"},
         {"play(43)"}},
        {"type 9, six strong by damage only",
         9,
         6,
         100,
         99,
         {"func_80277EDC(1, 1, 3, 0xB3)", "func_8029A7E4(0x8030C5C0)"},
         {"play(179)"}},
        {"type 5, thirty-one weak",
         5,
         31,
         400,
         80,
         {"func_80277EDC(2, 1, 2, 0x58)", "func_8029A7E4(0x8030C5D4)"},
         {"play(88)"}},
        {"type 9 has no weak-hit advisor", 9, 31, 99, 99, {}, {}},
        {"type 10 has none", 10, 45, 500, 500, {}, {}},
    };
    for (const Case& c : cases) {
        qv::call_guest(rdram(), ctx(), func_802775C0);
        gVehicleType.set(rdram(), c.type);
        calls_.clear();
        sounds_->clear();
        for (int i = 0; i < c.hits; ++i) hit(200, c.type, c.damage, c.scaled);
        EXPECT_TRUE(same_calls(calls_.lines(), c.golden)) << c.name;
        EXPECT_EQ(played(), c.sounds) << c.name;
        EXPECT_EQ(tail(), c.golden.empty() ? c.hits : 0) << c.name;
        gMessageBusy.set(rdram(), 0);
    }
}

TEST_F(MessageTriggersTest, TwoAdvisorsInOneStepTheSecondFindsTheWindowBusyButStillEmptiesAndPrints) {
    // Hits made on foot, as type 3: 31 weak ones and 5 strong by damage, all weak by scaled damage.
    for (int i = 0; i < 31; ++i) hit(10, 3, 50, 50);
    for (int i = 0; i < 5; ++i) hit(10, 3, 200, 50);
    EXPECT_TRUE(calls_.lines().empty());
    gVehicleType.set(rdram(), 3);
    hit(11, 3, 200, 50);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_80277EDC(1, 1, 3, 0xB3)", "func_8029A7E4(0x8030C5C0)",
                                            "func_80277EDC(2, 1, 2, 0x58)", "func_8029A7E4(0x8030C5D4)"}));
    EXPECT_EQ(played(), Lines{"play(179)"});
    EXPECT_EQ(gMessageCode.get(rdram()), 1);
    EXPECT_EQ(head(), 0);
    EXPECT_EQ(tail(), 0);
    EXPECT_EQ(strong_by_damage(), 6);  // the counts of the step stay
}

TEST_F(MessageTriggersTest, TheOpeningMessageStartsAtFrameFiftyUnlessTheLevelFailedOrAMessageShows) {
    struct Case {
        const char* name;
        int32_t now;
        uint8_t failed, busy;
        Lines golden;
        uint8_t code_after;
    };
    const Case cases[] = {
        {"frame 50", 50, 0, 0, {"func_8026205C(1)", "func_80277EDC(2, 1, 2, 0x2A)"}, 2},
        {"a failed level", 50, 1, 0, {}, 9},
        {"a message shows", 50, 0, 1, {"func_8026205C(1)", "func_80277EDC(2, 1, 2, 0x2A)"}, 9},
        {"frame 49", 49, 0, 0, {}, 9},
        {"frame 51", 51, 0, 0, {}, 9},
    };
    for (const Case& c : cases) {
        calls_.clear();
        gLevelFailed.set(rdram(), c.failed);
        gMessageBusy.set(rdram(), c.busy);
        gMessageCode.set(rdram(), 9);
        update(c.now);
        EXPECT_TRUE(same_calls(calls_.lines(), c.golden)) << c.name;
        EXPECT_EQ(gMessageCode.get(rdram()), c.code_after) << c.name;
    }
}

TEST_F(MessageTriggersTest, ATriggerFiresOnceInTheFirstFrameLevelObjectBIsBeyondIt) {
    gTrackedObjectMode.set(rdram(), 1);
    trigger(0, 10, 3, 0);
    struct Step {
        int32_t z;  // world units
        uint8_t fired;
        size_t calls;
    };
    const Step steps[] = {{320, 0, 0}, {351, 0, 0}, {352, 1, 1}, {2000, 1, 1}};
    for (const Step& s : steps) {
        qv::write_s32(rdram(), gRouteObjectPos.at(2), s.z);
        update(100);
        EXPECT_EQ(fired(0), s.fired) << s.z;
        EXPECT_EQ(calls_.lines().size(), s.calls) << s.z;
    }
    EXPECT_EQ(gMessageCode.get(rdram()), 3);

    // Without level object B no trigger is looked at.
    gTrackedObjectMode.set(rdram(), 0);
    trigger(1, -100, 1, 0);
    update(101);
    EXPECT_EQ(fired(1), 0);
}

TEST_F(MessageTriggersTest, SeveralTriggersFireInOneFrameAndOneMessageStarts) {
    gTrackedObjectMode.set(rdram(), 1);
    qv::write_s32(rdram(), gRouteObjectPos.at(2), -11 * 32);  // z = -11
    trigger(0, -20, 1, 12);
    trigger(1, -12, 4, 13);
    trigger(2, -11, 0, 14);  // equal: not passed
    update(100);
    EXPECT_TRUE(same_calls(calls_.lines(), {"func_80277EDC(1, 1, 2, 0xC)", "func_80277EDC(4, 1, 2, 0xD)"}));
    EXPECT_EQ(played(), Lines{"play(12)"});
    EXPECT_EQ(fired(0), 1);
    EXPECT_EQ(fired(1), 1);
    EXPECT_EQ(fired(2), 0);
    EXPECT_EQ(gMessageCode.get(rdram()), 1);
}

TEST_F(MessageTriggersTest, AMessageStartsOnlyInItsGameStatesAndWhileTheWindowIsFree) {
    struct Case {
        GameState state;
        uint8_t busy;
        bool starts;
    };
    const Case cases[] = {
        {state_lo(0x4), 0, true},    {state_lo(0x8), 0, true},        {state_lo(0x200), 0, true},
        {state_lo(0x2000), 0, true}, {state_lo(0x04000000), 0, true}, {state_hi(0x20000000), 0, true},
        {state_lo(0x1), 0, false},   {state_lo(0x100), 0, false},     {state_hi(0x10000000), 0, false},
        {state_lo(0x4), 1, false},
    };
    for (const Case& c : cases) {
        sounds_->clear();
        gGameState.set(rdram(), c.state);
        gMessageBusy.set(rdram(), c.busy);
        gMessagePasses.set(rdram(), 0);
        start(0x102, 0x101, 0x207, 0x16C);  // the low byte of each
        EXPECT_EQ(gMessagePasses.get(rdram()), c.starts ? 7 : 0) << c.state.hi << " " << c.state.lo;
        EXPECT_EQ(played().size(), c.starts ? 1u : 0u) << c.state.hi << " " << c.state.lo;
        if (c.starts) {
            EXPECT_EQ(played()[0], "play(108)");
        }
    }
}

TEST_F(MessageTriggersTest, EachCodeSetsItsSequenceAndWindowSide) {
    struct Case {
        uint8_t code;
        uint32_t level_kind;
        uint8_t images;
        uint32_t sequence;
        uint8_t frames;
        int side;
    };
    const Case cases[] = {
        {0, 1, 13, 0x802FBDD0, 1, 0}, {1, 1, 21, 0x802FBDEC, 1, 1}, {2, 1, 21, 0x802FBE18, 2, 0},
        {3, 1, 30, 0x802FBE44, 1, 1}, {4, 1, 34, 0x802FBE80, 1, 0}, {0, 2, 13, 0x802FBDD0, 1, 1},
        {4, 4, 34, 0x802FBE80, 1, 1},
    };
    const int16_t corners[2][3][2] = {{{32, 68}, {84, 73}, {26, 13}}, {{238, 222}, {290, 227}, {232, 167}}};
    for (const Case& c : cases) {
        gMessageBusy.set(rdram(), 0);
        gLevelKind.set(rdram(), c.level_kind);
        for (uint32_t a = 0x8036CB35; a <= 0x8036CB3A; ++a) qv::write_u8(rdram(), a, 0x55);
        gMessageDrawTimer.set(rdram(), 0x55);
        start(c.code, 1, 3, 0);
        EXPECT_EQ(gMessageBusy.get(rdram()), 1);
        EXPECT_EQ(gMessageCode.get(rdram()), c.code);
        EXPECT_EQ(gMessageImageCount.get(rdram()), c.images) << int(c.code);
        EXPECT_EQ(gMessageSequence.get(rdram()), c.sequence) << int(c.code);
        EXPECT_EQ(gMessageFramesPerImage.get(rdram()), c.frames) << int(c.code);
        EXPECT_EQ(gMessageMode.get(rdram()), 1);
        EXPECT_EQ(gMessagePasses.get(rdram()), 3);
        for (uint32_t a : {0x8036CB36u, 0x8036CB37u, 0x8036CB39u, 0x8036CB3Au, gMessageDrawTimer.address})
            EXPECT_EQ(qv::read_u8(rdram(), a), 0) << std::hex << a;
        const uint32_t vertices[] = {0, 5, 7};
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(outline(vertices[i], ObjectVtx::kX), corners[c.side][i][0]) << int(c.code) << " " << c.level_kind;
            EXPECT_EQ(outline(vertices[i], ObjectVtx::kY), corners[c.side][i][1]) << int(c.code) << " " << c.level_kind;
        }
    }
    EXPECT_TRUE(played().empty());
}

TEST_F(MessageTriggersTest, ACodeBeyondTheSequencesKeepsThemAndTakesSideZeroOnKindOneLevels) {
    for (uint32_t kind : {1u, 2u}) {
        gMessageBusy.set(rdram(), 0);
        gLevelKind.set(rdram(), kind);
        gMessageImageCount.set(rdram(), 77);
        gMessageSequence.set(rdram(), 0x80401234);
        gMessageFramesPerImage.set(rdram(), 5);
        qv::write_s16(rdram(), ObjectVtx::at(gMessageOutline.address, 0) + ObjectVtx::kX, -1);
        start(5, 0, 1, 0);
        EXPECT_EQ(gMessageBusy.get(rdram()), 1);
        EXPECT_EQ(gMessageCode.get(rdram()), 5);
        EXPECT_EQ(gMessageImageCount.get(rdram()), 77);
        EXPECT_EQ(gMessageSequence.get(rdram()), 0x80401234u);
        EXPECT_EQ(gMessageFramesPerImage.get(rdram()), 5);
        EXPECT_EQ(outline(0, ObjectVtx::kX), kind == 1 ? 32 : 238) << kind;
    }
}

TEST_F(MessageTriggersTest, CancelClearsOnlyTheBusyFlag) {
    start(3, 1, 4, 0);
    gMessageImage.set(rdram(), 6);
    gMessagePassesDone.set(rdram(), 2);
    const std::vector<uint8_t> before = guest_bytes(0x8036CB35, 0x1C);
    qv::call_guest(rdram(), ctx(), func_80278318);
    EXPECT_EQ(gMessageBusy.get(rdram()), 0);
    EXPECT_EQ(guest_bytes(0x8036CB35, 0x1C), before);
}

}  // namespace
