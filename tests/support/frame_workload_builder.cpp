#include "tests/support/frame_workload_builder.h"

#include <cmath>

namespace frame_test {

namespace {

constexpr float kBuilderPi = 3.14159265358979f;

}  // namespace

Matrix4 translationMatrix(float x, float y, float z) {
    Matrix4 m = Kiln::kIdentityMatrix;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix4 rotationZ(float degrees) {
    const float r = degrees * kBuilderPi / 180.0f;
    return {std::cos(r), std::sin(r), 0, 0, -std::sin(r), std::cos(r), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix4 rotationY(float degrees) {
    const float r = degrees * kBuilderPi / 180.0f;
    return {std::cos(r), 0, -std::sin(r), 0, 0, 1, 0, 0, std::sin(r), 0, std::cos(r), 0, 0, 0, 0, 1};
}

Matrix4 scaleMatrix(float x, float y, float z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

Matrix4 perspectiveMatrix(float fovYRadians, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fovYRadians / 2.0f);
    Matrix4 m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    m[11] = -1.0f;
    m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    return m;
}

WorkloadBuilder::WorkloadBuilder(Kiln::Workload& workload) : workload(workload) {}

uint32_t WorkloadBuilder::group(const Kiln::TransformGroup& group) {
    workload.transformGroups.push_back(group);
    return static_cast<uint32_t>(workload.transformGroups.size() - 1);
}

uint32_t WorkloadBuilder::camera(const Matrix4& view, const Matrix4& projection, uint32_t groupIndex) {
    workload.viewEstimates.push_back(view);
    workload.projEstimates.push_back(projection);
    workload.viewProjTransforms.push_back(Kiln::multiplyMatrices(view, projection));
    workload.transformGroupIndices[Kiln::ProjectionGroups].push_back(groupIndex);
    Kiln::RSPViewport viewport;
    viewport.scale[0] = 160.0f;
    viewport.scale[1] = 120.0f;
    viewport.translate[0] = 160.0f;
    viewport.translate[1] = 120.0f;
    workload.rspViewports.push_back(viewport);
    workload.viewportOrigins.push_back(2048);
    workload.clipRatios.insert(workload.clipRatios.end(), {1, 1, -1, -1});
    return static_cast<uint32_t>(workload.viewProjTransforms.size() - 1);
}

uint32_t WorkloadBuilder::world(const Matrix4& matrix, uint32_t groupIndex, const std::vector<float>& positions,
                                const std::vector<float>& texcoords) {
    auto& lists = workload.transformGroupIndices;
    const size_t vertices = positions.size() / 3;
    lists[Kiln::WorldGroups].push_back(groupIndex);
    lists[Kiln::WorldSegmentedAddresses].push_back(0);
    lists[Kiln::WorldPhysicalAddresses].push_back(0);
    lists[Kiln::WorldFirstVertices].push_back(static_cast<uint32_t>(workload.positions.size() / 3));
    workload.worldTransforms.push_back(matrix);
    workload.positions.insert(workload.positions.end(), positions.begin(), positions.end());
    workload.positionVelocities.resize(workload.positions.size(), 0.0f);
    if (texcoords.empty()) {
        workload.texcoords.resize(workload.texcoords.size() + 2 * vertices, 0.0f);
    } else {
        workload.texcoords.insert(workload.texcoords.end(), texcoords.begin(), texcoords.end());
    }
    workload.texcoordVelocities.resize(workload.texcoords.size(), 0.0f);
    return static_cast<uint32_t>(workload.worldTransforms.size() - 1);
}

void WorkloadBuilder::pair(uint32_t colorAddress) {
    workload.addFramebufferPair(colorAddress, 0, 2, 320, 0x200000);
    workload.framebufferPairs[workload.currentFramebufferPairIndex()].scissorRect = Kiln::FixedRect(0, 0, 1280, 960);
}

void WorkloadBuilder::projection(uint32_t type, uint32_t transform) {
    workload.framebufferPairs[workload.currentFramebufferPairIndex()].addProjection(type, transform);
}

Kiln::DrawCall& WorkloadBuilder::draw(uint32_t minWorld, uint32_t maxWorld, uint32_t triangles,
                                      uint32_t geometryMode) {
    Kiln::DrawCall call;
    call.minWorldTransformIndex = static_cast<uint16_t>(minWorld);
    call.maxWorldTransformIndex = static_cast<uint16_t>(maxWorld);
    call.triangleCount = triangles;
    call.geometryMode = geometryMode;
    call.combine = 0x00FC1234FFFFF3F8ull;
    call.otherMode = 0x0F0A4000000000ull;
    call.scissor = Kiln::FixedRect(0, 0, 1280, 960);
    call.faceIndicesStart = static_cast<uint32_t>(workload.faceIndices.size());
    Kiln::WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    pair.addDrawCall(call);
    Kiln::Projection& projection = pair.lastProjection();
    return projection.drawCalls[projection.drawCallCount - 1];
}

uint32_t WorkloadBuilder::tile(const Kiln::RDPTile& tile, uint64_t tmemHash) {
    workload.rdpTiles.push_back(tile);
    Kiln::DrawCallTile callTile;
    callTile.tmemHash = tmemHash;
    workload.callTiles.push_back(callTile);
    return static_cast<uint32_t>(workload.rdpTiles.size() - 1);
}

uint32_t WorkloadBuilder::lookAt(const Kiln::RSPLookAt& lookAt) {
    workload.rspLookAts.push_back(lookAt);
    return static_cast<uint32_t>(workload.rspLookAts.size() - 1);
}

uint32_t WorkloadBuilder::callTile(uint64_t tmemHash, uint32_t nativeSampler, bool fromTileCopy) {
    Kiln::RDPTile gpuTile;
    gpuTile.nativeSampler = nativeSampler;
    const uint32_t index = tile(gpuTile, tmemHash);
    workload.callTiles[index].fromTileCopy = fromTileCopy ? 1 : 0;
    return index;
}

void WorkloadBuilder::useTiles(Kiln::DrawCall& call, uint32_t first, uint32_t count) {
    call.tileIndex = first;
    call.tileCount = count;
}

Kiln::DrawCall& WorkloadBuilder::lastDraw() {
    Kiln::Projection& projection = workload.framebufferPairs[workload.currentFramebufferPairIndex()].lastProjection();
    return projection.drawCalls[projection.drawCallCount - 1];
}

Kiln::DrawCall& WorkloadBuilder::rectangle(const Kiln::FixedRect& rect) {
    Kiln::DrawCall& call = draw(0, 0, 0);
    call.rect = rect;
    call.rawFaceIndicesStart = static_cast<uint32_t>(workload.rdpPosFloats.size() / 4);
    return call;
}

void WorkloadBuilder::screenTriangle(const std::array<std::array<float, 3>, 3>& corners) {
    for (const auto& corner : corners) {
        const uint32_t vertex = static_cast<uint32_t>(workload.screenPositions.size() / 4);
        workload.screenPositions.insert(workload.screenPositions.end(), {corner[0], corner[1], corner[2], 1.0f});
        workload.positions.insert(workload.positions.end(), {corner[0], corner[1], corner[2]});
        workload.faceIndices.push_back(vertex);
    }
}

void WorkloadBuilder::cornerTriangle(const std::array<std::array<float, 3>, 3>& corners) {
    Kiln::DrawCall& call = lastDraw();
    if (call.triangleCount == 0) call.rawFaceIndicesStart = static_cast<uint32_t>(workload.rdpPosFloats.size() / 4);
    for (const auto& corner : corners) {
        workload.rdpPosFloats.insert(workload.rdpPosFloats.end(), {corner[0], corner[1], corner[2], 1.0f});
        workload.rdpTcFloats.insert(workload.rdpTcFloats.end(), {0.0f, 0.0f});
        workload.rdpColFloats.insert(workload.rdpColFloats.end(), {1.0f, 1.0f, 1.0f, 1.0f});
    }
    ++call.triangleCount;
}

void WorkloadBuilder::countDraws() {
    workload.drawCallCount = 0;
    for (uint32_t p = 0; p < workload.framebufferPairCount; ++p) {
        const Kiln::WorkloadFramebufferPair& pair = workload.framebufferPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; ++j) workload.drawCallCount += pair.projections[j].drawCallCount;
    }
}

uint32_t WorkloadBuilder::loadOperation(uint32_t type, uint16_t lrt) {
    Kiln::LoadOperation load;
    load.type = type;
    load.lrt = lrt;
    workload.loadOperations.push_back(load);
    return static_cast<uint32_t>(workload.loadOperations.size() - 1);
}

void WorkloadBuilder::warning(uint32_t kind, const std::string& text, uint32_t a, uint32_t b, uint32_t c) {
    workload.messages.push_back({kind, text, {a, b, c}});
}

void WorkloadBuilder::s2dCommand(uint32_t pair, uint32_t projection, uint32_t firstCall, uint32_t callCount,
                                 uint64_t hash) {
    workload.s2dCommands.push_back({pair, projection, firstCall, callCount, hash});
}

MatchingSetup::MatchingSetup() : workloads(std::make_unique<std::array<Kiln::Workload, 4>>()) {}

void MatchingSetup::prepare(uint32_t frame, uint32_t ring) {
    Kiln::FrameInterpolator::prepareFrame(frames[frame], *workloads, &ring, 1);
}

void MatchingSetup::match(uint32_t current, uint32_t previous) {
    Kiln::FrameInterpolator::matchFrames(frames[current], nullptr, *workloads, frames[previous], nullptr,
                                         uploadedVelocities, tilesChanged, lookAtsChanged);
}

}  // namespace frame_test
