#include "renderer/hle/extended_gbi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/guest/display_list_writer.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rdp_command_handlers.h"
#include "renderer/hle/rsp.h"
#include "tests/support/rdp_fixture.h"

namespace Kiln {
namespace {

constexpr uint32_t kList = 0x3000;
constexpr uint32_t kCalledList = 0x4000;
constexpr uint8_t kExtendedId = 0xD0;  // the id the lists choose for extended commands
constexpr uint8_t kCountedId = 0xC5;   // a family command that only counts its runs

constexpr uint32_t kControl = 0x00525464;
uint32_t control(uint32_t operation, uint32_t argument) { return (operation << 28) | (argument & 0x0FFFFFFF); }
uint32_t extended(uint32_t index) { return (uint32_t(kExtendedId) << 24) | index; }
uint32_t halves(int32_t high, int32_t low) { return (uint32_t(high & 0xFFFF) << 16) | uint32_t(low & 0xFFFF); }

using Commands = std::vector<std::pair<uint32_t, uint32_t>>;

class ExtendedGBITest : public test::RDPFixture {
protected:
    ExtendedGBITest() {
        setupRDPCommands(table, true);
        // The family's no-operation carries the control command; the end of a list pops the stack.
        table.handlers[0x00] = extendedGBIControl;
        table.handlers[0xB8] = [](State* s, CommandPointer& pointer) { s->popReturnAddress(pointer); };
        table.handlers[kCountedId] = [](State*, CommandPointer&) { ++countedRuns; };
        table.handlers[kExtendedId] = [](State*, CommandPointer&) { ++familyRuns; };
        interpreter.hleGBI = &table;
        countedRuns = 0;
        familyRuns = 0;
    }

    void list(uint32_t offset, const Commands& commands) {
        qv::GfxCursor cursor(rdram(), qv::kGuestBase + offset);
        for (auto [w0, w1] : commands) cursor.push(w0, w1);
        cursor.push(0xB8000000, 0);
    }
    // Runs the commands after the control command that switches the extended GBI on.
    void runExtended(const Commands& commands) {
        Commands all{{kControl, control(1, kExtendedId)}};
        all.insert(all.end(), commands.begin(), commands.end());
        list(kList, all);
        interpreter.runHLE(kList);
    }

    GBI table;
    static inline int countedRuns = 0;
    static inline int familyRuns = 0;
};

TEST_F(ExtendedGBITest, TheExtendedIdNeverReachesTheFamilyHandler) {
    list(kList, {{extended(0), 0}, {kControl, control(1, kExtendedId)}, {extended(0), 0}, {extended(1), 0}});
    interpreter.runHLE(kList);
    EXPECT_EQ(interpreter.extendedType, kExtendedId);
    EXPECT_EQ(familyRuns, 1);  // only the command before the switch
}

TEST_F(ExtendedGBITest, ControlOperationsSwitchTheExtendedGBI) {
    struct Case {
        const char* name;
        Commands commands;
        uint8_t expected;
    };
    const std::vector<Case> cases = {
        {"only the low byte counts", {{kControl, control(1, 0x100)}}, 0},
        {"the low byte of a larger value", {{kControl, control(1, 0x1C5)}}, 0xC5},
        {"operation 2 switches it off", {{kControl, control(1, 0x42)}, {kControl, control(2, 0)}}, 0},
        {"operations above 4 do nothing", {{kControl, control(1, 0x42)}, {kControl, control(7, 0x43)}}, 0x42},
        {"another low word is a plain no-operation", {{0x00525465, control(1, 0x42)}}, 0},
    };
    for (const Case& c : cases) {
        interpreter.extendedType = 0;
        list(kList, c.commands);
        interpreter.runHLE(kList);
        EXPECT_EQ(interpreter.extendedType, c.expected) << c.name;
    }
}

TEST_F(ExtendedGBITest, OperationZeroReportsToTheGameInsideGuestRamOnly) {
    constexpr uint32_t kFlag = 0x5000;
    list(kList, {{kControl, control(0, kFlag)}});
    interpreter.runHLE(kList);
    EXPECT_EQ(guest_words(qv::kGuestBase + kFlag, 1)[0], 1u);

    // Segment 0xF at 8.9 MiB puts the address past the end of guest RAM.
    state.rsp->setSegment(0xF, qv::kRdramSize - 0x10);
    const std::vector<uint32_t> before = guest_words(qv::kRdramEnd - 0x10, 4);
    list(kList, {{kControl, control(0, 0x0F000020)}});
    testing::internal::CaptureStderr();
    interpreter.runHLE(kList);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lies outside guest memory; nothing is written."), std::string::npos) << err;
    EXPECT_EQ(guest_words(qv::kRdramEnd - 0x10, 4), before);
}

TEST_F(ExtendedGBITest, OperationsThreeAndFourCallAndBranch) {
    list(kCalledList, {{0xFB000000, 0x11223344}});
    list(kList, {{kControl, control(3, kCalledList)}, {0xF7000000, 0xAAAA}});
    interpreter.runHLE(kList);
    EXPECT_EQ(rdp().fillColor(), 0xAAAAu);                  // came back
    EXPECT_FLOAT_EQ(rdp().envColor()[0], 0x11 / 255.0f);  // went there

    rdp().setFillColor(0);
    rdp().setEnvColor(0);
    list(kList, {{kControl, control(4, kCalledList)}, {0xF7000000, 0xAAAA}});
    interpreter.runHLE(kList);
    EXPECT_EQ(rdp().fillColor(), 0u);  // a branch does not come back
    EXPECT_FLOAT_EQ(rdp().envColor()[0], 0x11 / 255.0f);
    EXPECT_TRUE(state.displayListStack.empty());
}

TEST_F(ExtendedGBITest, IndicesFrom52OnDoNothingAndConsumeNothing) {
    runExtended({{extended(52), 0}, {kCountedId << 24, 0}, {extended(0xFFFFFF), 0}, {kCountedId << 24, 0}});
    EXPECT_EQ(countedRuns, 2);
}

TEST_F(ExtendedGBITest, SubCommandsConsumeTheCommandsTheyRead) {
    const std::vector<std::pair<uint32_t, int>> consumed = {
        {0, 0}, {1, 0},  {2, 2},  {3, 1},  {4, 1},  {5, 1},  {6, 1},  {7, 1},  {8, 2},
        {9, 0}, {12, 1}, {13, 0}, {19, 1}, {20, 1}, {35, 0}, {48, 1}, {49, 1}, {50, 0},
    };
    for (auto [index, count] : consumed) {
        countedRuns = 0;
        runExtended({{extended(index), 0}, {kCountedId << 24, 0}, {kCountedId << 24, 0}, {kCountedId << 24, 0}});
        EXPECT_EQ(countedRuns, 3 - count) << "sub-command " << index;
    }
}

TEST_F(ExtendedGBITest, TextureRectangleFlipBitIsAlsoALeftOriginBit) {
    // w1: tile 1, flip (bit 7); the left origin bits 3-14 then read 0x10.
    runExtended({{extended(2), 0x81},
                 {halves(8, 12), halves(72, 44)},
                 {halves(32, 64), halves(1024, 1024)}});
    const DrawCall& call = lastDrawCall();
    EXPECT_EQ(call.rectLeftOrigin, 0x10);
    EXPECT_EQ(call.rectRightOrigin, 0);
    EXPECT_EQ(call.textureTile, 1);
    const std::vector<float>& tc = workload().rdpTcFloats;
    ASSERT_EQ(tc.size(), 12u);
    // Flipped: the second vertex keeps s and takes the far t.
    EXPECT_FLOAT_EQ(tc[2], tc[0]);
    EXPECT_GT(tc[3], tc[1]);
}

TEST_F(ExtendedGBITest, FogColourStack) {
    runExtended({{0xF8000000, 0x10203040}, {extended(35), 0}, {0xF8000000, 0x50607080}, {extended(36), 0}});
    EXPECT_FLOAT_EQ(rdp().fogColor()[0], 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(rdp().fogColor()[3], 0x40 / 255.0f);
    EXPECT_EQ(rdp().fogStackSize, 1);

    state.drawStateChanges.clear();
    runExtended({{extended(36), 0}});
    EXPECT_FALSE(state.drawStateChanges.isSet(DrawStateChange::FogColor));  // a pop at one level marks nothing

    runExtended(Commands(17, {extended(35), 0}));
    EXPECT_EQ(rdp().fogStackSize, 16);
    state.drawStateChanges.clear();
    runExtended({{extended(36), 0}});
    EXPECT_EQ(rdp().fogStackSize, 15);
    EXPECT_TRUE(state.drawStateChanges.isSet(DrawStateChange::FogColor));
}

TEST_F(ExtendedGBITest, PushTransformGroupTakesItsThirteenFields) {
    // decompose 1, position 2, rotation 3, scale 1, skew 2, perspective 3, vertices 1,
    // texcoords 2, tile 3, lookAt 1, ordering 2, aspect 3, editable 1.
    const uint32_t packed = (1u << 2) | (2u << 3) | (3u << 5) | (1u << 7) | (2u << 9) | (3u << 11) | (1u << 13) |
                            (2u << 22) | (3u << 15) | (1u << 24) | (2u << 17) | (3u << 20) | (1u << 19);
    runExtended({{extended(12), 0xCAFE0001}, {packed | 0x3, 0}});  // push, projection
    const RSPTransformGroupStack& stack = state.rsp->projectionGroups;
    EXPECT_EQ(stack.depth, 2);
    EXPECT_EQ(stack.changed, 1);
    EXPECT_EQ(state.rsp->modelviewGroups.depth, 1);
    TransformGroup expected;
    expected.id = 0xCAFE0001;
    expected.decompose = 1;
    expected.position = 2;
    expected.rotation = 3;
    expected.scale = 1;
    expected.skew = 2;
    expected.perspective = 3;
    expected.vertices = 1;
    expected.texcoords = 2;
    expected.tile = 3;
    expected.lookAt = 1;
    expected.ordering = 2;
    expected.aspect = 3;
    expected.editable = 1;
    EXPECT_EQ(stack.records[1], expected);

    runExtended({{extended(12), 1}, {0x1, 0}, {extended(12), 2}, {0x1, 0}});  // two model-view levels more
    EXPECT_EQ(state.rsp->modelviewGroups.depth, 3);
    runExtended({{extended(13), 1}});  // the model-view stack
    EXPECT_EQ(state.rsp->modelviewGroups.depth, 2);
    EXPECT_EQ(state.rsp->projectionGroups.depth, 2);
    // The projection flag is bit 8 of the index field: the pop still reaches sub-command 13.
    runExtended({{extended(13) | 0x100, 5}});
    EXPECT_EQ(state.rsp->projectionGroups.depth, 1);
    EXPECT_EQ(state.rsp->modelviewGroups.depth, 2);
}

TEST_F(ExtendedGBITest, EditTransformGroupEditsOnlyEditableGroupsAtThatAddress) {
    constexpr uint32_t kMatrix = 0x6000;
    Workload& w = workload();
    TransformGroup editable;
    editable.id = 7;
    editable.editable = 1;
    TransformGroup fixed;
    fixed.id = 8;
    w.transformGroups = {editable, fixed, editable};
    w.transformGroupIndices[WorldGroups] = {0, 1, 2};
    w.transformAddresses.insert({kMatrix, 0});
    w.transformAddresses.insert({kMatrix, 1});
    w.transformAddresses.insert({kMatrix + 0x40, 2});

    runExtended({{extended(19), kMatrix}, {(2u << 3) | (3u << 15), 0}});  // position 2... tile 3, not editable
    EXPECT_EQ(w.transformGroups[0].id, 7u);
    EXPECT_EQ(w.transformGroups[0].tile, 3);
    EXPECT_EQ(w.transformGroups[0].editable, 0);
    EXPECT_EQ(w.transformGroups[1], fixed);
    EXPECT_EQ(w.transformGroups[2], editable);  // another address
}

TEST_F(ExtendedGBITest, PerFrameValuesAndFlags) {
    runExtended({{extended(50), halves(100, -8)},
                 {extended(43), 512},
                 {extended(14), 1},
                 {extended(15), 2},
                 {extended(16), 1},
                 {extended(51), 3},
                 {extended(9), 60},
                 {extended(18), 1}});
    EXPECT_FLOAT_EQ(state.texcoordPeriod[0], 25.0f);
    EXPECT_FLOAT_EQ(state.texcoordPeriod[1], -2.0f);
    EXPECT_FLOAT_EQ(state.ditherNoiseStrength, 0.5f);
    EXPECT_EQ(rdp().extendedFlags, 0xDu);  // bit 0, mode 2 in bits 1-2, bit 3
    EXPECT_EQ(rdp().rectExtensionMode, 3);
    EXPECT_EQ(state.refreshRateOverride, 60);
    EXPECT_EQ(state.renderToRAMOverride, 1);
}

TEST_F(ExtendedGBITest, NearClippingAndVertexOverrides) {
    runExtended({{extended(47), 1}});
    EXPECT_EQ(state.rsp->noN, 0);
    runExtended({{extended(47), 0}});
    EXPECT_EQ(state.rsp->noN, 1);

    runExtended({{extended(49), (1u << 1) | 1}, {0x1000, 0x2000}});
    EXPECT_EQ(state.rsp->vertexOverrides[1].enabled, 1);
    EXPECT_EQ(state.rsp->vertexOverrides[1].source, 0x1000u);
    EXPECT_EQ(state.rsp->vertexOverrides[1].base, 0x2000u);
    // A slot past the two changes neither.
    runExtended({{extended(49), (2u << 1) | 1}, {0x3000, 0x4000}, {extended(49), (3u << 1)}, {0x3000, 0x4000}});
    EXPECT_EQ(state.rsp->vertexOverrides[0].enabled, 0);
    EXPECT_EQ(state.rsp->vertexOverrides[0].source, 0u);
    EXPECT_EQ(state.rsp->vertexOverrides[1].source, 0x1000u);
}

}  // namespace
}  // namespace Kiln
