#include "renderer/gpu/frame_interpolation.h"

#include <cmath>

#include "renderer/gpu/workload.h"

namespace Kiln {

namespace {

constexpr uint32_t kInterpolationStructured = 4;  // structured storage buffer flag

// The horizontal factor a camera's projection is scaled by for the output aspect.
float interpolationAspectFactor(const Workload& workload, const WorkloadFramebufferPair& pair,
                                const Projection& projection, float aspectScale) {
    const uint32_t t = projection.transformsIndex;
    const uint8_t mode = workload.transformGroups[workload.transformGroupIndices[ProjectionGroups][t]].aspect;
    if (mode == 2) return 1.0f / aspectScale;
    if (mode == 1) return 1.0f;
    FixedRect rect = projection.scissorRect;
    if (projection.isPerspectiveOrOrthographic() && 4 * t + 3 < workload.clipRatios.size() &&
        t < workload.rspViewports.size()) {
        rect = rect.intersection(viewportClipRect(workload.rspViewports[t], &workload.clipRatios[4 * t]));
    }
    if (rect.isEmpty()) return 1.0f;
    const bool centred = t < workload.viewportOrigins.size() && workload.viewportOrigins[t] == 2048;
    const bool fullWidth = rect.ulx <= pair.scissorRect.ulx && rect.lrx >= pair.scissorRect.lrx;
    const bool wide = rect.height(false, false) < rect.width(false, false);
    return centred && fullWidth && wide ? 1.0f / aspectScale : 1.0f;
}

void scaleXColumn(Matrix4& m, float factor) {
    for (int r = 0; r < 4; ++r) m[4 * r] *= factor;
}

Matrix4 inverseTranspose(const Matrix4& m) {
    const Matrix4 inverse = invertMatrix(m);
    Matrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) result[4 * r + c] = inverse[4 * c + r];
    }
    return result;
}

template <typename T>
BufferUploadRequest interpolationRequest(const std::vector<T>& data, DrawBuffer* buffer) {
    return {data.data(), 0, data.size(), sizeof(T), kInterpolationStructured, {}, buffer};
}

void submitUploads(const InterpolationContext& context, UploadSet& uploads) {
    if (!uploads.requests.empty()) uploads.uploader->submit(context.device, uploads.requests);
}

// Queues one output array of every workload that has a previous partner; nothing when none has.
template <typename T>
void uploadPairedOutputs(const InterpolationContext& context, UploadSet& uploads, std::vector<T> Workload::*output,
                         DrawDataArray slot) {
    uploads.requests.clear();
    for (const uint32_t index : context.currentFrame->workloadIndices) {
        if (!context.currentFrame->workloads[index].valid) continue;
        Workload& w = (*context.workloads)[index];
        uploads.requests.push_back(interpolationRequest(w.*output, &w.drawBuffers[slot]));
    }
    submitUploads(context, uploads);
}

}  // namespace

void estimateViewAndProjection(const Matrix4& m, Matrix4& view, Matrix4& projection) {
    Matrix4 v = kIdentityMatrix;
    Matrix4 p = kIdentityMatrix;
    p[11] = -1.0f;
    p[15] = 0.0f;
    for (int r = 0; r < 4; ++r) v[4 * r + 2] = -m[4 * r + 3];
    p[10] = m[2] / v[2];
    p[14] = m[14] - p[10] * v[14];
    const float sx = std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
    const float sy = std::sqrt(m[1] * m[1] + m[5] * m[5] + m[9] * m[9]);
    p[0] = sx;
    p[5] = sy;
    for (int r = 0; r < 4; ++r) {
        v[4 * r] = m[4 * r] / sx;
        v[4 * r + 1] = m[4 * r + 1] / sy;
    }
    for (int i = 0; i < 16; ++i) {
        if (std::isnan(v[i]) || std::isnan(p[i])) {
            view = kIdentityMatrix;
            projection = m;
            return;
        }
    }
    view = v;
    projection = p;
}

float estimateNearPlane(const Matrix4& p) { return std::fmax((p[14] + p[15]) / (p[10] + p[11]), 1e-5f); }

float estimateFarPlane(const Matrix4& p) { return std::fmax((p[14] - p[15]) / (p[10] - p[11]), 1e-4f); }

float estimateFieldOfView(const Matrix4& p) { return std::fmax(2.0f * std::atan(-p[11] / p[5]), 0.01f); }

UploadSet::UploadSet() = default;
UploadSet::~UploadSet() = default;

void UploadSet::setup(rhi::RenderDevice* device) { uploader = std::make_unique<BufferUploader>(device); }

Matrix4 TransformMatch::interpolate(float x, const Matrix4& a, const Matrix4& b, bool spherical) const {
    const DecomposedTransform& c = decompositions[currentSlot];
    if (!decompositionEnabled || !decompositions[0].valid || !decompositions[1].valid) {
        Matrix4 result = b;
        if (interpolateRotation) {
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) result[4 * r + k] = std::lerp(a[4 * r + k], b[4 * r + k], x);
            }
        }
        if (interpolatePosition) {
            for (int k = 12; k < 15; ++k) result[k] = std::lerp(a[k], b[k], x);
        }
        if (interpolatePerspective) {
            for (int r = 0; r < 4; ++r) result[4 * r + 3] = std::lerp(a[4 * r + 3], b[4 * r + 3], x);
        }
        return result;
    }
    DecomposedTransform p = decompositions[currentSlot ^ 1];
    if (p.flipped != c.flipped) reconcileFlip(p, c);
    const DecomposedBlend blend{interpolatePosition, interpolateRotation, interpolateScale, interpolateSkew,
                                interpolatePerspective};
    const DecomposedTransform d = interpolateDecomposed(p, c, x, blend, spherical);
    return recomposeMatrix(d.translation, d.rotation, d.skew, d.scale, d.perspective);
}

void FrameInterpolator::interpolateCameras(const InterpolationContext& context) {
    Workloads& workloads = *context.workloads;
    const GameFrame& frame = *context.currentFrame;
    for (const uint32_t index : frame.workloadIndices) {
        Workload& w = workloads[index];
        for (int weight = 0; weight < 2; ++weight) {
            w.interpolatedViews[weight] = w.viewEstimates;
            w.interpolatedProjections[weight] = w.projEstimates;
            w.interpolatedViewProjections[weight] = w.viewProjTransforms;
        }
    }
    for (const std::vector<ProjectionGroup>* groups : {&frame.perspectiveGroups, &frame.orthographicGroups}) {
        for (uint32_t g = 0; g < groups->size(); ++g) {
            for (const ProjectionReference& reference : (*groups)[g]) {
                Workload& w = workloads[reference.workloadIndex];
                const WorkloadFramebufferPair& pair = w.framebufferPairs[reference.framebufferPairIndex];
                const Projection& projection = pair.projections[reference.projectionIndex];
                if (projection.scissorRect.isNull()) continue;
                const uint32_t t = projection.transformsIndex;
                Matrix4 v = w.viewEstimates[t];
                Matrix4 p = w.projEstimates[t];

                const GameFrameWorkload& record = frame.workloads[reference.workloadIndex];
                const TransformMatch* match = nullptr;
                Matrix4 pv, pp;
                if (record.valid && !w.debuggerCamera.enabled && t < record.viewTransforms.size() &&
                    record.viewTransforms[t].matched) {
                    const Workload& previous = workloads[record.previousWorkload];
                    const uint32_t s = record.viewTransforms[t].previousIndex;
                    if (s < previous.viewEstimates.size() && s < previous.projEstimates.size()) {
                        match = &record.viewTransforms[t];
                        pv = previous.viewEstimates[s];
                        pp = previous.projEstimates[s];
                    }
                }

                const float a = interpolationAspectFactor(w, pair, projection, context.aspectScale);
                if (w.debuggerCamera.enabled && projection.type == Projection::Perspective &&
                    g == w.debuggerCamera.projectionIndex) {
                    v = w.debuggerCamera.view;
                    p = w.debuggerCamera.projection;
                }
                scaleXColumn(p, a);

                Matrix4 views[2] = {v, v};
                Matrix4 projections[2] = {p, p};
                if (match != nullptr) {
                    views[0] = match->interpolate(context.currentWeight, pv, v, true);
                    views[1] = match->interpolate(context.previousWeight, pv, v, true);
                    if (match->interpolatePosition || match->interpolateRotation) {
                        scaleXColumn(pp, a);
                        projections[0] = lerpMatrix(pp, p, context.currentWeight);
                        projections[1] = lerpMatrix(pp, p, context.previousWeight);
                    }
                }
                for (int weight = 0; weight < 2; ++weight) {
                    w.interpolatedViews[weight][t] = views[weight];
                    w.interpolatedProjections[weight][t] = projections[weight];
                    w.interpolatedViewProjections[weight][t] = multiplyMatrices(views[weight], projections[weight]);
                }
            }
        }
    }
}

void FrameInterpolator::uploadCameras(const InterpolationContext& context, UploadSet& uploads) {
    uploads.requests.clear();
    for (const uint32_t index : context.currentFrame->workloadIndices) {
        Workload& w = (*context.workloads)[index];
        uploads.requests.push_back(
            interpolationRequest(w.interpolatedViewProjections[0], &w.drawBuffers[ViewProjTransforms]));
    }
    submitUploads(context, uploads);
}

void FrameInterpolator::interpolateWorlds(const InterpolationContext& context) {
    Workloads& workloads = *context.workloads;
    const GameFrame& frame = *context.currentFrame;
    for (const uint32_t index : frame.workloadIndices) {
        Workload& w = workloads[index];
        w.worldMats.clear();
        w.prevWorldMats.clear();
        w.invTWorldMats.clear();
        const GameFrameWorkload& record = frame.workloads[index];
        if (!record.valid) {
            for (const Matrix4& world : w.worldTransforms) w.invTWorldMats.push_back(inverseTranspose(world));
            continue;
        }
        const Workload& previous = workloads[record.previousWorkload];
        for (uint32_t i = 0; i < w.worldTransforms.size(); ++i) {
            const Matrix4& b = w.worldTransforms[i];
            const TransformMatch* match = i < record.worldTransforms.size() ? &record.worldTransforms[i] : nullptr;
            if (match != nullptr && match->matched && match->previousIndex < previous.worldTransforms.size()) {
                const Matrix4& a = previous.worldTransforms[match->previousIndex];
                w.prevWorldMats.push_back(match->interpolate(context.previousWeight, a, b, true));
                w.worldMats.push_back(match->interpolate(context.currentWeight, a, b, true));
            } else {
                w.prevWorldMats.push_back(b);
                w.worldMats.push_back(b);
            }
            w.invTWorldMats.push_back(inverseTranspose(w.worldMats.back()));
        }
    }
}

void FrameInterpolator::uploadWorlds(const InterpolationContext& context, UploadSet& uploads) {
    uploads.requests.clear();
    for (const uint32_t index : context.currentFrame->workloadIndices) {
        Workload& w = (*context.workloads)[index];
        const bool valid = context.currentFrame->workloads[index].valid;
        uploads.requests.push_back(
            interpolationRequest(valid ? w.worldMats : w.worldTransforms, &w.drawBuffers[WorldTransforms]));
        uploads.requests.push_back(
            interpolationRequest(valid ? w.prevWorldMats : w.worldTransforms, &w.prevWorldMatsBuffer));
        uploads.requests.push_back(interpolationRequest(w.invTWorldMats, &w.invTWorldMatsBuffer));
    }
    submitUploads(context, uploads);
}

void FrameInterpolator::interpolateTiles(const InterpolationContext& context) {
    const GameFrame& frame = *context.currentFrame;
    const float x = context.currentWeight;
    for (const uint32_t index : frame.workloadIndices) {
        const GameFrameWorkload& record = frame.workloads[index];
        if (!record.valid) continue;
        Workload& w = (*context.workloads)[index];
        w.interpolatedTiles = w.rdpTiles;
        for (size_t t = 0; t < w.interpolatedTiles.size() && t < record.tiles.size(); ++t) {
            const TileMatch& m = record.tiles[t];
            if (!m.matched) continue;
            RDPTile& tile = w.interpolatedTiles[t];
            float* coordinates[4] = {&tile.uls, &tile.ult, &tile.lrs, &tile.lrt};
            for (int c = 0; c < 4; ++c) *coordinates[c] = m.base[c] + (*coordinates[c] - m.base[c]) * x;
        }
    }
}

void FrameInterpolator::uploadTiles(const InterpolationContext& context, UploadSet& uploads) {
    uploadPairedOutputs(context, uploads, &Workload::interpolatedTiles, RDPTiles);
}

void FrameInterpolator::interpolateLookAts(const InterpolationContext& context) {
    const GameFrame& frame = *context.currentFrame;
    const float remaining = 1.0f - context.currentWeight;
    for (const uint32_t index : frame.workloadIndices) {
        const GameFrameWorkload& record = frame.workloads[index];
        if (!record.valid) continue;
        Workload& w = (*context.workloads)[index];
        w.interpolatedLookAts = w.rspLookAts;
        for (size_t i = 0; i < w.interpolatedLookAts.size() && i < record.lookAts.size(); ++i) {
            const LookAtMatch& m = record.lookAts[i];
            if (!m.matched) continue;
            RSPLookAt& lookAt = w.interpolatedLookAts[i];
            for (int c = 0; c < 3; ++c) {
                lookAt.x[c] -= remaining * m.deltaX[c];
                lookAt.y[c] -= remaining * m.deltaY[c];
            }
        }
    }
}

void FrameInterpolator::uploadLookAts(const InterpolationContext& context, UploadSet& uploads) {
    uploadPairedOutputs(context, uploads, &Workload::interpolatedLookAts, RSPLookAts);
}

}  // namespace Kiln
