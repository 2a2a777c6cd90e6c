#include "host/render/l3d_adapter.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "renderer/hle/rsp.h"
#include "tests/support/exact_line.h"
#include "tests/support/f3d_fixture.h"

namespace {

using qv::kL3DDataAddress;
using qv::kL3DTextAddress;
namespace f3d = qv::f3d;

constexpr uint32_t kVertices = 0x40000;
constexpr uint32_t kList = 0x20000;

// A line task: the microcode's segments in guest RAM with their fingerprints
// injected, and two vertices on screen at (160, 120) and (320, 120).
class L3DAdapter : public qv::test::F3DTest {
protected:
    L3DAdapter() {
        for (uint32_t i = 0; i < qv::kL3DTextBytes; i += 4) seed_words(guest(kL3DTextAddress + i), {0x1D3D0000u + i});
        for (uint32_t i = 0; i < qv::kL3DDataBytes; i += 4) seed_words(guest(kL3DDataAddress + i), {0xDA7A0000u + i});
        qv::set_l3d_fingerprints(XXH3_64bits(rdram() + kL3DTextAddress, qv::kL3DTextBytes),
                                 XXH3_64bits(rdram() + kL3DDataAddress, qv::kL3DDataBytes));
        seed_vertices(kVertices, {{0, 0, 0, 0, 0, 0, 10, 20, 30, 40}, {1, 0, 0, 0, 0, 0, 50, 60, 70, 80}});
    }
    ~L3DAdapter() override { qv::set_l3d_fingerprints(qv::kL3DTextFingerprint, qv::kL3DDataFingerprint); }

    void start_task() {
        qv::apply_l3d_adapter(interpreter, kL3DTextAddress, kL3DDataAddress);
        standard_camera();
    }
    // Loads both vertices, then runs the command.
    void draw(uint32_t w0, uint32_t w1, bool load = true) {
        qv::GfxCursor c = cursor(kList);
        if (load) f3d::vertices(c, 2, 0, kVertices);
        c.push(w0, w1);
        f3d::end_list(c);
        run(kList);
    }
    // The screen position of a corner entry (32..35).
    std::pair<float, float> corner(uint32_t entry) {
        const uint32_t e = rsp().globalVertexIndices[entry];
        return {workload().screenPositions[4 * e], workload().screenPositions[4 * e + 1]};
    }
};

TEST_F(L3DAdapter, TheAdapterTableDrawsLinesAsQuadsOfTheirWidth) {
    start_task();
    ASSERT_NE(interpreter.hleGBI, nullptr);
    EXPECT_EQ(interpreter.hleGBI->family, Kiln::UcodeFamily::F3D);
    struct Case {
        uint8_t width;
        float half;  // half the full width; 0 draws nothing
    };
    for (const Case& c : {Case{0xFF, 0.5f}, Case{0x00, 0.75f}, Case{0xFE, 0.25f}, Case{0x80, 0}, Case{0xFD, 0}}) {
        const size_t before = faces().size();
        draw(0xB5000000, 0 << 16 | 10 << 8 | c.width);
        if (c.half == 0) {
            EXPECT_EQ(faces().size(), before) << int(c.width);
            continue;
        }
        ASSERT_EQ(faces().size(), before + 6) << int(c.width);
        EXPECT_EQ(corner(32), std::make_pair(160.0f, 120.0f + c.half)) << int(c.width);
        EXPECT_EQ(corner(33), std::make_pair(160.0f, 120.0f - c.half));
        EXPECT_EQ(corner(34), std::make_pair(320.0f, 120.0f - c.half));
        EXPECT_EQ(corner(35), std::make_pair(320.0f, 120.0f + c.half));
        const uint32_t e = rsp().globalVertexIndices[32];
        EXPECT_EQ(workload().colors[4 * e], 10);  // the first vertex's colour below 0x01000000
    }
    EXPECT_EQ(rsp().geometryModeStackSize, 1);
}

TEST_F(L3DAdapter, TrianglesDrawTheirDistinctEdges) {
    start_task();
    struct Case {
        uint32_t w0;
        uint32_t w1;
        size_t faces;
    };
    const Case cases[] = {
        {0xBF000000, 0x00000000, 0},   // all three the same vertex
        {0xBF000000, 0x00000A00, 12},  // 0, 1, 0: two edges
        {0xBF00000A, 0x02000000, 12},  // 0, 0, 1 in flag 2's colour (the third vertex)
    };
    for (const Case& c : cases) {
        const size_t before = faces().size();
        draw(c.w0, c.w1);
        EXPECT_EQ(faces().size(), before + c.faces) << std::hex << c.w0 << " " << c.w1;
    }
    const uint32_t e = rsp().globalVertexIndices[32];
    EXPECT_EQ(workload().colors[4 * e], 50);
}

using L3DAdapterDeathTest = L3DAdapter;

TEST_F(L3DAdapterDeathTest, BadVerticesAndAForeignMicrocodeEndTheProgram) {
    start_task();
    EXPECT_EXIT(draw(0xB5000000, 160 << 16 | 10 << 8), testing::ExitedWithCode(71),
                qv::test::fatal_line("l3d_vertex_index", 16));
    EXPECT_EXIT(draw(0xB5000000, 10 << 16, false), testing::ExitedWithCode(71),
                qv::test::fatal_line("l3d_vertex_unloaded", 1));
    qv::write_u8(rdram(), guest(kL3DDataAddress + 100), 0x55);
    EXPECT_EXIT(qv::apply_l3d_adapter(interpreter, kL3DTextAddress, kL3DDataAddress), testing::ExitedWithCode(71),
                qv::test::fatal_line("l3d_fingerprint", kL3DTextAddress));
}

TEST_F(L3DAdapterDeathTest, TheReadyLineIsPrintedOnceAndOtherMicrocodesAreLeftAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whose adapter is not built yet
    EXPECT_EXIT(
        {
            qv::apply_l3d_adapter(interpreter, kL3DTextAddress + 8, kL3DDataAddress);
            const bool untouched = interpreter.hleGBI == nullptr;
            testing::internal::CaptureStdout();
            for (int task = 0; task < 3; ++task) qv::apply_l3d_adapter(interpreter, kL3DTextAddress, kL3DDataAddress);
            const std::string printed = testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "untouched=%d printed=[%s]\n", untouched, printed.c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "untouched=1 printed=\\[\\{\"event\":\"l3d_adapter_ready\"\\}\n\\]");
}

}  // namespace
