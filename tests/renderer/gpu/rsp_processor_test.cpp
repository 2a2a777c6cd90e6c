// The vertex passes on the software device: a synthetic workload's vertices
// through the process pass against a CPU reference of the same arithmetic
// (plain, lit by directional and point lights, fogged, with both texture
// generations, moved along velocities), the modify pass's depth and screen
// point changes, the world pass, and the ranges and cursors of setup.

#include "renderer/gpu/rsp_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/shader_twins.h"
#include "renderer/gpu/workload.h"
#include "renderer/pipelines/shader_library.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace gpu_rsp_processor_test {

using namespace rhi;

namespace {

struct RSPVec3 {
    float x = 0, y = 0, z = 0;
};

RSPVec3 operator+(RSPVec3 a, RSPVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RSPVec3 operator-(RSPVec3 a, RSPVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RSPVec3 operator*(RSPVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(RSPVec3 a, RSPVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RSPVec3 normalized(RSPVec3 v) {
    const float l2 = dot(v, v);
    return l2 > 0 ? v * (1.0f / std::sqrt(l2)) : RSPVec3{};
}
RSPVec3 vec3Of(const float* f) { return {f[0], f[1], f[2]}; }

// (v, w)·m for a row-major matrix.
void rowTimes(const Kiln::Matrix4& m, const float v[4], float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
}

struct ProcessedVertex {
    float pos[4];
    float tc[2];
    float col[4];
};

// The process pass on the CPU for vertex i of the workload.
ProcessedVertex referenceProcess(const Kiln::Workload& w, uint32_t i, float weight) {
    const float back = weight - 1.0f;
    const RSPVec3 pos = vec3Of(&w.positions[3 * i]) + vec3Of(&w.positionVelocities[3 * i]) * back;
    const Kiln::Matrix4& world = w.worldTransforms[w.worldIndices[i]];
    const uint32_t vp = w.viewProjIndices[i];
    const float p4[4] = {pos.x, pos.y, pos.z, 1.0f};
    float worldPos[4], clip[4];
    rowTimes(world, p4, worldPos);
    rowTimes(w.viewProjTransforms[vp], worldPos, clip);

    ProcessedVertex out{};
    for (int k = 0; k < 4; ++k) out.col[k] = float(w.colors[4 * i + k]) / 255.0f;
    const uint32_t lightCount = w.lightCounts[i], lookAt = w.lookAtIndices[i];
    RSPVec3 normal;
    if (lightCount > 0 || lookAt != 0) {
        const float n4[4] = {float(int8_t(w.colors[4 * i])), float(int8_t(w.colors[4 * i + 1])),
                             float(int8_t(w.colors[4 * i + 2])), 0.0f};
        float n[4];
        rowTimes(world, n4, n);
        normal = normalized({n[0], n[1], n[2]});
    }
    if (lightCount > 0) {
        const uint32_t first = w.lightIndices[i];
        RSPVec3 lit = vec3Of(w.rspLights[first + lightCount - 1].col);
        for (uint32_t l = 0; l + 1 < lightCount; ++l) {
            const Kiln::RSPLight& light = w.rspLights[first + l];
            float intensity;
            if (light.kc != 0) {
                const RSPVec3 toLight = vec3Of(light.posDir) - RSPVec3{worldPos[0], worldPos[1], worldPos[2]};
                const float d2 = dot(toLight, toLight), d = std::sqrt(d2);
                const float attenuation = float(light.kc) / 8.0f + float(light.kl) * d / 4096.0f +
                                          float(light.kq) * d2 / 8388608.0f;
                const float cosine = std::max(dot(normal, toLight * (1.0f / d)), 0.0f);
                intensity = attenuation > 1.0f ? cosine / attenuation : cosine;
            } else {
                intensity = std::max(dot(normal, normalized(vec3Of(light.posDir))), 0.0f);
            }
            lit = lit + vec3Of(light.col) * intensity;
        }
        out.col[0] = std::min(lit.x, 1.0f);
        out.col[1] = std::min(lit.y, 1.0f);
        out.col[2] = std::min(lit.z, 1.0f);
    }
    out.tc[0] = w.texcoords[2 * i];
    out.tc[1] = w.texcoords[2 * i + 1];
    if ((lookAt & 1) != 0) {
        const Kiln::RSPLookAt& directions = w.rspLookAts[lookAt >> 2];
        const float d[2] = {std::clamp(dot(normal, vec3Of(directions.x)), -1.0f, 1.0f),
                            std::clamp(dot(normal, vec3Of(directions.y)), -1.0f, 1.0f)};
        for (int k = 0; k < 2; ++k) {
            const float u = (lookAt & 2) != 0 ? Kiln::accurateAcos(-d[k]) / 3.14159265358979f : d[k] * 0.5f + 0.5f;
            out.tc[k] = u * out.tc[k] / 64.0f;
        }
    } else {
        out.tc[0] += w.texcoordVelocities[2 * i] * back;
        out.tc[1] += w.texcoordVelocities[2 * i + 1] * back;
    }
    if (w.fogIndices[i] != 0) {
        const Kiln::RSPFog& fog = w.rspFogs[w.fogIndices[i] - 1];
        out.col[3] = std::clamp(clip[2] / clip[3] * fog.mul + fog.offset, 0.0f, 255.0f) / 255.0f;
    }
    const Kiln::RSPViewport& viewport = w.rspViewports[vp];
    out.pos[0] = clip[0];
    out.pos[1] = clip[1];
    out.pos[2] = clip[2] * viewport.scale[2] + clip[3] * viewport.translate[2];
    out.pos[3] = clip[3];
    return out;
}

// Vertex kinds of the synthetic workload, by index modulo 6.
enum RSPTestKind : uint32_t { RSPPlain, RSPDirectional, RSPPoint, RSPFogged, RSPSpherical, RSPLinear, RSPKinds };

// 1,000 vertices over two world and view-projection transforms: plain ones,
// ones lit by two directional lights and ambient, by a point light, fogged
// ones, and both texture generations.
void fillRSPWorkload(Kiln::Workload& w, uint32_t count) {
    w.resetDrawData();
    const float angle = 0.6f, c = std::cos(angle), s = std::sin(angle);
    w.worldTransforms.push_back({c, 0, -s, 0, 0, 1.5f, 0, 0, s, 0, c, 0, 3, -2, 1, 1});
    const float n = 1.0f, f = 100.0f;
    w.viewProjTransforms.push_back({1.2f, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0,
                                    -2 * f * n / (f - n), 0});
    Kiln::RSPViewport viewport;
    viewport.scale[0] = 160;
    viewport.scale[1] = 120;
    viewport.scale[2] = 511.0f / 1024.0f;
    viewport.translate[0] = 160;
    viewport.translate[1] = 120;
    viewport.translate[2] = 511.0f / 1024.0f;
    w.rspViewports.push_back(viewport);
    auto light = [](float x, float y, float z, float r, float g, float b) {
        Kiln::RSPLight l;
        l.posDir[0] = x, l.posDir[1] = y, l.posDir[2] = z;
        l.col[0] = l.colc[0] = r, l.col[1] = l.colc[1] = g, l.col[2] = l.colc[2] = b;
        return l;
    };
    w.rspLights.push_back(light(40, 60, 20, 0.6f, 0.3f, 0.2f));    // directional
    w.rspLights.push_back(light(-30, 10, 70, 0.2f, 0.5f, 0.25f));  // directional
    w.rspLights.push_back(light(0, 0, 0, 0.1f, 0.12f, 0.15f));     // ambient
    Kiln::RSPLight point = light(5, 8, -20, 0.9f, 0.8f, 0.7f);
    point.kc = 8, point.kl = 60, point.kq = 12;
    w.rspLights.push_back(point);
    w.rspLights.push_back(light(0, 0, 0, 0.05f, 0.05f, 0.05f));  // ambient
    w.rspFogs.push_back({32000.0f, -31744.0f});
    Kiln::RSPLookAt lookAt;
    lookAt.x[0] = 1, lookAt.y[1] = 1;
    w.rspLookAts.push_back(lookAt);

    const std::vector<uint8_t> noise = makePattern(size_t(count) * 16, 2901);
    auto unit = [&](uint32_t i, int k) { return float(noise[16 * i + k]) / 255.0f; };
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = i % RSPKinds;
        for (int k = 0; k < 3; ++k) {
            w.positions.push_back((unit(i, k) - 0.5f) * 40.0f + (k == 2 ? -30.0f : 0.0f));
            w.positionVelocities.push_back((unit(i, 3 + k) - 0.5f) * 4.0f);
        }
        const bool generated = kind == RSPSpherical || kind == RSPLinear;
        w.texcoords.push_back(generated ? 2048.0f : unit(i, 6) * 64.0f);
        w.texcoords.push_back(generated ? 1024.0f : unit(i, 7) * 64.0f);
        w.texcoordVelocities.push_back(unit(i, 8) - 0.5f);
        w.texcoordVelocities.push_back(unit(i, 9) - 0.5f);
        for (int k = 0; k < 4; ++k) w.colors.push_back(noise[16 * i + 10 + k]);
        w.viewProjIndices.push_back(i % 2 == 0 ? 1 : 0);
        w.worldIndices.push_back(i % 4 < 2 ? 1 : 0);
        w.fogIndices.push_back(kind == RSPFogged ? 1 : 0);
        w.lightIndices.push_back(kind == RSPPoint ? 3 : 0);
        w.lightCounts.push_back(kind == RSPDirectional ? 3 : kind == RSPPoint ? 2 : 0);
        w.lookAtIndices.push_back(kind == RSPSpherical ? 1 : kind == RSPLinear ? 3 : 0);
    }
}

class RSPProcessorTest : public VulkanDeviceTest {
protected:
    void SetUp() override {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<Kiln::ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
        uploader = std::make_unique<Kiln::BufferUploader>(device.get());
    }

    void TearDown() override {
        uploader.reset();
        library.reset();
        VulkanDeviceTest::TearDown();
    }

    // Uploads the workload's draw data and transforms and sizes its outputs.
    void upload(Kiln::Workload& w) {
        w.updateUploadRanges();
        w.uploadDrawData(device.get(), uploader.get());
        uploader->wait();
        record([&](RenderCommandList* list) { recordUploads(list); });
        std::vector<Kiln::BufferUploadRequest> transforms = w.transformRequests();
        for (Kiln::DrawBuffer* extra : {&w.prevWorldMatsBuffer, &w.invTWorldMatsBuffer}) {
            Kiln::BufferUploadRequest request;
            request.data = w.worldTransforms.data();
            request.end = w.worldTransforms.size();
            request.stride = 64;
            request.flags = 4;
            request.buffer = extra;
            transforms.push_back(request);
        }
        uploader->submit(device.get(), transforms);
        uploader->wait();
        record([&](RenderCommandList* list) { recordUploads(list); });
        w.updateOutputBuffers(device.get());
    }

    void recordUploads(RenderCommandList* list) {
        uploader->recordPreCopyBarriers(list);
        uploader->recordCopies(list);
        uploader->recordPostCopyBarriers(list);
    }

    void record(const std::function<void(RenderCommandList*)>& work) { runOnce(graphicsQueue.get(), work); }

    std::vector<float> readOutput(const Kiln::OutputBuffer& output, uint64_t bytes) {
        auto readback = device->createBuffer({bytes, RenderHeapType::READBACK, RenderBufferFlag::NONE});
        record([&](RenderCommandList* list) {
            list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{output.buffer.get(), RenderBufferAccess::READ});
            list->copyBufferRegion(readback.get(), 0, output.buffer.get(), 0, bytes);
        });
        const std::vector<uint8_t> raw = readBuffer(readback.get(), bytes);
        std::vector<float> values(bytes / 4);
        std::memcpy(values.data(), raw.data(), bytes);
        return values;
    }

    std::unique_ptr<Kiln::ShaderLibrary> library;
    std::unique_ptr<Kiln::BufferUploader> uploader;
};

void expectNearRelative(float actual, float expected, const char* what, uint32_t i, int k) {
    EXPECT_LE(std::fabs(actual - expected), 1e-5f * std::max(1.0f, std::fabs(expected)))
        << what << " of vertex " << i << " (kind " << i % RSPKinds << ") component " << k << ": " << actual
        << " vs " << expected;
}

}  // namespace

TEST_F(RSPProcessorTest, ProcessPassMatchesTheCPUReference) {
    constexpr uint32_t kVertices = 1000;
    auto workload = std::make_unique<Kiln::Workload>();
    fillRSPWorkload(*workload, kVertices);
    upload(*workload);
    Kiln::RSPProcessor processor(device.get());

    for (const float weight : {1.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "weight " << weight);
        workload->resetFirstBufferCounts();
        processor.setup({workload.get(), workload->outputBuffers.data(), weight, 0.0f});
        EXPECT_EQ(processor.processCB.vertexStart, 0u);
        EXPECT_EQ(processor.processCB.vertexCount, kVertices);
        EXPECT_EQ(processor.modifyCB.modifyCount, 0u);
        record([&](RenderCommandList* list) {
            processor.run(list, library.get(), workload->outputBuffers.data());
        });
        const std::vector<float> pos = readOutput(workload->outputBuffers[0], kVertices * 16);
        const std::vector<float> tc = readOutput(workload->outputBuffers[1], kVertices * 8);
        const std::vector<float> col = readOutput(workload->outputBuffers[2], kVertices * 16);
        for (uint32_t i = 0; i < kVertices; ++i) {
            const ProcessedVertex expected = referenceProcess(*workload, i, weight);
            for (int k = 0; k < 4; ++k) expectNearRelative(pos[4 * i + k], expected.pos[k], "position", i, k);
            for (int k = 0; k < 2; ++k) expectNearRelative(tc[2 * i + k], expected.tc[k], "texcoord", i, k);
            for (int k = 0; k < 4; ++k) expectNearRelative(col[4 * i + k], expected.col[k], "colour", i, k);
        }
        if (HasFailure()) break;
    }
}

// A screen point of the modify list (two signed halves of 10.2 pixels) back
// in clip space through the vertex's viewport, at the vertex's w.
void screenPointToClip(const Kiln::RSPViewport& viewport, uint32_t value, float w, float out[2]) {
    const float x = float(int32_t(value) >> 16) / 4.0f, y = float(int16_t(value & 0xFFFF)) / 4.0f;
    out[0] = (x - viewport.translate[0]) / viewport.scale[0] * w;
    out[1] = (viewport.translate[1] - y) / viewport.scale[1] * w;
}

TEST_F(RSPProcessorTest, FullWeightReproducesTheFramePositionsAndModifyMovesScreenPoints) {
    auto workload = std::make_unique<Kiln::Workload>();
    fillRSPWorkload(*workload, 64);
    // Two depth changes and three screen XY changes: vertex 7 through the
    // unit viewport 0, vertices 12 and 20 (negative halves) through viewport
    // 1 of 320 x 240 pixels.
    constexpr uint32_t kXY7 = 0x00400040, kXY12 = 0x02800190, kXY20 = 0xFEC0FF60;
    workload->vertexModifications = {2 * 5 + 1, uint32_t(0x8000), 2 * 9 + 1, uint32_t(-0x4000), 2 * 7, kXY7,
                                     2 * 12, kXY12, 2 * 20, kXY20};
    upload(*workload);
    Kiln::RSPProcessor processor(device.get());
    processor.setup({workload.get(), workload->outputBuffers.data(), 1.0f, 0.0f});
    EXPECT_EQ(processor.modifyCB.modifyCount, 5u);
    record([&](RenderCommandList* list) { processor.run(list, library.get(), workload->outputBuffers.data()); });
    const std::vector<float> pos = readOutput(workload->outputBuffers[0], 64 * 16);
    for (uint32_t i = 0; i < 64; ++i) {
        const ProcessedVertex expected = referenceProcess(*workload, i, 1.0f);
        const Kiln::Matrix4& world = workload->worldTransforms[workload->worldIndices[i]];
        float frame[4], clip[4];
        Kiln::transformPoint(world, workload->positions[3 * i], workload->positions[3 * i + 1],
                             workload->positions[3 * i + 2], frame);
        Kiln::transformPoint(workload->viewProjTransforms[workload->viewProjIndices[i]], frame[0] / frame[3],
                             frame[1] / frame[3], frame[2] / frame[3], clip);
        const uint32_t moved = i == 7 ? kXY7 : i == 12 ? kXY12 : i == 20 ? kXY20 : 0;
        if (moved != 0) {
            screenPointToClip(workload->rspViewports[workload->viewProjIndices[i]], moved, expected.pos[3], clip);
        }
        expectNearRelative(pos[4 * i], clip[0], "screen x", i, 0);
        expectNearRelative(pos[4 * i + 1], clip[1], "screen y", i, 1);
        const float z = i == 5 ? 0.5f * expected.pos[3] : i == 9 ? -0.25f * expected.pos[3] : expected.pos[2];
        expectNearRelative(pos[4 * i + 2], z, "depth", i, 2);
        expectNearRelative(pos[4 * i + 3], expected.pos[3], "w", i, 3);
    }
    // Vertex 12 lands on the screen point (160, 100): the centre column, 20
    // pixels above the centre row.
    EXPECT_NEAR(pos[4 * 12] / pos[4 * 12 + 3], 0.0f, 1e-6f);
    EXPECT_NEAR(pos[4 * 12 + 1] / pos[4 * 12 + 3], 20.0f / 120.0f, 1e-6f);
}

TEST_F(RSPProcessorTest, WorldPassWritesPositionsNormalsAndVelocities) {
    constexpr uint32_t kVertices = 100;
    auto workload = std::make_unique<Kiln::Workload>();
    fillRSPWorkload(*workload, kVertices);
    upload(*workload);
    Kiln::RSPWorldProcessor world(device.get());
    world.setup({workload.get(), workload->outputBuffers.data(), 0.75f, 0.25f});
    EXPECT_EQ(world.worldCB.vertexCount, kVertices);
    record([&](RenderCommandList* list) { world.run(list, library.get(), workload->outputBuffers.data()); });
    const std::vector<float> pos = readOutput(workload->outputBuffers[3], kVertices * 16);
    const std::vector<float> norm = readOutput(workload->outputBuffers[4], kVertices * 16);
    const std::vector<float> vel = readOutput(workload->outputBuffers[5], kVertices * 16);
    for (uint32_t i = 0; i < kVertices; ++i) {
        // The previous and inverse-transpose matrices are the world matrices here.
        const Kiln::Matrix4& m = workload->worldTransforms[workload->worldIndices[i]];
        const RSPVec3 p = vec3Of(&workload->positions[3 * i]), v = vec3Of(&workload->positionVelocities[3 * i]);
        const RSPVec3 now = p + v * (0.75f - 1.0f), before = p + v * (0.25f - 1.0f);
        const float now4[4] = {now.x, now.y, now.z, 1}, before4[4] = {before.x, before.y, before.z, 1};
        float a[4], b[4];
        rowTimes(m, now4, a);
        rowTimes(m, before4, b);
        const float n4[4] = {float(int8_t(workload->colors[4 * i])), float(int8_t(workload->colors[4 * i + 1])),
                             float(int8_t(workload->colors[4 * i + 2])), 0};
        float n[4];
        rowTimes(m, n4, n);
        const RSPVec3 unit = normalized({n[0], n[1], n[2]});
        const float expectedNormal[3] = {unit.x, unit.y, unit.z};
        for (int k = 0; k < 3; ++k) {
            expectNearRelative(pos[4 * i + k], a[k], "world position", i, k);
            expectNearRelative(vel[4 * i + k], a[k] - b[k], "world velocity", i, k);
            expectNearRelative(norm[4 * i + k], expectedNormal[k], "world normal", i, k);
        }
        EXPECT_EQ(pos[4 * i + 3], 1.0f);
    }
}

TEST_F(RSPProcessorTest, SetupTakesTheVerticesPastTheCursorsAndNoneBeyondTheTotal) {
    auto workload = std::make_unique<Kiln::Workload>();
    fillRSPWorkload(*workload, 10);
    upload(*workload);
    Kiln::RSPProcessor processor(device.get());
    Kiln::RSPWorldProcessor world(device.get());
    auto& outputs = workload->outputBuffers;
    outputs[0].size = 4 * 16;
    for (int i = 3; i < 6; ++i) outputs[i].size = 6 * 16;
    processor.setup({workload.get(), outputs.data(), 1.0f, 1.0f});
    world.setup({workload.get(), outputs.data(), 1.0f, 1.0f});
    EXPECT_EQ(processor.processCB.vertexStart, 4u);
    EXPECT_EQ(processor.processCB.vertexCount, 6u);
    EXPECT_EQ(world.worldCB.vertexStart, 6u);
    EXPECT_EQ(world.worldCB.vertexCount, 4u);
    EXPECT_EQ(outputs[0].size, 10u * 16);
    EXPECT_EQ(outputs[1].size, 6u * 8);
    EXPECT_EQ(outputs[2].size, 6u * 16);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(outputs[i].size, 10u * 16) << i;

    // A cursor past the vertex total (a later workload with fewer vertices) dispatches nothing.
    outputs[0].size = 40 * 16;
    for (int i = 3; i < 6; ++i) outputs[i].size = 40 * 16;
    processor.setup({workload.get(), outputs.data(), 1.0f, 1.0f});
    world.setup({workload.get(), outputs.data(), 1.0f, 1.0f});
    EXPECT_EQ(processor.processCB.vertexCount, 0u);
    EXPECT_EQ(world.worldCB.vertexCount, 0u);
    EXPECT_EQ(outputs[0].size, 40u * 16);
    record([&](RenderCommandList* list) {
        processor.run(list, library.get(), outputs.data());
        world.run(list, library.get(), outputs.data());
    });
}

}  // namespace gpu_rsp_processor_test
