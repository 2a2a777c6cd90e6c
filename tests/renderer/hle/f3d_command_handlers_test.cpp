#include "renderer/hle/f3d_command_handlers.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>
#include <vector>

#include "renderer/hle/gbi_database.h"
#include "renderer/hle/rsp.h"
#include "tests/support/exact_line.h"
#include "tests/support/f3d_fixture.h"

namespace {

using Kiln::UcodeFamily;
using qv::test::GuestVertex;
namespace f3d = qv::f3d;

constexpr uint32_t kVertices = 0x40000;
constexpr uint32_t kList = 0x20000;

// Four vertices on screen with the standard camera: (160, 120), (320, 120), (160, 0), (480, -120).
class F3DHandlers : public qv::test::F3DTest {
protected:
    F3DHandlers() {
        standard_camera();
        seed_vertices(kVertices, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}});
    }
};

TEST_F(F3DHandlers, TriangleIndicesAreDividedByTenAndTruncated) {
    select(UcodeFamily::F3D);
    qv::GfxCursor c = cursor(kList);
    f3d::vertices(c, 3, 0, kVertices);
    c.push(0xBF000000, 0x00000A19);  // bytes 0, 10, 25
    c.push(0xB5000000, 0x00141D0A);  // four-index: 0, 20, 29, 10 -> (0, 2, 2) and (0, 2, 1)
    f3d::end_list(c);
    run(kList);
    EXPECT_EQ(faces(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 2, 0, 2, 1}));
}

TEST_F(F3DHandlers, TheFullMatrixConsumesFourCommands) {
    select(UcodeFamily::F3D);
    seed_fixed_matrix(0x30000, Kiln::kIdentityMatrix);
    qv::GfxCursor c = cursor(kList);
    f3d::clear_geometry_mode(c, 0xFFFFFFFF);
    c.push(0x039E0010, 0x30000);
    for (int i = 0; i < 3; ++i) f3d::set_geometry_mode(c, 0x1);  // the matrix's other three parts
    f3d::set_geometry_mode(c, 0x4);
    f3d::end_list(c);
    run(kList);
    EXPECT_EQ(rsp().geometryMode(), 0x4u);
    EXPECT_EQ(rsp().mvpForced, 1);
    EXPECT_EQ(rsp().mvp, Kiln::kIdentityMatrix);
}

TEST_F(F3DHandlers, PopMatrixPopsOnlyTheModelViewStack) {
    select(UcodeFamily::F3D);
    seed_fixed_matrix(0x30000, Kiln::kIdentityMatrix);
    qv::GfxCursor c = cursor(kList);
    f3d::matrix(c, f3d::kMtxPush | f3d::kMtxLoad, 0x30000);
    c.push(0xBD000000, 1);  // the projection stack: nothing
    f3d::end_list(c);
    run(kList);
    EXPECT_EQ(rsp().modelviewStackSize, 2);
    list(kList, {{0xBD000000, 0}, {0xB8000000, 0}});
    run(kList);
    EXPECT_EQ(rsp().modelviewStackSize, 1);
}

TEST_F(F3DHandlers, MoveWordAndMoveMemoryReachTheirTargets) {
    select(UcodeFamily::F3D);
    seed_light(0x31000, 10, 20, 30, 0, 127, 0);
    qv::GfxCursor c = cursor(kList);
    f3d::segment(c, 6, 0x123400);
    f3d::move_word(c, 8, 0, 0xFF380064);  // fog: -200, 100
    f3d::move_word(c, 2, 0, 3u << 5);     // two lights
    c.push(0x038A0010, 0x31000);          // light 2
    f3d::end_list(c);
    run(kList);
    EXPECT_EQ(rsp().segments[6], 0x123400u);
    EXPECT_EQ(rsp().fogMultiplier, -200.0f);
    EXPECT_EQ(rsp().fogOffset, 100.0f);
    EXPECT_EQ(rsp().lightCount, 2u);
    EXPECT_EQ(rsp().lights[2].colorByte(1), 20);
}

TEST_F(F3DHandlers, F3DEX2VertexLoadsEndMinusCountOnward) {
    select(UcodeFamily::F3DEX2);
    seed_vertices(kVertices + 0x100, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}});
    list(kList, {{0x01000000 | 4 << 12 | 10 << 1, kVertices + 0x100}, {0xDF000000, 0}});
    run(kList);
    EXPECT_EQ(workload().worldIndices.size(), 4u);
    for (uint32_t slot = 6; slot < 10; ++slot) EXPECT_EQ(rsp().globalVertexIndices[slot], slot - 6) << slot;
    EXPECT_EQ(rsp().vertices[7].half(0), 1);
    EXPECT_EQ(rsp().vertices[5].half(0), 0);
}

TEST_F(F3DHandlers, F3DEX2Special1RecomputesOnlyWithItsOption) {
    struct Case {
        uint8_t option;
        uint32_t argument;
        uint8_t dirty;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 0}, Case{1, 1, 1}}) {
        select(UcodeFamily::F3DEX2);
        table.options[Kiln::kGBIOptionSpecial1Matrix] = c.option;
        rsp().mvpDirty = 0;
        list(kList, {{0xD5000000 | c.argument, 0}, {0xDF000000, 0}});
        run(kList);
        EXPECT_EQ(rsp().mvpDirty, c.dirty) << int(c.option) << " " << c.argument;
    }
}

TEST_F(F3DHandlers, FourTriangleCommandsStopAtTheFirstEmptyRemainder) {
    select(UcodeFamily::F3DTri4);
    qv::GfxCursor c = cursor(kList);
    f3d::vertices(c, 4, 0, kVertices);
    // Word 1 holds two index pairs (1, 0) and (3, 2); word 0's nibbles give 2, 0, then 1 for a third that never comes.
    c.push(0xB1000102, 0x00003210);
    f3d::end_list(c);
    run(kList);
    EXPECT_EQ(faces(), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(F3DHandlers, Div5AndEXFamiliesDecodeTheirIndices) {
    struct Case {
        UcodeFamily family;
        uint32_t vertex_w0;
        uint32_t triangle_w0;
        uint32_t triangle_w1;
    };
    const Case cases[] = {
        {UcodeFamily::F3DDiv5, 0x04000000 | 4 << 9, 0xB1000005, 0x000A050F},  // (0, 0, 1), (2, 1, 3)
        {UcodeFamily::F3DEX, 0x04000000 | 4 << 10, 0xB1000002, 0x00040206},   // (0, 0, 1), (2, 1, 3)
    };
    for (const Case& c : cases) {
        select(c.family);
        workload().faceIndices.clear();
        const auto base = static_cast<uint32_t>(workload().worldIndices.size());
        list(kList, {{c.vertex_w0, kVertices}, {c.triangle_w0, c.triangle_w1}, {0xB8000000, 0}});
        run(kList);
        EXPECT_EQ(faces(), (std::vector<uint32_t>{base, base, base + 1, base + 2, base + 1, base + 3}))
            << static_cast<int>(c.family);
    }
}

TEST_F(F3DHandlers, TheTaskResetsSetTheirDefaults) {
    select(UcodeFamily::F3D);
    EXPECT_EQ(rsp().fogMultiplier, 256.0f);
    EXPECT_EQ(rsp().fogOffset, 0.0f);
    EXPECT_EQ(rsp().lookAtX[1], 1.0f);
    EXPECT_EQ(rsp().lookAtY[0], 1.0f);
    select(UcodeFamily::F3DZEX);
    EXPECT_EQ(rsp().clipRatios, (std::array<int16_t, 4>{2, 2, -2, -2}));
}

TEST_F(F3DHandlers, TheNoOperationPassesTheControlCommandOn) {
    select(UcodeFamily::F3D);
    list(kList, {{0x00000001, 0}, {0xB8000000, 0}});
    run(kList);  // a plain no-operation
    EXPECT_EQ(interpreter.extendedType, 0u);
    list(kList, {{0x00525464, 0x10000042}, {0xB8000000, 0}});  // operation 1: enable with id 0x42
    run(kList);
    EXPECT_EQ(interpreter.extendedType, 0x42u);
}

// A load-microcode command naming the microcode already loaded selects no new
// table: it closes the draw and runs the table's load reset.
class F3DLoadMicrocode : public qv::test::F3DTest {
protected:
    static constexpr uint32_t kText = 0x00200000;
    static constexpr uint32_t kData = 0x00210000;

    F3DLoadMicrocode() : database(seedMicrocode()) { interpreter.gbiManager.database = &database; }

    Kiln::GBIDatabase seedMicrocode() {
        for (uint32_t i = 0; i < 64; i += 4) {
            seed_words(guest(kText + i), {0xA5A50000u + i});
            seed_words(guest(kData + i), {0x5A5A0000u + i});
        }
        return Kiln::GBIDatabase({Kiln::GBIInfo{"test", UcodeFamily::F3DEX, {}, 0}},
                                 {{64, XXH3_64bits(rdram() + kText, 64), {0}}},
                                 {{64, XXH3_64bits(rdram() + kData, 64), {0}}});
    }

    Kiln::GBIDatabase database;
};

TEST_F(F3DLoadMicrocode, TheSameAddressesRunOnlyTheFlushAndTheLoadReset) {
    standard_camera();
    seed_vertices(0x40000, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    interpreter.loadUCodeGBI(kText, kData, true);
    Kiln::GBI* selected = interpreter.hleGBI;
    ASSERT_NE(selected, nullptr);
    qv::GfxCursor c = cursor(kList);
    c.push(0x04000000 | 3 << 10, 0x40000);  // three vertices from slot 0
    c.push(0xBF000000, 1 << 9 | 2 << 1);    // (0, 1, 2)
    f3d::move_word(c, 8, 0, 0x00640032);
    f3d::rdp_half_1(c, kData);
    c.push(0xAF000000, kText);
    f3d::end_list(c);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run(kList);
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(interpreter.hleGBI, selected);
    EXPECT_EQ(rsp().fogMultiplier, 256.0f);   // the load reset
    EXPECT_EQ(workload().drawCallCount, 1u);  // the draw was closed
}

}  // namespace
