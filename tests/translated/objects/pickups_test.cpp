#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/exact_line.h"
#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using qv::test::GfxRows;

constexpr uint32_t kCollected = 0x803FBBE0;  // gPickupAnimCollected
constexpr uint32_t kIdle = 0x803FBEE0;
constexpr uint32_t kMainList = 0x80490000;
constexpr uint32_t kSubLists = 0x80491000;
constexpr uint32_t kMatrices = 0x80492000;

class PickupsTest : public qv::test::LevelObjectsTest {
protected:
    // Loads pickups from level entries {x, y, z, tag}.
    void load(std::initializer_list<int16_t> halves) {
        level_list(0x28, halves);
        ctx()->set_u32(qv::reg::t0, kLevelBlock);
        func_802CEAA0(rdram(), ctx());
    }
    uint32_t buffer(uint32_t i) { return qv::read_u32(rdram(), gPickupPartBuffers.at(i)); }
    bool taken(uint32_t i) { return qv::read_u16(rdram(), PickupRecord::at(i) + PickupRecord::kCollected) != 0; }
    void step() { qv::call_guest(rdram(), ctx(), func_802CF1A4); }
    uint32_t draw(uint32_t frame_buffer) {
        qv::call_guest(rdram(), ctx(), func_802CEEFC, kMainList, frame_buffer, kSubLists, kMatrices);
        return qv::result_u32(ctx());
    }
    // A model section whose list offsets are fixed.
    void model_offsets() {
        seed_words(kSection + 0x10, {0x100, 0x40, 0x200, 0, 0, 0x300, 0, 0x380});
    }
};

TEST_F(PickupsTest, ALevelWithoutPickupsLoadsNothingAndDrawsNothing) {
    seed_bytes(PickupRecord::at(0), std::vector<uint8_t>(40, 0xAA));
    load({});
    EXPECT_EQ(gPickupCount.get(rdram()), 0);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);
    EXPECT_TRUE(calls_.lines().empty());
    EXPECT_EQ(draw(0), kMainList);
    EXPECT_EQ(qv::read_u32(rdram(), kMainList), 0u);
    step();
    qv::call_guest(rdram(), ctx(), func_802CF5B0);
    qv::call_guest(rdram(), ctx(), func_802CF628);
    EXPECT_TRUE(calls_.lines().empty());
    EXPECT_EQ(guest_bytes(PickupRecord::at(0), 40), std::vector<uint8_t>(40, 0xAA));
}

TEST_F(PickupsTest, TheLoadBuildsRecordsBoxesBuffersAndBothAnimationStates) {
    load({10, 20, -30, 7, 100, 0, 5, 9});
    EXPECT_EQ(gPickupCount.get(rdram()), 2);
    EXPECT_EQ(gPickupModel.get(rdram()), kSection);
    const uint32_t r = PickupRecord::at(0);
    EXPECT_EQ(guest_words(r, 4), (std::vector<uint32_t>{320, 640, static_cast<uint32_t>(-960), 640}));
    EXPECT_EQ(qv::read_u16(rdram(), r + PickupRecord::kCollected), 0);
    EXPECT_EQ(qv::read_u16(rdram(), r + PickupRecord::kTag), 7);
    EXPECT_EQ(qv::read_u16(rdram(), PickupRecord::at(1) + PickupRecord::kTag), 9);

    // Culling box corners of pickup 1 around (100, 0, 5).
    const int16_t expected[8][3] = {{90, 0, -5},   {90, 20, -5},  {110, 0, -5}, {110, 20, -5},
                                    {90, 0, 25},   {90, 20, 25},  {110, 0, 25}, {110, 20, 25}};
    for (uint32_t k = 0; k < 8; ++k) {
        const Vertex v = read_vertex(ObjectVtx::at(PickupCullBox::at(1), k));
        EXPECT_EQ(v.x, expected[k][0]) << k;
        EXPECT_EQ(v.y, expected[k][1]) << k;
        EXPECT_EQ(v.z, expected[k][2]) << k;
    }

    const uint32_t heap = kHeap + 0x1000;  // past the section the loader took
    for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(buffer(b), heap + 0x300 * b);
    EXPECT_EQ(gHeapTop.get(rdram()), heap + 0xC00);

    auto hex = [](uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", v);
        return std::string(text);
    };
    const std::string c = hex(kCollected), i = hex(kIdle);
    const std::string b0 = hex(heap), b1 = hex(heap + 0x300), b2 = hex(heap + 0x600), b3 = hex(heap + 0x900);
    const std::vector<std::string> golden = {
        "section(t3=150) = 0x80600000",
        "anim_setup(t0=" + c + ", t1=0x80600000, v1=" + b0 + ", a0=" + b1 + ")",
        "speed(" + c + ", 0, 0x64)", "direction(" + c + ", 0, 0)", "mode(" + c + ", 0, 0)",
        "sub_part(" + c + ", 0, 0, 0)", "start(" + c + ", 0, 1)",
        "anim_pass(t0=" + c + ", v0=" + b0 + ", v1=" + b1 + ")",
        "rewind(" + c + ", 0)", "start(" + c + ", 0, 1)",
        "anim_pass(t0=" + c + ", v0=" + b1 + ", v1=" + b0 + ")",
        "speed(" + c + ", 1, 2)", "direction(" + c + ", 1, 0)", "mode(" + c + ", 1, 0)", "start(" + c + ", 1, -1)",
        "speed(" + c + ", 2, 2)", "direction(" + c + ", 2, 0)", "mode(" + c + ", 2, 0)", "start(" + c + ", 2, -1)",
        "anim_setup(t0=" + i + ", t1=0x80600000, v1=" + b2 + ", a0=" + b3 + ")",
        "speed(" + i + ", 0, 0x64)", "direction(" + i + ", 0, 0)", "mode(" + i + ", 0, 0)",
        "sub_part(" + i + ", 0, 0, 0)", "start(" + i + ", 0, 1)",
        "anim_pass(t0=" + i + ", v0=" + b2 + ", v1=" + b3 + ")",
        "rewind(" + i + ", 0)", "start(" + i + ", 0, 1)",
        "anim_pass(t0=" + i + ", v0=" + b3 + ", v1=" + b2 + ")",
    };
    EXPECT_TRUE(qv::test::same_calls(calls_.lines(), golden));
}

TEST_F(PickupsTest, ASetOfOneOwnsBitZeroAndOfTwoTheFirstOwnsBitOne) {
    struct Case {
        std::initializer_list<int16_t> entries;
        std::vector<bool> taken;
        std::vector<std::string> saved;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {true}, {"func_80285AB0(1)"}},
        {{0, 0, 0, 0, 50, 0, 0, 1}, {true, true}, {"func_80285AB0(2)", "func_80285AB0(1)"}},
        {{0, 0, 0, 0, 50, 0, 0, 1}, {false, true}, {"func_80285AB0(1)"}},
        {{0, 0, 0, 0, 50, 0, 0, 1}, {true, false}, {"func_80285AB0(2)"}},
    };
    for (const Case& c : cases) {
        load(c.entries);
        for (uint32_t i = 0; i < c.taken.size(); ++i) {
            qv::write_u16(rdram(), PickupRecord::at(i) + PickupRecord::kCollected, c.taken[i] ? 1 : 0);
        }
        calls_.clear();
        qv::call_guest(rdram(), ctx(), func_802CF5B0);
        EXPECT_EQ(calls_.lines(), c.saved);
    }
}

TEST_F(PickupsTest, TheRestoreReadsEachBitAndLeavesTheAnimationAlone) {
    load({0, 0, 0, 0, 50, 0, 0, 1});
    const std::vector<uint8_t> channels = guest_bytes(kCollected, 2 * 768);
    calls_.clear();
    calls_.on("func_80285B10", 1).returns({1, 0});
    qv::call_guest(rdram(), ctx(), func_802CF628);
    EXPECT_EQ(calls_.lines(), (std::vector<std::string>{"func_80285B10(2)", "func_80285B10(1)"}));
    EXPECT_TRUE(taken(0));
    EXPECT_FALSE(taken(1));
    EXPECT_EQ(guest_bytes(kCollected, 2 * 768), channels);
}

TEST_F(PickupsTest, APickupIsTakenWhenTheRoundedDistanceIsBelow76) {
    struct Case {
        int32_t dx, dy, dz;  // level units; squares 5700 and 5701
        bool taken;
    };
    for (const Case& c : {Case{70, 28, 4, true}, Case{74, 15, 0, false}, Case{-70, -28, -4, true}}) {
        load({0, 0, 0, 0});
        set_player(c.dx * 32, c.dy * 32 + 31, c.dz * 32);  // the low five bits are dropped
        step();
        EXPECT_EQ(taken(0), c.taken) << c.dx;
    }
}

TEST_F(PickupsTest, TakingOneRestartsTheCollectedStateAndReplacesTheEffects) {
    load({3, 4, 5, 0, 500, 0, 0, 1});
    set_player(3 * 32, 4 * 32, 5 * 32);
    calls_.clear();
    sounds_->clear();
    step();
    EXPECT_TRUE(taken(0));
    EXPECT_FALSE(taken(1));
    std::vector<std::string> golden = {"key(0x803FBBE0, 2, 0, 0)", "key(0x803FBBE0, 1, 0, 0)", "func_80285B68()",
                                       "func_80285CA0()", "func_802A5E60()", "func_802C049C()"};
    qv::test::append_lines(golden, {"effect(v1=0x803F3FF8)"}, 24);
    EXPECT_TRUE(qv::test::same_calls(calls_.lines(), golden));
    ASSERT_EQ(sounds_->events().size(), 1u);
    EXPECT_EQ(sounds_->events()[0].rfind("play(94)", 0), 0u);

    ASSERT_EQ(effects_.size(), 24u);
    for (uint32_t k = 0; k < 24; ++k) {
        const std::vector<uint8_t>& e = effects_[k];
        auto word = [&](uint32_t at) { return uint32_t{e[at]} << 24 | uint32_t{e[at + 1]} << 16 | uint32_t{e[at + 2]} << 8 | e[at + 3]; };
        EXPECT_EQ(word(0), 3u << 16) << k;
        EXPECT_EQ(word(4), (4u << 16) + k * 0xA0000) << k;
        EXPECT_EQ(word(8), 5u << 16) << k;
        EXPECT_EQ(word(12), 50000 + 14000 * k) << k;
        for (uint32_t w = 16; w <= 36; w += 4) EXPECT_EQ(word(w), 0u) << k << " +" << w;
        EXPECT_EQ(word(40), 0xFC180000u) << k;
        EXPECT_EQ(uint32_t{e[44]} << 8 | e[45], k);
        EXPECT_EQ(e[46], 0);
        EXPECT_EQ(e[48], 0);
        EXPECT_EQ(e[49], 21);
        EXPECT_EQ(e[52], 0);
        EXPECT_EQ(e[53], 0);
    }
    calls_.clear();
    step();  // a taken pickup is not taken again
    EXPECT_TRUE(calls_.lines().empty());
}

TEST_F(PickupsTest, TheDrawCallsOneSubListPerPickupWithItsMatrixAndStateBuffer) {
    load({1, 2, 3, 0, -4, 5, 6, 1});
    model_offsets();
    qv::write_u16(rdram(), PickupRecord::at(1) + PickupRecord::kCollected, 1);
    for (uint32_t frame_buffer : {0u, 1u}) {
        calls_.clear();
        const uint32_t end = draw(frame_buffer);
        const uint32_t idle = buffer(frame_buffer == 0 ? 2 : 3), taken_buffer = buffer(frame_buffer == 0 ? 0 : 1);
        EXPECT_TRUE(same_f3d(kMainList, end,
                             {{0xBC001806, 0x00600040},
                              {0xBC001C06, idle - 0x80000000},
                              {0x06000000, kSubLists - 0x80000000},
                              {0xBC001C06, taken_buffer - 0x80000000},
                              {0x06000000, kSubLists + 56 - 0x80000000}}));
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t sub = kSubLists + 56 * i;
            EXPECT_TRUE(same_f3d(sub, sub + 56,
                                 {{0x04700080, 0x803FBAB0 + 128 * i},
                                  {0xBE000000, 0x00000140},
                                  {0x01040040, kMatrices + 64 * i - 0x80000000},
                                  {0x06000000, 0x00600300},
                                  {0x06000000, 0x00600380},
                                  {0xBD000000, 0},
                                  {0xB8000000, 0}}));
        }
        // Matrix 1: the translation (-4, 5, 6) level units, integer halves of the last row.
        EXPECT_EQ(qv::read_u16(rdram(), kMatrices + 64 + 24), 0xFFFC);
        EXPECT_EQ(qv::read_u16(rdram(), kMatrices + 64 + 26), 5);
        EXPECT_EQ(qv::read_u16(rdram(), kMatrices + 64 + 28), 6);
        EXPECT_EQ(qv::read_u16(rdram(), kMatrices + 64 + 30), 1);
        const std::vector<std::string> passes = lines_with("anim_pass");
        ASSERT_EQ(passes.size(), 1u);
        char line[96];
        std::snprintf(line, sizeof line, "anim_pass(t0=0x803FBBE0, v0=0x%X, v1=0x%X)", buffer(frame_buffer),
                      buffer(1 - frame_buffer));
        EXPECT_EQ(passes[0], line);
    }
}

using PickupsDeathTest = PickupsTest;

TEST_F(PickupsDeathTest, AThirdEntryEndsTheLoadBeforeItOverwritesTheModelPointer) {
    EXPECT_EXIT(load({0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}), testing::ExitedWithCode(71),
                qv::test::fatal_line("gPickups", kLevelBlock + 0x100 + 0x28 * 0x40 + 16));
}

}  // namespace
