#include <gtest/gtest.h>

#include "renderer/frame/guest_memory_view.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/rsp.h"
#include "tests/support/rsp_fixture.h"

namespace {

using qv::test::GuestVertex;
using qv::test::kMtxLoad;

constexpr uint32_t kLighting = Kiln::kGeometryLighting;
constexpr uint32_t kTexgen = Kiln::kGeometryTexgen;
constexpr uint32_t kLinear = Kiln::kGeometryTexgenLinear;

class RSPVertices : public qv::test::RSPTest {
protected:
    RSPVertices() { standard_camera(); }
    size_t vertexCount() { return workload().worldIndices.size(); }
};

TEST_F(RSPVertices, LoadsPastTheBufferAreIgnored) {
    struct Case {
        uint32_t count, first;
        size_t appended;
    };
    for (const Case c : {Case{32, 240, 0}, Case{16, 240, 16}, Case{1, 256, 0}, Case{1, 255, 1}}) {
        const size_t before = vertexCount();
        rsp().setVertex(0x40000, c.count, c.first);
        rsp().setVertexPD(0x40000, c.count, c.first);
        rsp().setVertexWithVelocity(0x40000, c.count, c.first);
        EXPECT_EQ(vertexCount() - before, 3 * c.appended) << c.count << " at " << c.first;
    }
    // Every per-vertex array grows alike, whichever loader appended.
    const size_t n = vertexCount();
    EXPECT_EQ(workload().positions.size(), 3 * n);
    EXPECT_EQ(workload().positionVelocities.size(), 3 * n);
    EXPECT_EQ(workload().texcoordVelocities.size(), 2 * n);
    EXPECT_EQ(workload().colors.size(), 4 * n);
    EXPECT_EQ(workload().screenPositions.size(), 4 * n);
}

TEST_F(RSPVertices, PositionsColorsAndScreenPositions) {
    seed_vertices(0x40000, {{0, 0, 0, 0, 32, -64, 1, 2, 3, 4}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 255}});
    rsp().setTexture(0, 0, 1, 0x8000, 0xFFFF);
    rsp().setVertex(0x40000, 2, 5);
    const Kiln::Workload& w = workload();
    EXPECT_EQ(rsp().globalVertexIndices[5], 0u);
    EXPECT_EQ(rsp().globalVertexIndices[6], 1u);
    EXPECT_EQ(w.positions, (std::vector<float>{0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(std::vector<uint8_t>(w.colors.begin(), w.colors.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // s = 32 (1.0 in S10.5) times 0.5; t = -64 times 0xFFFF / 65536.
    EXPECT_FLOAT_EQ(w.texcoords[0], 32.0f * 0x8000 / 2097152.0f);
    EXPECT_FLOAT_EQ(w.texcoords[1], -64.0f * 0xFFFF / 2097152.0f);
    // (x, y) lands at (160 + 160x, 120 - 120y).
    EXPECT_EQ(w.screenPositions[4], 320.0f);
    EXPECT_EQ(w.screenPositions[5], 0.0f);
    EXPECT_EQ(w.clipPositions[7], 1.0f);
    // The first load registers the projection with the framebuffer pair.
    ASSERT_EQ(pair().projectionCount, 1u);
    EXPECT_EQ(pair().projections[0].type, Kiln::Projection::Orthographic);
    EXPECT_EQ(pair().projections[0].transformsIndex, 1u);
    EXPECT_EQ(w.viewProjIndices[0], 1);
    EXPECT_EQ(w.rspViewports.size(), 2u);
    EXPECT_EQ(w.rspViewports[1].scale[0], 160.0f);
    EXPECT_EQ(w.clipRatios.size(), 8u);
}

TEST_F(RSPVertices, LoadsWithoutMatrixChangesShareOneWorldTransform) {
    seed_vertices(0x40000, {{}, {}});
    rsp().setVertex(0x40000, 2, 0);
    rsp().setVertex(0x40000, 2, 2);
    const Kiln::Workload& w = workload();
    EXPECT_EQ(w.worldTransforms.size(), 2u);  // the default and this one
    EXPECT_EQ(w.worldIndices, (std::vector<uint16_t>{1, 1, 1, 1}));
    EXPECT_EQ(w.transformGroupIndices[Kiln::WorldFirstVertices], (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(w.transformGroupIndices[Kiln::WorldPhysicalAddresses], (std::vector<uint32_t>{0, 0x10000}));

    seed_fixed_matrix(0x20000, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    rsp().loadMatrix(0x20000, static_cast<uint8_t>(kMtxLoad));
    rsp().setVertex(0x40000, 1, 0);
    EXPECT_EQ(w.worldTransforms.size(), 3u);
    EXPECT_EQ(w.worldIndices.back(), 2);
    EXPECT_EQ(w.transformGroupIndices[Kiln::WorldFirstVertices].back(), 4u);
    EXPECT_EQ(w.worldTransforms[2][0], 2.0f);
}

TEST_F(RSPVertices, LightRecordsOncePerChange) {
    seed_light(0x30000, 255, 0, 0, 127, 0, 0);
    seed_light(0x30010, 0, 255, 0, 0, -127, 0);
    seed_light(0x30020, 51, 51, 51, 0, 0, 0);
    rsp().setLight(0, 0x30000);
    rsp().setLight(1, 0x30010);
    rsp().setLight(2, 0x30020);
    rsp().setLightCount(2);
    rsp().setGeometryMode(kLighting);
    seed_vertices(0x40000, {{}, {}});
    rsp().setVertex(0x40000, 2, 0);
    rsp().setVertex(0x40000, 2, 2);
    const Kiln::Workload& w = workload();
    ASSERT_EQ(w.rspLights.size(), 3u);
    EXPECT_EQ(w.lightCounts, (std::vector<uint8_t>{3, 3, 3, 3}));
    EXPECT_EQ(w.lightIndices, (std::vector<uint16_t>{0, 0, 0, 0}));
    EXPECT_EQ(w.rspLights[0].col[0], 1.0f);
    EXPECT_EQ(w.rspLights[0].posDir[0], 127.0f);
    EXPECT_EQ(w.rspLights[1].posDir[1], -127.0f);
    EXPECT_FLOAT_EQ(w.rspLights[2].colc[2], 0.2f);
    EXPECT_TRUE(state.drawStateChanges.isSet(Kiln::DrawStateChange::Lights));

    // A stray count reads at most the eight slots: seven lights and the ambient one.
    rsp().setLightCount(0x1FF);
    rsp().setVertex(0x40000, 1, 0);
    EXPECT_EQ(w.rspLights.size(), 3u + 8u);
    EXPECT_EQ(w.lightCounts.back(), 8);
    EXPECT_EQ(w.lightIndices.back(), 3);

    rsp().clearGeometryMode(kLighting);
    rsp().setVertex(0x40000, 1, 0);
    EXPECT_EQ(w.lightCounts.back(), 0);
}

TEST_F(RSPVertices, PositionalLightsWithPointLighting) {
    Kiln::Interpreter interpreter;
    gbi.pointLighting = 1;
    interpreter.hleGBI = &gbi;
    state.ext.interpreter = &interpreter;
    seed_bytes(guest(0x30000), {10, 20, 30, 5, 10, 20, 30, 6, 0x01, 0x00, 0xFF, 0xFE, 0x00, 0x07, 9, 0});
    rsp().setLight(0, 0x30000);
    rsp().setLightCount(1);
    rsp().setGeometryMode(kLighting | Kiln::kGeometryPointLighting);
    seed_vertices(0x40000, {{}});
    rsp().setVertex(0x40000, 1, 0);
    const Kiln::RSPLight& light = workload().rspLights[0];
    EXPECT_EQ(light.posDir[0], 256.0f);
    EXPECT_EQ(light.posDir[1], -2.0f);
    EXPECT_EQ(light.posDir[2], 7.0f);
    EXPECT_EQ(light.kc, 5u);
    EXPECT_EQ(light.kl, 6u);
    EXPECT_EQ(light.kq, 9u);
    EXPECT_EQ(workload().rspLights[1].kc, 0u);  // the ambient slot has no attenuation: directional
    state.ext.interpreter = nullptr;
}

TEST_F(RSPVertices, LookAtAndFogValues) {
    struct Case {
        uint32_t mode;
        uint16_t lookAt;
        bool generated;
    };
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    seed_vertices(0x40000, {{0, 0, 0, 0, 64, 32}});
    rsp().setTexture(0, 0, 1, 0x4000, 0x2000);
    for (const Case c : {Case{kLighting | kTexgen | kLinear, 3, true}, Case{kLighting | kTexgen, 1, true},
                         Case{kTexgen | kLinear, 0, false}, Case{kLighting, 0, false}}) {
        rsp().setLookAtVectors(x, y);
        rsp().modifyGeometryMode(0, c.mode);
        rsp().setVertex(0x40000, 1, 0);
        const Kiln::Workload& w = workload();
        const uint16_t index = static_cast<uint16_t>(w.rspLookAts.size() - 1);
        EXPECT_EQ(w.lookAtIndices.back(), c.generated ? (index << 2) | c.lookAt : 0) << c.mode;
        const float* tc = &w.texcoords[w.texcoords.size() - 2];
        EXPECT_EQ(tc[0], c.generated ? float(0x4000) : 64.0f * 0x4000 / 2097152.0f) << c.mode;
        EXPECT_EQ(tc[1], c.generated ? float(0x2000) : 32.0f * 0x2000 / 2097152.0f) << c.mode;
    }
    EXPECT_EQ(workload().rspLookAts.size(), 2u);
    EXPECT_EQ(workload().rspLookAts[1].y[1], 1.0f);

    rsp().setFog(100, -50);
    rsp().modifyGeometryMode(0, Kiln::kGeometryFog);
    rsp().setVertex(0x40000, 1, 0);
    rsp().setVertex(0x40000, 1, 0);
    ASSERT_EQ(workload().rspFogs.size(), 1u);
    EXPECT_EQ(workload().rspFogs[0].mul, 100.0f);
    EXPECT_EQ(workload().fogIndices.back(), 1);
}

TEST_F(RSPVertices, PackedVerticesTakeTheirColorFromTheTable) {
    // x, y, z, then the colour offset at byte 7, then s, t.
    seed_halves(guest(0x40000), {5, 6, 7, 0x0008, 32, 64});
    seed_bytes(guest(0x50000), {1, 1, 1, 1, 1, 1, 1, 1, 0xAA, 0xBB, 0xCC, 0xDD});
    rsp().setVertexColorBase(0x50000);
    rsp().vertices[3].setHalf(6, 0x1234);
    rsp().setTexture(0, 0, 1, 0xFFFF, 0xFFFF);
    rsp().setVertexPD(0x40000, 1, 3);
    EXPECT_EQ(rsp().vertices[3].half(6), 0x1234);  // the flag keeps what it held
    EXPECT_EQ(rsp().vertices[3].half(0), 5);
    EXPECT_EQ(rsp().vertices[3].half(8), 32);
    const Kiln::Workload& w = workload();
    EXPECT_EQ(std::vector<uint8_t>(w.colors.end() - 4, w.colors.end()), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(w.positions, (std::vector<float>{5, 6, 7}));
}

TEST_F(RSPVertices, VelocityVerticesCarryTheirMotion) {
    // A vertex at rest, then one that moved by (3, -2, 1).
    seed_halves(guest(0x40000), {10, 20, 30, 0, 0, 0, 0, 0, 10, 20, 30, 0});
    seed_halves(guest(0x40018), {10, 20, 30, 0, 0, 0, 0, 0, 7, 22, 29, 0});
    rsp().setVertexWithVelocity(0x40000, 2, 0);
    const Kiln::Workload& w = workload();
    EXPECT_EQ(w.positionVelocities, (std::vector<float>{0, 0, 0, 3, -2, 1}));
    EXPECT_EQ(w.texcoordVelocities, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(w.positions, (std::vector<float>{10, 20, 30, 10, 20, 30}));
}

TEST_F(RSPVertices, OverridesReplacePositionsAndVelocities) {
    seed_vertices(0x40000, {{}, {}, {}, {}});
    seed_floats(guest(0x60000), {0, 0, 0, 0, 0, 0, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f});
    seed_floats(guest(0x61000), {0, 0, 0, 0, 0, 0, -1, -2, -3, -4, -5, -6});
    rsp().setVertexOverride(true, 0, 0x60000, 0x40000);
    rsp().setVertexOverride(true, 1, 0x61000, 0x40000);
    rsp().setVertex(0x40020, 2, 0);  // the third and fourth vertex of the block
    const Kiln::Workload& w = workload();
    EXPECT_EQ(w.positions, (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}));
    EXPECT_EQ(w.positionVelocities, (std::vector<float>{-1, -2, -3, -4, -5, -6}));
    // The screen positions follow the replaced positions.
    EXPECT_EQ(w.screenPositions[0], 160.0f + 160.0f * 1.5f);
    rsp().resetExtended();
    EXPECT_EQ(rsp().vertexOverrides[0].enabled, 0);
}

TEST_F(RSPVertices, ReadsPastGuestMemoryGiveZeros) {
    state.setExtendedRDRAM(true);
    // The last vertex of guest RAM, then three past its end.
    seed_vertices(0x900000 - 16, {{9, 9, 9}});
    const uint64_t outside = Kiln::GuestMemoryView::outOfRangeReads();
    testing::internal::CaptureStderr();
    rsp().setVertex(0x80000000u + 0x900000 - 16, 4, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Kiln::GuestMemoryView::outOfRangeReads(), outside + 1);
    EXPECT_NE(err.find("outside guest memory"), std::string::npos) << err;
    EXPECT_EQ(workload().positions, (std::vector<float>{9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
