#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::RegisterSet;
using qv::test::CallRecorder;
using qv::test::fatal_line;
using qv::test::same_calls;
namespace reg = qv::reg;

constexpr uint32_t kBlock = 0x80200000;
constexpr uint32_t kHeights = 0x80201000;
constexpr uint32_t kTestList = 0x80300000;
constexpr uint32_t kVertices = 0x80300800;
constexpr uint32_t kListSize = 0x128;
constexpr int16_t kCellX = 100, kCellZ = 200;
constexpr uint32_t kNotVisible = 0xE8000000;

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// A level of width x height grid A cells and a scheduler that runs the box
// test: it reads the box back from the vertices and answers visible when the
// box holds one of the visible cells.
class CellVisibilityTest : public qv::test::GuestTest {
protected:
    void level(int16_t width, int16_t height) {
        width_ = width;
        tested.clear();
        calls.clear();
        qv::write_s16(rdram(), kBlock + 0, width);
        qv::write_s16(rdram(), kBlock + 2, height);
        qv::write_s16(rdram(), kBlock + 4, kCellX);
        qv::write_s16(rdram(), kBlock + 6, kCellZ);
        qv::write_u32(rdram(), kBlock + 0x48, kHeights - kBlock);
        qv::write_u16(rdram(), GridInfo::at(0) + GridInfo::kWidth, static_cast<uint16_t>(width));
        qv::write_u16(rdram(), GridInfo::at(0) + GridInfo::kHeight, static_cast<uint16_t>(height));
        for (int cell = 0; cell < width * height; ++cell) {
            qv::write_s16(rdram(), kHeights + 4 * cell, static_cast<int16_t>(-10 * cell));
            qv::write_s16(rdram(), kHeights + 4 * cell + 2, static_cast<int16_t>(10 * cell + 5));
        }
        calls.on("osSendMesg", 3).effect([this](uint8_t* r, GuestCpuContext*) {
            const Rect box = box_in_vertices();
            tested.push_back(box);
            bool visible = false;
            for (int y = box.y; y < box.y + box.h; ++y) {
                for (int x = box.x; x < box.x + box.w; ++x) visible = visible || visible_cells.count(y * width_ + x) != 0;
            }
            qv::write_u32(r, gVisTestOutput.address, answer_override ? *answer_override : visible ? 0u : kNotVisible);
        });
        calls.on("func_80285110", 1);
        calls.on("guest_empty_function", 2);
    }

    Rect box_in_vertices() {
        const int x0 = qv::read_s16(rdram(), kVertices) / kCellX, z0 = qv::read_s16(rdram(), kVertices + 4) / kCellZ;
        const int x1 = qv::read_s16(rdram(), kVertices + 32) / kCellX, z1 = qv::read_s16(rdram(), kVertices + 36) / kCellZ;
        return {x0, z0, x1 - x0, z1 - z0};
    }

    void step() {
        ctx()->set_u32(reg::a0, kBlock);
        ctx()->set_u32(reg::a1, kTestList);
        ctx()->set_u32(reg::a2, kVertices);
        ctx()->set_u32(reg::a3, kListSize);
        func_802A467C(rdram(), ctx());
    }

    void reset(uint32_t pause) {
        ctx()->set_u32(reg::a0, pause);
        func_802A45D4(rdram(), ctx());
    }

    std::vector<int> visible_list() {
        std::vector<int> cells;
        for (uint32_t i = 0;; ++i) {
            const int cell = qv::read_s16(rdram(), gVisibleCells.at(i));
            cells.push_back(cell);
            if (cell == -1) return cells;
        }
    }

    std::vector<Rect> stack() {
        std::vector<Rect> rects;
        for (uint32_t r = gVisRects.address; r < gVisRectTop.get(rdram()); r += 8) {
            rects.push_back({qv::read_s16(rdram(), r), qv::read_s16(rdram(), r + 2), qv::read_s16(rdram(), r + 4),
                             qv::read_s16(rdram(), r + 6)});
        }
        return rects;
    }

    void seed_found(std::initializer_list<int16_t> cells) {
        uint32_t end = gFoundCells.address;
        for (int16_t cell : cells) {
            qv::write_s16(rdram(), end, cell);
            end += 2;
        }
        gFoundCellsEnd.set(rdram(), end);
    }

    CallRecorder calls;
    std::set<int> visible_cells;
    std::vector<Rect> tested;
    std::optional<uint32_t> answer_override;
    int width_ = 0;
};

TEST_F(CellVisibilityTest, APauseOfTenSkipsTenStepsAndTheEleventhPublishesEveryCell) {
    level(2, 2);
    reset(10);
    qv::write_s16(rdram(), gVisibleCells.at(0), -1);  // a stale list the pause must leave alone
    for (int i = 0; i < 10; ++i) step();
    EXPECT_TRUE(tested.empty());
    EXPECT_EQ(visible_list(), (std::vector<int>{-1}));
    EXPECT_EQ(gVisPause.get(rdram()), 0);
    step();
    EXPECT_EQ(tested, (std::vector<Rect>{{0, 0, 2, 2}}));
    EXPECT_EQ(visible_list(), (std::vector<int>{0, 1, 2, 3, -1}));
    EXPECT_EQ(gFoundCellsEnd.get(rdram()), gFoundCells.address);
}

TEST_F(CellVisibilityTest, AOneByOneGridIsVisibleWithoutATask) {
    level(1, 1);
    func_802A4510(rdram(), ctx());
    step();
    step();
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(visible_list(), (std::vector<int>{0, -1}));
}

TEST_F(CellVisibilityTest, AVisibleRectangleSplitsIntoItsNonEmptyQuarters) {
    struct Case {
        int16_t width, height;
        std::vector<Rect> pushed;
    };
    const Case cases[] = {
        {3, 2, {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 1}, {1, 1, 2, 1}}},
        {1, 2, {{0, 0, 1, 1}, {0, 1, 1, 1}}},
        {2, 1, {{0, 0, 1, 1}, {1, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        level(c.width, c.height);
        visible_cells = {0};
        func_802A4510(rdram(), ctx());
        step();
        EXPECT_EQ(stack(), c.pushed);
    }
}

TEST_F(CellVisibilityTest, APassFindsTheVisibleCellsAndTheNextPassPublishesThemInOrder) {
    level(4, 4);
    visible_cells = {10, 5, 6};
    func_802A4510(rdram(), ctx());
    step();  // publishes the reset's cells and tests the whole grid
    int steps = 1;
    while (gVisRectTop.get(rdram()) != gVisRects.address) {
        step();
        ++steps;
    }
    EXPECT_EQ(visible_list(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1}));
    // Each visible rectangle's quarters are tested last pushed first, down to single cells.
    EXPECT_EQ(tested, (std::vector<Rect>{{0, 0, 4, 4}, {2, 2, 2, 2}, {3, 3, 1, 1}, {2, 3, 1, 1}, {3, 2, 1, 1},
                                         {2, 2, 1, 1}, {0, 2, 2, 2}, {2, 0, 2, 2}, {3, 1, 1, 1}, {2, 1, 1, 1},
                                         {3, 0, 1, 1}, {2, 0, 1, 1}, {0, 0, 2, 2}, {1, 1, 1, 1}, {0, 1, 1, 1},
                                         {1, 0, 1, 1}, {0, 0, 1, 1}}));
    EXPECT_EQ(gFoundCellsEnd.get(rdram()), gFoundCells.at(3));
    EXPECT_EQ((std::vector<int>{qv::read_s16(rdram(), gFoundCells.at(0)), qv::read_s16(rdram(), gFoundCells.at(1)),
                                qv::read_s16(rdram(), gFoundCells.at(2))}),
              (std::vector<int>{10, 6, 5}));
    EXPECT_EQ(steps, 17);
    step();
    EXPECT_EQ(visible_list(), (std::vector<int>{5, 6, 10, -1}));
}

TEST_F(CellVisibilityTest, FoundCellsArePublishedAscending) {
    level(4, 3);
    func_802A4510(rdram(), ctx());
    seed_found({7, 3, 9, 3});
    step();
    EXPECT_EQ(visible_list(), (std::vector<int>{3, 3, 7, 9, -1}));
}

TEST_F(CellVisibilityTest, OnlyTheNoTriangleWordMeansNotVisible) {
    const std::pair<uint32_t, bool> cases[] = {{0, true}, {kNotVisible, false}, {0xE7000000, true}, {0xB8000000, true}};
    for (const auto& [word, visible] : cases) {
        SCOPED_TRACE(word);
        level(2, 2);
        func_802A4510(rdram(), ctx());
        answer_override = word;
        step();
        EXPECT_EQ(stack().size(), visible ? 4u : 0u);
    }
}

TEST_F(CellVisibilityTest, AnInvisibleGridEndsThePassAndTheNextStepPublishesNoCell) {
    level(3, 3);
    func_802A4510(rdram(), ctx());
    step();
    EXPECT_TRUE(stack().empty());
    EXPECT_EQ(visible_list(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, -1}));
    step();
    EXPECT_EQ(visible_list(), (std::vector<int>{-1}));
    EXPECT_EQ(tested.size(), 2u);
}

TEST_F(CellVisibilityTest, TheBoxTestSendsItsTaskAndWaitsForItsMessage) {
    level(3, 2);
    func_802A4510(rdram(), ctx());
    step();
    EXPECT_TRUE(same_calls(calls.lines(), {"guest_empty_function(0x80300800, 0x80)",
                                           "guest_empty_function(0x803BE740, 0x40)",
                                           "guest_empty_function(0x803BEB80, 0x20)",
                                           "osSendMesg(0x80315440, 0x803BE740, 1)", "func_80285110(0x4D3)"}));
    EXPECT_EQ(guest_words(gVisTestTask.address + 0x08, 21),
              (std::vector<uint32_t>{1, 0, 1, 0, 0x802E6820, 0xD0, 0x802E77B0, 0x1000, 0x8030EE60, 0x800, 0x803BE780,
                                     0x400, 0x803BEB80, 0x803C2B80, kTestList, kListSize, 0x8036AFB0, 0x900,
                                     0x803156D8, 0x803153D8, 0x4D3}));
}

TEST_F(CellVisibilityTest, TheBoxSpansTheRectangleFromItsLowestToItsHighestCell) {
    level(3, 2);
    func_802A4510(rdram(), ctx());
    visible_cells = {4};
    step();
    step();  // {1, 1, 2, 1}, last pushed by the whole grid: cells 4 and 5, heights -50 .. 55
    EXPECT_EQ(tested.back(), (Rect{1, 1, 2, 1}));
    std::vector<int> box;
    for (uint32_t v = 0; v < 8; ++v) {
        for (uint32_t k = 0; k < 3; ++k) box.push_back(qv::read_s16(rdram(), kVertices + 16 * v + 2 * k));
    }
    EXPECT_EQ(box, (std::vector<int>{100, -50, 200, 300, -50, 200, 300, -50, 400, 100, -50, 400,  //
                                     100, 55, 200, 300, 55, 200, 300, 55, 400, 100, 55, 400}));
}

TEST_F(CellVisibilityTest, TheStepKeepsTheSavedRegisters) {
    level(2, 2);
    func_802A4510(rdram(), ctx());
    for (int r = 1; r < 32; ++r) {
        if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
    }
    const GuestCpuContext before = *ctx();
    step();
    const uint32_t kept = RegisterSet::gprs({reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::s5, reg::s6, reg::s7,
                                             reg::gp, reg::sp, reg::fp, reg::ra})
                              .gpr_mask();
    EXPECT_EQ(qv::changed_registers(before, *ctx()).gpr_mask() & kept, 0u);
}

using CellVisibilityDeathTest = CellVisibilityTest;

TEST_F(CellVisibilityDeathTest, EachFixedListEndsTheProgramBeforeItOverruns) {
    level(10, 10);
    EXPECT_EXIT(func_802A4510(rdram(), ctx()), testing::ExitedWithCode(71),
                fatal_line("visible_cells_overflow", 0x803C30A8));
    level(10, 9);
    func_802A4510(rdram(), ctx());
    gFoundCellsEnd.set(rdram(), gFoundCells.at(100));  // a pass that found 100 cells
    EXPECT_EXIT(step(), testing::ExitedWithCode(71), fatal_line("visible_cells_overflow", 0x803C30A8));
    visible_cells = {0};
    gFoundCellsEnd.set(rdram(), gFoundCells.at(100));
    gVisRectTop.set(rdram(), gVisRects.address + 8);
    qv::write_s16(rdram(), gVisRects.address + 4, 1);
    qv::write_s16(rdram(), gVisRects.address + 6, 1);
    EXPECT_EXIT(step(), testing::ExitedWithCode(71), fatal_line("found_cells_overflow", 0x803C3178));
    gVisRectTop.set(rdram(), gVisRects.at(4 * 100));
    qv::write_s16(rdram(), gVisRects.at(4 * 99 + 2), 2);
    qv::write_s16(rdram(), gVisRects.at(4 * 99 + 3), 2);
    EXPECT_EXIT(step(), testing::ExitedWithCode(71), fatal_line("vis_rects_overflow", 0x803C2B90));
}

}  // namespace
