// Vertex loads: guest vertices into the vertex buffer, then per-vertex
// records of the current workload that index its per-frame transforms,
// lights, fog and look-at records. Lighting and texture-coordinate
// generation run on the GPU; the CPU keeps clip-space and screen positions.
#include <emmintrin.h>

#include <cstring>
#include <span>

#include "renderer/hle/interpreter.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/state.h"

namespace Kiln {

static_assert(sizeof(RSPVertex) == 16);

namespace {

bool outsideVertexBuffer(uint32_t count, uint32_t first) { return first >= kRSPVertexCount || first + count > kRSPVertexCount; }

constexpr double kTexcoordScale = 1.0 / 2097152.0;  // 2^-21: S10.5 times 0.16

}  // namespace

void RSP::setVertex(uint32_t address, uint32_t count, uint32_t first) {
    if (outsideVertexBuffer(count, first)) return;
    const uint32_t physical = fromSegmented(address);
    state->memory().copyRaw(physical, std::span(vertices[first].bytes.data(), 16 * count));
    processVertices<16>(physical, first, first + count);
}

void RSP::setVertexPD(uint32_t address, uint32_t count, uint32_t first) {
    if (outsideVertexBuffer(count, first)) return;
    const uint32_t physical = translateSegmented(segments, state->extendedRDRAM, address, kPackedVertexAddressMask);
    const GuestMemoryView memory = state->memory();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = physical + 12 * i;
        RSPVertex& entry = vertices[first + i];
        for (uint32_t field : {0u, 2u, 4u, 8u, 10u}) entry.setHalf(field, static_cast<int16_t>(memory.half(at + field)));
        const uint32_t color = vertexColorBase + memory.byte(at + 7);
        for (uint32_t c = 0; c < 4; ++c) entry.setByte(12 + c, memory.byte(color + c));
    }
    processVertices<12>(physical, first, first + count);
}

void RSP::setVertexWithVelocity(uint32_t address, uint32_t count, uint32_t first) {
    if (outsideVertexBuffer(count, first)) return;
    const uint32_t physical = fromSegmented(address);
    const GuestMemoryView memory = state->memory();
    Workload& workload = state->currentWorkload();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = physical + 24 * i;
        RSPVertex& entry = vertices[first + i];
        memory.copyRaw(at, entry.bytes);
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const int16_t previous = static_cast<int16_t>(memory.half(at + 16 + 2 * axis));
            workload.positionVelocities.push_back(static_cast<float>(entry.half(2 * axis) - previous));
        }
        workload.texcoordVelocities.insert(workload.texcoordVelocities.end(), {0.0f, 0.0f});
    }
    processVertices<24>(physical, first, first + count);
}

void RSP::prepareVertexRecords(Workload& workload) {
    // The modelview transform group.
    if (modelviewGroups.changed) {
        modelviewGroups.index = static_cast<uint32_t>(workload.transformGroups.size());
        workload.transformGroups.push_back(modelviewGroups.top());
        modelviewGroups.changed = 0;
    }

    // The world transform.
    const Matrix4& mv = modelview();
    RSPProjectionLevel& level = projection();
    bool appendWorld = false;
    Matrix4 world;
    if (mvpDirty) {
        mvp = multiplyMatrices(mv, level.viewProjection);
        mvpDirty = mvpForced = 0;
        world = multiplyMatrices(mv, extendedMatrixAB);
        appendWorld = true;
    } else if (mvpForced) {
        mvpForced = 0;
        if (!inverseViewProjectionValid) {
            level.inverseViewProjection = invertMatrix(level.viewProjection);
            inverseViewProjectionValid = 1;
        }
        world = multiplyMatrices(multiplyMatrices(mvp, level.inverseViewProjection), extendedMatrixAB);
        appendWorld = true;
    }
    if (appendWorld) {
        const int32_t top = modelviewStackSize - 1;
        auto& lists = workload.transformGroupIndices;
        worldTransformIndex = static_cast<uint16_t>(workload.worldTransforms.size());
        workload.worldTransforms.push_back(world);
        workload.transformAddresses.emplace(modelviewPhysicalAddresses[top],
                                            static_cast<uint32_t>(lists[WorldGroups].size()));
        lists[WorldGroups].push_back(modelviewGroups.index);
        lists[WorldSegmentedAddresses].push_back(modelviewSegmentedAddresses[top]);
        lists[WorldPhysicalAddresses].push_back(modelviewPhysicalAddresses[top]);
        lists[WorldFirstVertices].push_back(static_cast<uint32_t>(workload.worldIndices.size()));
    }

    // The projection.
    if (currentProjectionIndex < 0 || projectionChanged || viewportChanged) {
        state->flush();
        addCurrentProjection();
    }

    // Lights: the slots' records once per change, the last one ambient.
    const uint32_t g = geometryMode();
    if ((g & kGeometryLighting) != 0) {
        if (lightsChanged) {
            const GBI* gbi = state->ext.interpreter != nullptr ? state->ext.interpreter->hleGBI : nullptr;
            const bool positional = gbi != nullptr && gbi->pointLighting != 0 && (g & kGeometryPointLighting) != 0;
            const uint32_t count = usedLightCount();
            firstLightIndex = static_cast<uint32_t>(workload.rspLights.size());
            lightRecordCount = count + 1;
            for (uint32_t i = 0; i <= count; ++i) workload.rspLights.push_back(lightRecord(lights[i], positional));
            state->updateDrawStatusAttribute(DrawStateChange::Lights);
            lightsChanged = 0;
        }
        lightCountValue = static_cast<uint8_t>(lightRecordCount);
        lightIndexValue = static_cast<uint16_t>(firstLightIndex);
    } else {
        lightCountValue = 0;
        lightIndexValue = 0;
    }

    // Fog.
    if ((g & kGeometryFog) != 0) {
        if (fogChanged) {
            fogIndex = static_cast<uint32_t>(workload.rspFogs.size());
            workload.rspFogs.push_back({fogMultiplier, fogOffset});
            fogChanged = 0;
        }
        fogValue = static_cast<uint16_t>(fogIndex + 1);
    } else {
        fogValue = 0;
    }

    // Texture-coordinate generation.
    if ((g & (kGeometryLighting | kGeometryTexgen)) == (kGeometryLighting | kGeometryTexgen)) {
        if (lookAtChanged) {
            lookAtIndex = static_cast<uint32_t>(workload.rspLookAts.size());
            RSPLookAt record;
            rotateByExtended(lookAtX[0], lookAtX[1], lookAtX[2], record.x);
            rotateByExtended(lookAtY[0], lookAtY[1], lookAtY[2], record.y);
            workload.rspLookAts.push_back(record);
            lookAtChanged = 0;
        }
        lookAtValue = static_cast<uint16_t>((lookAtIndex << 2) | 1 | ((g & kGeometryTexgenLinear) != 0 ? 2 : 0));
    } else {
        lookAtValue = 0;
    }
}

RSPLight RSP::lightRecord(const RSPLightSlot& slot, bool positional) const {
    RSPLight light;
    for (uint32_t c = 0; c < 3; ++c) {
        light.col[c] = slot.byte(c) / 255.0f;
        light.colc[c] = slot.byte(4 + c) / 255.0f;
    }
    if (positional && slot.byte(3) != 0) {
        for (uint32_t c = 0; c < 3; ++c) light.posDir[c] = slot.half(8 + 2 * c);
        light.kc = slot.byte(3);
        light.kl = slot.byte(7);
        light.kq = slot.byte(14);
    } else {
        rotateByExtended(slot.directionByte(0), slot.directionByte(1), slot.directionByte(2), light.posDir);
    }
    return light;
}

template <uint32_t Stride>
void RSP::processVertices(uint32_t address, uint32_t first, uint32_t end) {
    Workload& workload = state->currentWorkload();
    prepareVertexRecords(workload);

    // The per-vertex records.
    const uint32_t count = end - first;
    const size_t start = workload.worldIndices.size();
    workload.positions.resize(3 * (start + count));
    workload.texcoords.resize(2 * (start + count));
    workload.colors.resize(4 * (start + count));
    workload.viewProjIndices.resize(start + count, viewProjectionIndex);
    workload.worldIndices.resize(start + count, worldTransformIndex);
    workload.fogIndices.resize(start + count, fogValue);
    workload.lightIndices.resize(start + count, lightIndexValue);
    workload.lightCounts.resize(start + count, lightCountValue);
    workload.lookAtIndices.resize(start + count, lookAtValue);
    if constexpr (Stride != 24) {
        workload.positionVelocities.resize(3 * (start + count), 0.0f);
        workload.texcoordVelocities.resize(2 * (start + count), 0.0f);
    }
    const bool texgen = lookAtValue != 0;
    float* position = workload.positions.data() + 3 * start;
    float* texcoord = workload.texcoords.data() + 2 * start;
    uint8_t* color = workload.colors.data() + 4 * start;
    for (uint32_t v = first; v < end; ++v) {
        const RSPVertex& entry = vertices[v];
        position[0] = entry.half(0);
        position[1] = entry.half(2);
        position[2] = entry.half(4);
        position += 3;
        for (uint32_t c = 0; c < 4; ++c) color[c] = entry.byte(12 + c);
        color += 4;
        if (texgen) {
            texcoord[0] = texture.scaleS;
            texcoord[1] = texture.scaleT;
        } else {
            const int32_t s = int32_t(entry.half(8)) * int32_t(texture.scaleS);
            const int32_t t = int32_t(entry.half(10)) * int32_t(texture.scaleT);
            texcoord[0] = static_cast<float>(static_cast<double>(s) * kTexcoordScale);
            texcoord[1] = static_cast<float>(static_cast<double>(t) * kTexcoordScale);
        }
        texcoord += 2;
        globalVertexIndices[v] = static_cast<uint32_t>(start + (v - first));
        usedVertices[v] = false;
    }

    applyVertexOverrides(workload, address, Stride, first, end);
    computeScreenPositions(workload, static_cast<uint32_t>(start), count);
}

template void RSP::processVertices<12>(uint32_t, uint32_t, uint32_t);
template void RSP::processVertices<16>(uint32_t, uint32_t, uint32_t);
template void RSP::processVertices<24>(uint32_t, uint32_t, uint32_t);

void RSP::applyVertexOverrides(Workload& workload, uint32_t address, uint32_t stride, uint32_t first, uint32_t end) {
    if (vertexOverrides[0].enabled == 0 && vertexOverrides[1].enabled == 0) return;
    const GuestMemoryView memory = state->memory();
    const uint32_t words = 3 * (end - first);
    const size_t element = 3 * size_t(globalVertexIndices[first]);
    for (uint32_t slot = 0; slot < 2; ++slot) {
        const RSPVertexOverride& entry = vertexOverrides[slot];
        if (entry.enabled == 0) continue;
        const uint32_t source = fromSegmented(entry.source);
        const uint32_t base = fromSegmented(entry.base);
        const uint32_t sourceIndex = ((address - base) / stride) * 3;
        std::vector<float>& target = slot == 0 ? workload.positions : workload.positionVelocities;
        if (element + words > target.size()) continue;
        memory.copyRaw(source + 4 * sourceIndex,
                       std::span(reinterpret_cast<uint8_t*>(target.data() + element), 4 * size_t(words)));
    }
}

void RSP::computeScreenPositions(Workload& workload, uint32_t start, uint32_t count) {
    workload.clipPositions.resize(4 * (size_t(start) + count));
    workload.screenPositions.resize(4 * (size_t(start) + count));
    const RSPViewport& vp = viewport();
    const float* position = workload.positions.data() + 3 * size_t(start);
    float* clip = workload.clipPositions.data() + 4 * size_t(start);
    float* screen = workload.screenPositions.data() + 4 * size_t(start);
    // clip = x m0 + y m1 + z m2 + m3 (as transformPoint), then (clip / w) *
    // (sx, -sy, sz) + translate, four lanes at a time.
    const __m128 m0 = _mm_loadu_ps(&mvp[0]), m1 = _mm_loadu_ps(&mvp[4]);
    const __m128 m2 = _mm_loadu_ps(&mvp[8]), m3 = _mm_loadu_ps(&mvp[12]);
    const __m128 scale = _mm_setr_ps(vp.scale[0], -vp.scale[1], vp.scale[2], 0.0f);
    const __m128 translate = _mm_setr_ps(vp.translate[0], vp.translate[1], vp.translate[2], 0.0f);
    const __m128 xyzMask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    for (uint32_t i = 0; i < count; ++i) {
        __m128 c = _mm_mul_ps(_mm_set1_ps(position[0]), m0);
        c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(position[1]), m1));
        c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(position[2]), m2));
        c = _mm_add_ps(c, m3);
        _mm_storeu_ps(clip, c);
        const __m128 w = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 s = _mm_add_ps(_mm_mul_ps(_mm_div_ps(c, w), scale), translate);
        _mm_storeu_ps(screen, _mm_and_ps(s, xyzMask));
        position += 3;
        clip += 4;
        screen += 4;
    }
}

}  // namespace Kiln
