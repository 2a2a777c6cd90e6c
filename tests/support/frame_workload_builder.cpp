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

MatchingSetup::MatchingSetup() : workloads(std::make_unique<std::array<Kiln::Workload, 4>>()) {}

void MatchingSetup::prepare(uint32_t frame, uint32_t ring) {
    Kiln::FrameInterpolator::prepareFrame(frames[frame], *workloads, &ring, 1);
}

void MatchingSetup::match(uint32_t current, uint32_t previous) {
    Kiln::FrameInterpolator::matchFrames(frames[current], nullptr, *workloads, frames[previous], nullptr,
                                         uploadedVelocities, tilesChanged, lookAtsChanged);
}

}  // namespace frame_test
