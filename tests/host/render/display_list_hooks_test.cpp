#include "host/render/display_list_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/events/event_counters.h"
#include "host/entry/program_state.h"
#include "host/render/menu_hooks.h"
#include "host/render/vehicle_part_pivots.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rsp.h"
#include "tests/support/f3d_fixture.h"
#include "tests/support/pivot_fixture.h"

namespace render_display_list_hooks_test {

namespace {

using Kiln::UcodeFamily;
namespace f3d = qv::f3d;

constexpr uint32_t kVertices = 0x40000;
constexpr uint32_t kList = 0x20000;
constexpr uint32_t kModel = 0x180000;     // segment 6: the model's transforms
constexpr uint32_t kMatrices = 0x190000;  // segment 7: the part matrices
constexpr uint32_t kTable = 0x1A0000;
constexpr uint32_t kWheel = 0x40;  // the matrix offset with the pivot (-1, -2, -3)

// A task of the game's main microcode with one registered pivot.
class DisplayListHooks : public qv::test::F3DTest {
protected:
    DisplayListHooks() {
        qv::clear_vehicle_part_pivots();
        qv::test::seed_rest_transform(rdram(), guest(kModel + 0x100), qv::test::kPivotIdentity, {1, 2, 3});
        qv::test::seed_pivot_part(rdram(), guest(kTable), 0, guest(kTable + 0x400), {{kWheel, 0x100}});
        qv::register_vehicle_part_pivots(rdram(), guest(kModel), guest(kMatrices), guest(kTable));
        seed_fixed_matrix(kMatrices + kWheel, Kiln::kIdentityMatrix);
        seed_fixed_matrix(kMatrices + 0x80, Kiln::kIdentityMatrix);
        seed_vertices(kVertices, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}});
        select(UcodeFamily::F3D);
        qv::apply_display_list_hooks(interpreter, qv::kMainMicrocodeText);
        standard_camera();
        rsp().setSegment(6, kModel);
        rsp().setSegment(7, kMatrices);
    }
    ~DisplayListHooks() override {
        qv::clear_vehicle_part_pivots();
        qv::program_state().published_wide = false;
        qv::set_menu_hooks(qv::default_menu_hooks());
    }

    // The model-space x of each vertex loaded so far.
    std::vector<float> xs() {
        std::vector<float> result;
        for (size_t e = 0; e < workload().worldIndices.size(); ++e) result.push_back(workload().positions[3 * e]);
        return result;
    }
};

TEST_F(DisplayListHooks, OnlyTheMainMicrocodesF3DTableIsHooked) {
    EXPECT_EQ(interpreter.hleGBI->handlers[0x01], qv::hook_matrix);
    EXPECT_EQ(interpreter.hleGBI->handlers[0xD6], qv::hook_texture_rectangle);
    EXPECT_EQ(interpreter.hleGBI->handlers[0xBF], table.handlers[0xBF]);
    select(UcodeFamily::F3D);
    qv::apply_display_list_hooks(interpreter, qv::kMainMicrocodeText + 8);
    EXPECT_EQ(interpreter.hleGBI, &table);
    select(UcodeFamily::F3DEX2);
    qv::apply_display_list_hooks(interpreter, qv::kMainMicrocodeText);
    EXPECT_EQ(interpreter.hleGBI, &table);
}

TEST_F(DisplayListHooks, APivotedPartMovesItsMatrixOnceAndEveryVertexBatch) {
    qv::GfxCursor c = cursor(kList);
    f3d::matrix(c, f3d::kMtxPush | f3d::kMtxLoad, qv::segmented_address(7, kWheel));
    f3d::matrix(c, f3d::kMtxProjection | f3d::kMtxLoad, 0x10000);  // leaves the slot alone
    f3d::vertices(c, 2, 0, kVertices);
    f3d::vertices(c, 2, 2, kVertices + 32);
    f3d::end_list(c);
    run(kList);
    EXPECT_EQ(xs(), (std::vector<float>{1, 2, 1, 3}));
    const Kiln::Matrix4& world = workload().worldTransforms[rsp().worldTransformIndex];
    EXPECT_EQ((std::array<float, 4>{world[12], world[13], world[14], world[15]}),
              (std::array<float, 4>{-1, -2, -3, 1}));

    // A model-view matrix outside segment 7 empties the slot.
    list(kList, {{0x01020040, 0x10000}, {0x04100020, kVertices}, {0xB8000000, 0}});
    run(kList);
    EXPECT_EQ(xs(), (std::vector<float>{1, 2, 1, 3, 0, 1}));
}

TEST_F(DisplayListHooks, TheWheelTraceReportsEachPairOnceAndStopsAt256) {
    setenv("QV_TRACE_WHEELS", "1", 1);
    seed_words(0x80364460, {0x80000000 | 5});
    qv::write_u32(rdram(), 0x80364460 + 0x5C, 7);
    qv::write_u32(rdram(), 0x803649D0, 0x80364460 + 116);
    testing::internal::CaptureStderr();
    for (uint32_t model = 5; model < 300; ++model) {
        rsp().setSegment(6, model);
        for (int again = 0; again < 2; ++again) {
            list(kList, {{0x01020040, qv::segmented_address(7, kWheel)}, {0xB8000000, 0}});
            run(kList);
        }
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_WHEELS");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 256);
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
              "{\"event\":\"vehicle_part_pivot\",\"vi\":" + std::to_string(qv::vi_count.load()) +
                  ",\"vehicle\":7,\"model\":5,\"offset\":64,\"matrix\":1638464,\"pivot\":[-1.000,-2.000,-3.000]}\n");
    EXPECT_NE(printed.find("\"vehicle\":4294967295,\"model\":6,"), std::string::npos);
}

TEST_F(DisplayListHooks, OnlyTheCarrierArrowGetsTransformGroupsOfItsOwn) {
    struct Case {
        uint32_t address;
        uint32_t count;
        uint32_t first;
        bool own;
    };
    for (const Case& c : {Case{0x2FD9B8, 10, 0, true}, Case{0x2FD9B8, 9, 0, false}, Case{0x2FD9B8, 10, 1, false},
                          Case{0x2FD9C0, 10, 0, false}}) {
        const size_t groups = workload().transformGroups.size();
        list(kList, {{0x04000000 | (c.count - 1) << 20 | c.first << 16, c.address}, {0xB8000000, 0}});
        run(kList);
        const auto& world = workload().transformGroupIndices[Kiln::WorldGroups];
        const auto& projection = workload().transformGroupIndices[Kiln::ProjectionGroups];
        if (!c.own) {
            EXPECT_EQ(workload().transformGroups.size(), groups) << c.address << " " << c.count << " " << c.first;
            continue;
        }
        ASSERT_EQ(workload().transformGroups.size(), groups + 2);
        const Kiln::TransformGroup& arrow = workload().transformGroups[world[rsp().worldTransformIndex]];
        const Kiln::TransformGroup& view = workload().transformGroups[projection[rsp().viewProjectionIndex]];
        EXPECT_EQ(arrow.id, 0xBC000001u);
        EXPECT_EQ(view.id, 0xBC000002u);
        EXPECT_EQ(arrow.position + arrow.rotation + arrow.vertices + arrow.lookAt, 0);
        EXPECT_EQ(view.aspect, 2);
        EXPECT_EQ(arrow.ordering, Kiln::TransformGroup{}.ordering);
    }
}

qv::GlyphMesh glyph_triangle(const qv::GlyphDraw&) {
    qv::GlyphMesh mesh;
    mesh.positions = {0, 10, 0, 1, 320, 10, 0, 1, 160, 30, 0, 1};
    mesh.texture_coords.assign(6, 0.0f);
    mesh.colors.assign(12, 1.0f);
    return mesh;
}

TEST_F(DisplayListHooks, GlyphsAreSqueezedIntoTheWideFrameAndDrawnUntextured) {
    qv::MenuHooks menus = qv::default_menu_hooks();
    menus.decode_glyph_command = [](uint64_t command) -> std::optional<qv::GlyphDraw> {
        if ((command & 0xFF00) == 0) return std::nullopt;  // no alpha
        return qv::GlyphDraw{3, 0, 10, 16, 255};
    };
    menus.rasterize_glyph_sprite = glyph_triangle;
    menus.glyph_sprite_name = [](uint32_t) { return std::string_view("button_a"); };
    qv::set_menu_hooks(menus);
    qv::program_state().published_wide = true;
    setenv("QV_TRACE_INPUT", "1", 1);
    testing::internal::CaptureStderr();
    list(kList, {{0xD510FF00, 0}, {0xD5100000, 0}, {0xD510FF00, 0}, {0xB8000000, 0}});
    run(kList);
    const std::string printed = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_INPUT");
    EXPECT_EQ(
        printed,
        "{\"event\":\"atlas_glyph_rendered\",\"sprite\":\"button_a\",\"x\":0,\"y\":10,\"size\":16,\"triangles\":1}\n");
    const std::vector<float>& positions = workload().rdpPosFloats;
    ASSERT_EQ(positions.size(), 24u);  // two glyphs of three vertices
    EXPECT_EQ(positions[0], 40.0f);
    EXPECT_EQ(positions[4], 280.0f);
    EXPECT_EQ(positions[8], 160.0f);
    EXPECT_EQ(state.drawCall.textureOn, 0);  // the texture state is back
    EXPECT_EQ(rsp().geometryModeStackSize, 1);
    EXPECT_EQ(state.rdp->combineStackSize, 1);
}

TEST_F(DisplayListHooks, TheTextureRectangleOverrideConsumesThreeCommands) {
    struct Case {
        uint16_t width;
        Kiln::FixedRect scissor;
    };
    for (const Case& c : {Case{640, Kiln::FixedRect(0, 0, 1280, 960)}, Case{320, Kiln::FixedRect(0, 0, 640, 480)},
                          Case{320, Kiln::FixedRect(0, 0, 1280, 960)}}) {
        Kiln::RDP& rdp = *state.rdp;
        rdp.setColorImage(0, 2, c.width, 0x100000);
        rdp.setScissor(0, c.scissor.ulx, c.scissor.uly, c.scissor.lrx, c.scissor.lry);
        rsp().clearGeometryMode(0xFFFFFFFF);
        // The two commands after it carry s, t and the steps; set as their own commands they would set geometry bits.
        list(kList, {{0xD6280078, 0x00000000},
                     {0xB7000000, 0x00010002},
                     {0xB7000000, 0x04000400},
                     {0xB7000000, 0x4},
                     {0xB8000000, 0}});
        run(kList);
        EXPECT_EQ(rsp().geometryMode(), 0x4u);
        EXPECT_EQ(rdp.scissorStackSize, 1);
        EXPECT_EQ(rdp.scissor(), c.scissor);
        EXPECT_EQ(rdp.rectExtensionMode, 0);
    }
}

}  // namespace

}  // namespace render_display_list_hooks_test
