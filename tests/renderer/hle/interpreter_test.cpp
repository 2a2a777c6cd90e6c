#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>
#include <vector>

#include "renderer/base/thread_utilities.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/extended_gbi.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/segmented_address.h"
#include "renderer/hle/state.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace Kiln {
namespace {

// What the recording handlers saw, in order.
struct Seen {
    uint8_t id;
    uint32_t offset;
    uint32_t w1;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen;
std::vector<std::vector<uint8_t>> rawCommands;  // the bytes of each raw triangle handed over
int resetsFromTask = 0;
int resetsFromLoad = 0;

void record(State*, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    seen.push_back({command.id(), pointer.offset(), command.w1});
}
// Call (0x06) and end (0xB8) as the 3D microcodes define them.
void call(State* state, CommandPointer& pointer) {
    record(state, pointer);
    const DisplayList command = pointer.command();
    if (command.bits0(16, 1) == 0) state->pushReturnAddress(pointer);
    pointer.branchTo(state->rsp->fromSegmented(command.w1));
}
void end(State* state, CommandPointer& pointer) {
    record(state, pointer);
    state->popReturnAddress(pointer);
}
// A raw handler that records the command's bytes and tries to end the walk.
void rawTriangle(State* state, CommandPointer& pointer) {
    record(state, pointer);
    const uint32_t bytes = 8 * state->rdp->commandLength[pointer.command().id() & 0x3F];
    std::vector<uint8_t> copy(bytes);
    pointer.memory().copyRaw(pointer.offset(), copy);
    rawCommands.push_back(copy);
    pointer.clear();  // a copy of the walk's pointer: the walk goes on
}
void setupRaw(GBI& gbi) {
    for (uint32_t id = 0x08; id <= 0x0F; ++id) gbi.handlers[id] = rawTriangle;
    gbi.handlers[0x29] = record;
    gbi.handlers[0x24] = record;
}
void setupRdpCommands(GBI&) {}
void setupTestFamily(GBI& gbi) {
    gbi.handlers[0x01] = record;
    gbi.handlers[0x06] = call;
    gbi.handlers[0xB8] = end;
    gbi.flagValues[GBIFlag::MTX_PUSH] = 0x4;
    gbi.resetFromTask = [](State*) { ++resetsFromTask; };
    gbi.resetFromLoad = [](State*) { ++resetsFromLoad; };
}

class InterpreterTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kText = 0x00200000;
    static constexpr uint32_t kData = 0x00210000;

    InterpreterTest() : database_(seedMicrocode()), state_(rdram(), nullptr, nullptr) {
        interpreter_.state = &state_;
        state_.ext.interpreter = &interpreter_;
        interpreter_.gbiManager.database = &database_;
        interpreter_.gbiManager.setups.rdpCommands = setupRdpCommands;
        interpreter_.gbiManager.setups.families[static_cast<uint32_t>(UcodeFamily::F3D)] = setupTestFamily;
        interpreter_.gbiManager.setups.rawRDP = setupRaw;
        seen.clear();
        rawCommands.clear();
        resetsFromTask = 0;
        resetsFromLoad = 0;
    }

    // A synthetic microcode in guest RAM and the database row that names it.
    GBIDatabase seedMicrocode() {
        for (uint32_t i = 0; i < 64; i += 4) {
            qv::write_u32(rdram(), qv::kGuestBase + kText + i, 0xA5A50000u + i);
            qv::write_u32(rdram(), qv::kGuestBase + kData + i, 0x5A5A0000u + i);
        }
        return GBIDatabase({GBIInfo{"test", UcodeFamily::F3D, {0, 1, 0, 0}, 0}},
                           {{64, XXH3_64bits(rdram() + kText, 64), {0}}},
                           {{64, XXH3_64bits(rdram() + kData, 64), {0}}});
    }

    // Display-list commands at a guest RAM offset.
    void list(uint32_t offset, std::initializer_list<std::pair<uint32_t, uint32_t>> commands) {
        qv::GfxCursor cursor(rdram(), qv::kGuestBase + offset);
        for (auto [w0, w1] : commands) cursor.push(w0, w1);
    }

    void selectTestFamily() {
        interpreter_.loadUCodeGBI(kText, kData, true);
        ASSERT_NE(interpreter_.hleGBI, nullptr);
    }

    GBIDatabase database_;
    Interpreter interpreter_;
    State state_;
};

TEST_F(InterpreterTest, EndWithAnEmptyStackEndsTheWalk) {
    selectTestFamily();
    list(0x1000, {{0xB8000000, 0}, {0x01000000, 1}});
    interpreter_.runHLE(0x1000);
    EXPECT_EQ(seen, (std::vector<Seen>{{0xB8, 0x1000, 0}}));
    EXPECT_EQ(state_.displayListAddress, 0x1000u);
    EXPECT_EQ(state_.displayListCounter, 1u);
}

TEST_F(InterpreterTest, CallsReturnAndACallWithoutPushIsABranch) {
    selectTestFamily();
    state_.rsp->setSegment(6, 0x3000);
    list(0x1000, {{0x01000000, 1}, {0x06000000, 0x06000000}, {0x01000000, 2}, {0xB8000000, 0}});
    list(0x3000, {{0x01000000, 3}, {0x06010000, 0x4000}, {0x01000000, 99}});
    list(0x4000, {{0x01000000, 4}, {0xB8000000, 0}});
    list(0x1800, {{0x00000000, 0}});  // empty slot: skipped
    interpreter_.runHLE(0x1000);
    const std::vector<Seen> expected = {
        {0x01, 0x1000, 1}, {0x06, 0x1008, 0x06000000},  // call: pushes
        {0x01, 0x3000, 3}, {0x06, 0x3008, 0x4000},      // branch: no push
        {0x01, 0x4000, 4}, {0xB8, 0x4008, 0},           // returns to the caller's caller
        {0x01, 0x1010, 2}, {0xB8, 0x1018, 0},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(state_.displayListStack.empty());
}

TEST_F(InterpreterTest, ExtendedCommandsGoToTheDispatcher) {
    selectTestFamily();
    // The table is the process's own: the entry is put back for the suites after this one.
    struct ExtendedEntry {
        GBIFunction kept = extendedGBITable()[5];
        ~ExtendedEntry() { extendedGBITable()[5] = kept; }
    } restored;
    extendedGBITable()[5] = record;
    interpreter_.extendedType = 0x01;  // claims an id the family also handles
    list(0x1000, {{0x01000005, 7}, {0x01000040, 8}, {0xB8000000, 0}});
    interpreter_.runHLE(0x1000);
    // Index 5 reaches its handler; index 64 is beyond the table and does nothing.
    EXPECT_EQ(seen, (std::vector<Seen>{{0x01, 0x1000, 7}, {0xB8, 0x1010, 0}}));
    state_.disableExtendedGBI();
    EXPECT_EQ(interpreter_.extendedType, 0);
}

TEST_F(InterpreterTest, TheBudgetEndsASelfBranchingList) {
    selectTestFamily();
    list(0x1000, {{0x06010000, 0x1000}});
    interpreter_.commandBudget = 500;
    testing::internal::CaptureStderr();
    interpreter_.runHLE(0x1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Display list 0x1000 ran 500 commands without ending at 0x1000; the rest of the list is skipped.\n");
    EXPECT_EQ(seen.size(), 500u);

    // The default budget ends it too, and the next list is walked as usual.
    interpreter_.commandBudget = kDefaultWalkCommandBudget;
    testing::internal::CaptureStderr();
    interpreter_.runHLE(0x1000);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ran 4194304 commands"), std::string::npos);
    seen.clear();
    list(0x2000, {{0x01000000, 1}, {0xB8000000, 0}});
    interpreter_.runHLE(0x2000);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(InterpreterTest, TheDepthLimitEndsACallCycle) {
    selectTestFamily();
    list(0x1000, {{0x06000000, 0x1000}});  // calls itself with push
    state_.displayListDepthLimit = 16;
    testing::internal::CaptureStderr();
    interpreter_.runHLE(0x1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Display list 0x1000 nests calls deeper than 16 at 0x1000; the rest of the list is skipped.\n");
    EXPECT_EQ(seen.size(), 17u);
    EXPECT_TRUE(state_.displayListStack.empty());

    // A fresh list with an end returns nowhere stale.
    seen.clear();
    list(0x2000, {{0xB8000000, 0}, {0x01000000, 1}});
    interpreter_.runHLE(0x2000);
    EXPECT_EQ(seen.size(), 1u);
}

void recordTheNextCommand(State* state, CommandPointer& pointer) {
    record(state, pointer);
    seen.push_back({pointer.command(1).id(), pointer.offset() + 8, pointer.command(1).w1});
}

TEST_F(InterpreterTest, ListsRunningOffGuestRamEndThere) {
    selectTestFamily();
    interpreter_.hleGBI->handlers[0x02] = recordTheNextCommand;
    const uint32_t last = qv::kRdramSize - 8;
    list(last, {{0x02000000, 5}});
    testing::internal::CaptureStderr();
    interpreter_.runHLE(last);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Guest memory read of 4 bytes at 0x900000 is outside guest memory; zeros are used.\n"
              "Guest memory read of 4 bytes at 0x900004 is outside guest memory; zeros are used.\n"
              "Guest memory read of 4 bytes at 0x900000 is outside guest memory; zeros are used.\n"
              "Guest memory read of 4 bytes at 0x900004 is outside guest memory; zeros are used.\n"
              "Display list 0x8FFFF8 reached 0x900000, outside guest memory; the rest of the list is skipped.\n");
    EXPECT_EQ(seen, (std::vector<Seen>{{0x02, last, 5}, {0x00, qv::kRdramSize, 0}}));

    // A raw list whose end lies beyond guest memory stops there too.
    seen.clear();
    list(last, {{0x29000000, 6}});
    testing::internal::CaptureStderr();
    interpreter_.runRDP(last, last, 0xFFFFF8);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Display list 0x8FFFF8 reached 0x900000, outside guest memory; the rest of the list is skipped.\n");
    EXPECT_EQ(seen, (std::vector<Seen>{{0x29, last, 6}}));
}

int interruptChecks = 0;
void countInterruptCheck() { ++interruptChecks; }
void raiseDP(State* state, CommandPointer& pointer) {
    record(state, pointer);
    state->dpInterrupt();
}

// The game waits for the display-processor interrupt of each list's full
// sync. A walk abandoned before it raises the interrupt once, so the game goes
// on; one whose full sync ran raises nothing more.
TEST_F(InterpreterTest, AnAbandonedWalkRaisesTheInterruptItsFullSyncWouldHave) {
    uint32_t mi = 0;
    State state(rdram(), &mi, countInterruptCheck);
    interpreter_.state = &state;
    state.ext.interpreter = &interpreter_;
    selectTestFamily();
    interpreter_.hleGBI->handlers[0x02] = raiseDP;
    interpreter_.commandBudget = 64;
    const uint32_t last = qv::kRdramSize - 8;
    struct Case {
        const char* name;
        uint32_t address;
        std::vector<std::pair<uint32_t, uint32_t>> commands;
        bool raw;
    };
    const Case cases[] = {
        {"running off guest memory", last, {{0x01000000, 0}}, false},
        {"out of budget", 0x1000, {{0x06010000, 0x1000}}, false},
        {"a raw list running off guest memory", last, {{0x29000000, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool synced : {false, true}) {
            std::vector<std::pair<uint32_t, uint32_t>> commands = c.commands;
            uint32_t address = c.address;
            if (synced && !c.raw) {
                address -= 8;
                commands.insert(commands.begin(), {0x02000000, 0});
            }
            qv::GfxCursor cursor(rdram(), qv::kGuestBase + address);
            for (auto [w0, w1] : commands) cursor.push(w0, w1);
            mi = 0;
            interruptChecks = 0;
            testing::internal::CaptureStderr();
            if (c.raw) {
                interpreter_.runRDP(address, address, 0xFFFFF8);
            } else {
                interpreter_.runHLE(address);
            }
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(mi, kMIInterruptDP);
            EXPECT_EQ(interruptChecks, 1);
            if (c.raw) break;
        }
    }
    // A list that ends as lists do raises nothing of its own.
    list(0x2000, {{0x01000000, 1}, {0xB8000000, 0}});
    mi = 0;
    interpreter_.runHLE(0x2000);
    EXPECT_EQ(mi, 0u);
}

TEST_F(InterpreterTest, MicrocodeSelection) {
    // Addresses 0 and 0 equal the initial pair: nothing is identified.
    testing::internal::CaptureStderr();
    interpreter_.loadUCodeGBI(0, 0, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(interpreter_.hleGBI, nullptr);

    // Identified once per pair; the reset runs every time. The addresses are masked.
    interpreter_.loadUCodeGBI(qv::kGuestBase + kText + 3, kData, true);
    ASSERT_NE(interpreter_.hleGBI, nullptr);
    EXPECT_EQ(interpreter_.lastTextAddress, kText);
    EXPECT_EQ(state_.rsp->noN, 1);
    EXPECT_EQ(state_.rsp->pushMatrixBit, 0x4u);
    qv::fill_guest(rdram(), qv::kGuestBase + kText, 0, 64);  // would no longer identify
    interpreter_.loadUCodeGBI(kText, kData, true);
    EXPECT_NE(interpreter_.hleGBI, nullptr);
    EXPECT_EQ(resetsFromTask, 2);
    EXPECT_EQ(resetsFromLoad, 0);

    // A failing pair is reported once and leaves no table.
    testing::internal::CaptureStderr();
    interpreter_.loadUCodeGBI(0x300000, 0x310000, true);
    interpreter_.loadUCodeGBI(0x300000, 0x310000, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
    EXPECT_EQ(interpreter_.hleGBI, nullptr);
    EXPECT_EQ(resetsFromTask, 2);

    testing::internal::CaptureStderr();
    interpreter_.runHLE(0x1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Display list 0x1000 has no microcode table to walk with; it is skipped.\n");
}

// A game that switches every frame between a known microcode and one the
// database lacks: the known one is selected each time, the unknown one
// reported on its first selection only.
TEST_F(InterpreterTest, AnUnknownMicrocodeBetweenKnownOnesIsReportedOnce) {
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        interpreter_.loadUCodeGBI(kText, kData, true);
        EXPECT_NE(interpreter_.hleGBI, nullptr) << frame;
        interpreter_.loadUCodeGBI(0x300000, 0x310000, true);
        EXPECT_EQ(interpreter_.hleGBI, nullptr) << frame;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
}

TEST_F(InterpreterTest, LoadingAMicrocodeFromAListFlushesFirst) {
    selectTestFamily();
    // A draw still open is closed into the workload before the table changes.
    Kiln::WorkloadQueue queue;
    state_.ext.workloadQueue = &queue;
    state_.drawCall.triangleCount = 1;
    interpreter_.loadUCodeGBI(kText, kData, false);
    EXPECT_EQ(state_.drawCall.triangleCount, 0u);
    EXPECT_EQ(queue.workloads[0].drawCallCount, 1u);
    state_.ext.workloadQueue = nullptr;
}

// Load microcode (0xAF): text in w1, data in the RDP half word (0xB4 before it).
void loadMicrocode(State* state, CommandPointer& pointer) {
    record(state, pointer);
    state->ext.interpreter->loadUCodeGBI(pointer.command().w1, state->rdpHalf1, false);
}
void rdpHalf1(State* state, CommandPointer& pointer) { state->rdpHalf1 = pointer.command().w1; }

TEST_F(InterpreterTest, AListLoadingAnUnknownMicrocodeEndsThere) {
    selectTestFamily();
    interpreter_.hleGBI->handlers[0xAF] = loadMicrocode;
    interpreter_.hleGBI->handlers[0xB4] = rdpHalf1;
    Kiln::WorkloadQueue queue;
    state_.ext.workloadQueue = &queue;
    state_.rsp->setSegment(6, 0x3000);
    list(0x1000, {{0x06000000, 0x06000000},  // a call: the stack holds its return
                  {0xB4000000, 0x310000},
                  {0xAF000000, 0x300000},
                  {0x01000000, 1},
                  {0xB8000000, 0}});
    // The called list loads it instead of ending.
    list(0x3000, {{0xB4000000, 0x310000}, {0xAF000000, 0x300000}, {0x01000000, 2}});
    testing::internal::CaptureStderr();
    interpreter_.runHLE(0x1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n"
              "Display list 0x1000 loaded a microcode without a table at 0x3008; the rest of the list is skipped.\n");
    EXPECT_EQ(seen, (std::vector<Seen>{{0x06, 0x1000, 0x06000000}, {0xAF, 0x3008, 0x300000}}));
    EXPECT_EQ(interpreter_.hleGBI, nullptr);
    EXPECT_TRUE(state_.displayListStack.empty());

    // The next task identifies its microcode again and walks.
    seen.clear();
    interpreter_.loadUCodeGBI(kText, kData, true);
    ASSERT_NE(interpreter_.hleGBI, nullptr);
    list(0x2000, {{0x01000000, 3}, {0xB8000000, 0}});
    interpreter_.runHLE(0x2000);
    EXPECT_EQ(seen, (std::vector<Seen>{{0x01, 0x2000, 3}, {0xB8, 0x2008, 0}}));
    state_.ext.workloadQueue = nullptr;
}

TEST_F(InterpreterTest, RawCommandSplitAcrossListsReachesItsHandlerOnce) {
    // A shaded, textured, depth-buffered triangle (22 units), then a full sync.
    std::vector<std::pair<uint32_t, uint32_t>> commands;
    commands.push_back({0x0F000000, 0x11111111});
    for (uint32_t i = 1; i < 22; ++i) commands.push_back({0x100 + i, 0x200 + i});
    commands.push_back({0x29000000, 0x29});
    uint32_t at = 0x5000;
    for (auto [w0, w1] : commands) {
        list(at, {{w0, w1}});
        at += 8;
    }
    interpreter_.runRDP(0x5000, 0x5000, 0x5000 + 80);  // 10 units
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(state_.rdp->pendingBytes, 80u);
    EXPECT_EQ(state_.rdp->missingBytes, 96u);
    interpreter_.runRDP(0x5050, 0x5050, 0x5050 + 40);  // 5 more units: still incomplete
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(state_.rdp->pendingBytes, 120u);
    EXPECT_EQ(state_.rdp->missingBytes, 56u);
    interpreter_.runRDP(0x5078, 0x5078, 0x5000 + 23 * 8);  // the rest and the sync
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Seen{0x0F, 0, 0x11111111}));  // handed the buffer
    EXPECT_EQ(seen[1], (Seen{0x29, 0x5000 + 22 * 8, 0x29}));
    std::vector<uint8_t> expected(176);
    std::copy(rdram() + 0x5000, rdram() + 0x5000 + 176, expected.begin());
    EXPECT_EQ(rawCommands.at(0), expected);
    EXPECT_EQ(state_.rdp->pendingBytes, 0u);
    EXPECT_EQ(state_.rdp->missingBytes, 0u);
}

TEST_F(InterpreterTest, RawListsNeedAnEndAndHandlersCannotMoveTheWalk) {
    list(0x5000, {{0x08000000, 1}, {0, 0}, {0, 0}, {0, 0}, {0x24000000, 2}, {0, 0}, {0x3F000000, 3}, {0x29000000, 4}});
    interpreter_.runRDP(0x5000, 0x5000, std::nullopt);
    interpreter_.runRDP(0x5000, 0x5000, 0x5000);
    EXPECT_TRUE(seen.empty());
    interpreter_.runRDP(0x5000, 0x5000, 0x5040);
    const std::vector<Seen> expected = {{0x08, 0x5000, 1}, {0x24, 0x5020, 2}, {0x29, 0x5038, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(state_.displayListCounter, 3u);
}

// Takes at least a millisecond and notes whether the walk's timer ran meanwhile.
std::vector<bool> timerRunning;
void timedCommand(State* state, CommandPointer&) {
    timerRunning.push_back(state->displayListTimer.isRunning());
    const int64_t until = steadyNowNanoseconds() + 1'000'000;
    while (steadyNowNanoseconds() < until) {}
}

TEST_F(InterpreterTest, EveryWalkAddsItsTimeToTheDisplayListTimer) {
    timerRunning.clear();
    selectTestFamily();
    interpreter_.hleGBI->handlers[0x02] = timedCommand;
    interpreter_.gbiManager.getGBIForRDP().handlers[0x2A] = timedCommand;
    const SampleTimer& timer = state_.displayListTimer;
    EXPECT_EQ(timer.size(), kProfileSampleCount);

    list(0x1000, {{0x02000000, 0}, {0xB8000000, 0}});
    interpreter_.runHLE(0x1000);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_GE(timer.getTotal(), 1.0);

    list(0x5000, {{0x2A000000, 0}, {0x0F000000, 0}});
    interpreter_.runRDP(0x5000, 0x5000, 0x5010);  // the triangle is cut: buffered
    EXPECT_FALSE(timer.isRunning());
    EXPECT_GE(timer.getTotal(), 2.0);
    interpreter_.runRDP(0x5000, 0x5000, std::nullopt);  // nothing to walk, timed all the same
    EXPECT_FALSE(timer.isRunning());

    list(0x2000, {{0x06010000, 0x2000}});  // ended by the budget
    interpreter_.commandBudget = 4;
    testing::internal::CaptureStderr();
    interpreter_.runHLE(0x2000);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timerRunning, (std::vector<bool>{true, true}));

    // The frame's end logs the walks' total as one sample.
    state_.displayListTimer.log();
    EXPECT_EQ(timer.getIndex(), 1u);
    EXPECT_EQ(timer.getSamples()[0], timer.getTotal());
    EXPECT_GE(timer.getSamples()[0], 2.0);
}

TEST(RawCommandLengthTest, LengthsInUnitsOfEightBytes) {
    const std::pair<uint8_t, uint32_t> cases[] = {{0x08, 4},  {0x09, 6},  {0x0A, 12}, {0x0B, 14}, {0x0C, 12},
                                                  {0x0D, 14}, {0x0E, 20}, {0x0F, 22}, {0x24, 2},  {0x25, 2},
                                                  {0x29, 1},  {0x00, 1},  {0xE4, 2},  {0xCF, 22}};
    // The walk looks commands up by the low six bits of their id.
    const RDPCommandLengthTable table = makeRDPCommandLengthTable();
    for (auto [id, length] : cases) EXPECT_EQ(table[id & 0x3F], length) << int(id);
}

TEST(SegmentedAddressTest, Translation) {
    SegmentTable segments{};
    segments[1] = 0x00100000;
    segments[6] = 0x80200000;
    struct Case {
        bool extended;
        uint32_t address;
        uint32_t geometry;
        uint32_t image;
    };
    const Case cases[] = {
        {false, 0x01000123, 0x00100120, 0x00100123},  // 8-byte aligned for geometry only
        {false, 0x86000010, 0x00200010, 0x80200010},  // bit 31 is a segment bit without extended addressing
        {true, 0x80345678, 0x00345678, 0x80345678},   // a direct address
        {true, 0x06000010, 0x00200010, 0x80200010},   // a segment base that is a direct address
        {false, 0x0FFFFFFF, 0x00FFFFF8, 0x00FFFFFF},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.address);
        EXPECT_EQ(translateSegmented(segments, test.extended, test.address), test.geometry);
        EXPECT_EQ(translateSegmentedImage(segments, test.extended, test.address), test.image);
    }
    EXPECT_EQ(translateSegmented(segments, false, 0x01000126, kPackedVertexAddressMask), 0x00100124u);
}

}  // namespace
}  // namespace Kiln
