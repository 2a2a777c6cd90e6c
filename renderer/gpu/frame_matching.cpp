#include "renderer/gpu/frame_matching.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "renderer/gpu/frame_interpolation.h"
#include "renderer/gpu/workload.h"

namespace Kiln {

namespace {

constexpr uint32_t kMatchingAutomaticId = 0xFFFFFFFFu;
constexpr uint32_t kMatchingLightingTexgen = 0x20000u | 0x40000u;
constexpr uint32_t kMatchingMaxProjectionPosition = (1u << 10) - 1;
constexpr uint32_t kMatchingMaxDrawIndex = (1u << 20) - 1;
constexpr float kMatchingNoDistance = 3.4028235e38f;

// A hashed draw call: its packed id and whether some group of its transform
// range requires equal texture hashes.
struct MatchingDrawEntry {
    uint32_t packedId = 0;
    uint32_t tileHashRequired = 0;
};

// (workload ring index, current index, previous index)
using MatchingPair = std::tuple<uint32_t, uint32_t, uint32_t>;

struct MatchingTransformCandidate {
    uint32_t workload = 0;
    uint32_t current = 0;
    uint32_t previous = 0;
    float score = 0.0f;
};

struct MatchingGroupCandidate {
    uint32_t current = 0;
    uint32_t previous = 0;
    float score = 0.0f;
};

// The containers matching reuses from frame to frame on its thread.
struct MatchingScratch {
    std::multimap<uint64_t, MatchingDrawEntry> currentDraws;
    std::multimap<uint64_t, MatchingDrawEntry> previousDraws;
    std::set<MatchingPair> worldPairs;
    std::set<MatchingPair> tilePairs;
    std::set<MatchingPair> lookAtPairs;
    std::vector<MatchingTransformCandidate> transformCandidates;
    std::vector<MatchingGroupCandidate> groupCandidates;
    std::vector<bool> takenCurrentGroups;
    std::vector<bool> takenPreviousGroups;
    std::map<uint32_t, VelocityChanges> workloadChanges;
};

MatchingScratch& matchingScratch() {
    thread_local MatchingScratch scratch;
    return scratch;
}

// Everything one matching run reads besides the scratch containers.
struct MatchingRun {
    GameFrame& current;
    const GameFrame& previous;
    FrameInterpolator::Workloads& workloads;
    bool& tilesChanged;
    bool& lookAtsChanged;
};

const Projection& referencedProjection(const FrameInterpolator::Workloads& workloads,
                                       const ProjectionReference& reference) {
    return workloads[reference.workloadIndex]
        .framebufferPairs[reference.framebufferPairIndex]
        .projections[reference.projectionIndex];
}

const TransformGroup& projectionGroupOf(const Workload& workload, uint32_t transform) {
    return workload.transformGroups[workload.transformGroupIndices[ProjectionGroups][transform]];
}

const TransformGroup& worldGroupOf(const Workload& workload, uint32_t transform) {
    return workload.transformGroups[workload.transformGroupIndices[WorldGroups][transform]];
}

std::array<float, 3> translationOf(const Matrix4& m) { return {m[12], m[13], m[14]}; }

float length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

float determinant3x3(const Matrix4& m) {
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

// The vertices world transform `index` owns: from its first vertex up to the
// next transform's first vertex, the last one up to the end of the arrays.
// False when the range runs backwards or past the arrays.
bool worldVertexRange(const Workload& workload, uint32_t index, uint64_t& first, uint64_t& end) {
    const std::vector<uint32_t>& firsts = workload.transformGroupIndices[WorldFirstVertices];
    const uint64_t vertexCount = workload.positions.size() / 3;
    if (index >= firsts.size()) return false;
    first = firsts[index];
    end = index + 1 < firsts.size() ? firsts[index + 1] : vertexCount;
    return first <= end && end <= vertexCount && end * 2 <= workload.texcoords.size();
}

uint64_t hashFloats(const std::vector<float>& values, uint64_t first, uint64_t count) {
    return XXH3_64bits(values.data() + first, count * sizeof(float));
}

float wrapByPeriod(float value, float period) {
    if (period == 0.0f || std::fabs(value) <= period * 0.5f) return value;
    return value - std::nearbyint(value / period) * period;
}

// The non-negative remainder of the nearest integer of value by period, or
// the nearest integer itself for a period of 0.
int64_t tileWrapPosition(float value, int64_t period) {
    const int64_t nearest = static_cast<int64_t>(std::llround(value));
    if (period == 0) return nearest;
    const int64_t remainder = nearest % period;
    return remainder < 0 ? remainder + period : remainder;
}

bool tilesAgree(const RDPTile& a, const RDPTile& b) {
    return a.fmt == b.fmt && a.siz == b.siz && a.stride == b.stride && a.masks == b.masks && a.maskt == b.maskt &&
           a.cms == b.cms && a.cmt == b.cmt && a.shifts == b.shifts && a.shiftt == b.shiftt;
}

// The previous frame's record of a previous workload, when that frame was matched.
const GameFrameWorkload* historyOf(const GameFrame& previous, uint32_t previousWorkload) {
    if (!previous.matched) return nullptr;
    const GameFrameWorkload& record = previous.workloads[previousWorkload];
    return record.valid ? &record : nullptr;
}

void mergeChanges(MatchingScratch& scratch, uint32_t workload, const VelocityChanges& changes) {
    if (!changes.positions && !changes.texcoords) return;
    VelocityChanges& entry = scratch.workloadChanges[workload];
    entry.positions = entry.positions || changes.positions;
    entry.texcoords = entry.texcoords || changes.texcoords;
}

void hashProjectionDrawCalls(const Workload& workload, uint32_t projectionPosition, const Projection& projection,
                             std::multimap<uint64_t, MatchingDrawEntry>& draws) {
    // Positions past 10 bits and draw indices past 20 bits would alias other
    // draws in the packed id: such draws stay unmatched.
    if (projectionPosition > kMatchingMaxProjectionPosition) return;
    const std::vector<uint32_t>& worldGroups = workload.transformGroupIndices[WorldGroups];
    for (uint32_t d = 0; d < projection.drawCallCount && d <= kMatchingMaxDrawIndex; ++d) {
        const DrawCall& call = projection.drawCalls[d];
        DrawCallMatchKey key;
        key.combine = call.combine;
        key.otherMode = call.otherMode;
        key.geometryMode = call.geometryMode;
        key.triangleCount = call.triangleCount;
        bool tiled = false, ordered = false, tileHashRequired = false;
        for (uint32_t w = call.minWorldTransformIndex;
             w <= call.maxWorldTransformIndex && w < worldGroups.size(); ++w) {
            const TransformGroup& group = worldGroupOf(workload, w);
            key.groupIdHash = key.groupIdHash * 33u ^ group.id;
            tiled = tiled || group.tile != 0;
            tileHashRequired = tileHashRequired || group.tile == 2;
            ordered = ordered || group.id == kMatchingAutomaticId || (group.id != 0 && group.ordering == 1);
        }
        const uint32_t packed = (tiled ? 1u << 31 : 0u) | (ordered ? 1u << 30 : 0u) | (d << 10) | projectionPosition;
        draws.emplace(XXH3_64bits(&key, sizeof(key)), MatchingDrawEntry{packed, tileHashRequired ? 1u : 0u});
    }
}

struct MatchingDrawRef {
    uint32_t workloadIndex = 0;
    const Workload* workload = nullptr;
    const DrawCall* call = nullptr;
    uint32_t projectionPosition = 0;
};

MatchingDrawRef resolveDraw(const FrameInterpolator::Workloads& workloads, const ProjectionGroup& group,
                            uint32_t packedId) {
    const ProjectionReference& reference = group[packedId & kMatchingMaxProjectionPosition];
    const Projection& projection = referencedProjection(workloads, reference);
    return {reference.workloadIndex, &workloads[reference.workloadIndex],
            &projection.drawCalls[(packedId >> 10) & kMatchingMaxDrawIndex], packedId & kMatchingMaxProjectionPosition};
}

bool validTransformRange(const DrawCall& call, const Workload& workload) {
    return call.minWorldTransformIndex <= call.maxWorldTransformIndex &&
           call.maxWorldTransformIndex < workload.worldTransforms.size() &&
           call.maxWorldTransformIndex < workload.transformGroupIndices[WorldGroups].size();
}

// The lookAt record of a draw's first vertex, or -1 when the entries point past the arrays.
int64_t firstVertexLookAt(const Workload& workload, const DrawCall& call) {
    if (call.faceIndicesStart >= workload.faceIndices.size()) return -1;
    const uint32_t vertex = workload.faceIndices[call.faceIndicesStart];
    if (vertex >= workload.lookAtIndices.size()) return -1;
    const uint32_t entry = workload.lookAtIndices[vertex] >> 2;
    if (entry >= workload.rspLookAts.size()) return -1;
    return entry;
}

void pairDrawCalls(MatchingRun& run, MatchingScratch& scratch, const ProjectionGroup& currentGroup,
                   const ProjectionGroup& previousGroup) {
    for (const auto& [key, currentEntry] : scratch.currentDraws) {
        const auto [begin, end] = scratch.previousDraws.equal_range(key);
        for (auto it = begin; it != end; ++it) {
            const MatchingDrawEntry& previousEntry = it->second;
            const MatchingDrawRef c = resolveDraw(run.workloads, currentGroup, currentEntry.packedId);
            const MatchingDrawRef p = resolveDraw(run.workloads, previousGroup, previousEntry.packedId);
            const GameFrameWorkload& record = run.current.workloads[c.workloadIndex];
            // Match records name transforms of the paired previous workload only.
            if (!record.valid || record.previousWorkload != p.workloadIndex) continue;
            const uint32_t both = currentEntry.packedId & previousEntry.packedId;

            if ((both & (1u << 30)) != 0 && validTransformRange(*c.call, *c.workload) &&
                validTransformRange(*p.call, *p.workload) &&
                c.call->maxWorldTransformIndex - c.call->minWorldTransformIndex ==
                    p.call->maxWorldTransformIndex - p.call->minWorldTransformIndex) {
                const uint32_t span = c.call->maxWorldTransformIndex - c.call->minWorldTransformIndex + 1u;
                for (uint32_t k = 0; k < span; ++k) {
                    const uint32_t cw = c.call->minWorldTransformIndex + k;
                    const uint32_t pw = p.call->minWorldTransformIndex + k;
                    const TransformGroup& cg = worldGroupOf(*c.workload, cw);
                    const TransformGroup& pg = worldGroupOf(*p.workload, pw);
                    if (cg.id != pg.id) continue;
                    if (cg.id == kMatchingAutomaticId || (cg.id != 0 && cg.ordering == 1)) {
                        scratch.worldPairs.emplace(c.workloadIndex, cw, pw);
                    }
                }
            }

            if ((both & (1u << 31)) != 0 && c.call->tileCount == p.call->tileCount) {
                for (uint32_t k = 0; k < c.call->tileCount; ++k) {
                    const uint32_t t = c.call->tileIndex + k;
                    const uint32_t s = p.call->tileIndex + k;
                    if (t >= c.workload->rdpTiles.size() || s >= p.workload->rdpTiles.size()) break;
                    if (currentEntry.tileHashRequired != 0 && previousEntry.tileHashRequired != 0) {
                        if (t >= c.workload->callTiles.size() || s >= p.workload->callTiles.size()) break;
                        if (c.workload->callTiles[t].tmemHash != p.workload->callTiles[s].tmemHash) continue;
                    }
                    scratch.tilePairs.emplace(c.workloadIndex, t, s);
                }
            }

            if ((c.call->geometryMode & kMatchingLightingTexgen) == kMatchingLightingTexgen &&
                (p.call->geometryMode & kMatchingLightingTexgen) == kMatchingLightingTexgen) {
                const int64_t t = firstVertexLookAt(*c.workload, *c.call);
                const int64_t s = firstVertexLookAt(*p.workload, *p.call);
                if (t >= 0 && s >= 0) {
                    scratch.lookAtPairs.emplace(c.workloadIndex, static_cast<uint32_t>(t), static_cast<uint32_t>(s));
                }
            }
        }
    }
}

void matchCameras(MatchingRun& run, const ProjectionGroup& currentGroup, const ProjectionGroup& previousGroup) {
    const TransformMatch* groupMatch = nullptr;
    for (size_t i = 0; i < currentGroup.size(); ++i) {
        const ProjectionReference& reference = currentGroup[i];
        GameFrameWorkload& record = run.current.workloads[reference.workloadIndex];
        const Workload& workload = run.workloads[reference.workloadIndex];
        const uint32_t t = referencedProjection(run.workloads, reference).transformsIndex;
        if (t >= record.viewTransforms.size()) continue;
        TransformMatch& match = record.viewTransforms[t];
        if (groupMatch != nullptr) {
            if (groupMatch != &match) match = *groupMatch;
            continue;
        }
        if (i >= previousGroup.size()) continue;
        if (match.matched) {
            groupMatch = &match;
            continue;
        }
        const ProjectionReference& previousReference = previousGroup[i];
        const Workload& previousWorkload = run.workloads[previousReference.workloadIndex];
        const uint32_t s = referencedProjection(run.workloads, previousReference).transformsIndex;
        TransformGroup group = projectionGroupOf(workload, t);
        bool matches = false;
        if (previousReference.workloadIndex == record.previousWorkload && s < previousWorkload.viewEstimates.size()) {
            if (group.id == kMatchingAutomaticId) {
                matches = true;
                group.position = group.rotation = group.scale = group.skew = 1;
                group.decompose = 0;
            } else if (group.id != 0) {
                matches = projectionGroupOf(previousWorkload, s).id == group.id;
            }
        }
        if (!matches) {
            match = TransformMatch{};
            continue;
        }
        const GameFrameWorkload* history = historyOf(run.previous, record.previousWorkload);
        if (history != nullptr && s < history->viewTransforms.size()) match.copyHistory(history->viewTransforms[s]);
        FrameInterpolator::updateTransformMatch(match, previousWorkload.viewEstimates[s], workload.viewEstimates[t],
                                                group, false);
        match.previousIndex = s;
        match.matched = true;
        groupMatch = &match;
    }
}

void matchGroupPair(MatchingRun& run, MatchingScratch& scratch, const ProjectionGroup& currentGroup,
                    const ProjectionGroup& previousGroup) {
    matchCameras(run, currentGroup, previousGroup);

    scratch.currentDraws.clear();
    scratch.previousDraws.clear();
    for (uint32_t position = 0; position < currentGroup.size(); ++position) {
        const ProjectionReference& reference = currentGroup[position];
        hashProjectionDrawCalls(run.workloads[reference.workloadIndex], position,
                                referencedProjection(run.workloads, reference), scratch.currentDraws);
    }
    for (uint32_t position = 0; position < previousGroup.size(); ++position) {
        const ProjectionReference& reference = previousGroup[position];
        hashProjectionDrawCalls(run.workloads[reference.workloadIndex], position,
                                referencedProjection(run.workloads, reference), scratch.previousDraws);
    }
    scratch.worldPairs.clear();
    scratch.tilePairs.clear();
    scratch.lookAtPairs.clear();
    pairDrawCalls(run, scratch, currentGroup, previousGroup);

    // World transforms, closest first.
    const ProjectionReference& currentFirst = currentGroup.front();
    const ProjectionReference& previousFirst = previousGroup.front();
    const Matrix4& currentViewProjection =
        run.workloads[currentFirst.workloadIndex]
            .viewProjTransforms[referencedProjection(run.workloads, currentFirst).transformsIndex];
    const Matrix4& previousViewProjection =
        run.workloads[previousFirst.workloadIndex]
            .viewProjTransforms[referencedProjection(run.workloads, previousFirst).transformsIndex];
    scratch.transformCandidates.clear();
    for (const auto& [workloadIndex, current, previous] : scratch.worldPairs) {
        const GameFrameWorkload& record = run.current.workloads[workloadIndex];
        const GameFrameWorkload* history = historyOf(run.previous, record.previousWorkload);
        const TransformMatch* previousRecord =
            history != nullptr && previous < history->worldTransforms.size() ? &history->worldTransforms[previous]
                                                                               : nullptr;
        const TransformPairScore score = FrameInterpolator::scoreTransformPair(
            run.workloads[workloadIndex].worldTransforms[current], currentViewProjection,
            run.workloads[record.previousWorkload].worldTransforms[previous], previousViewProjection, previousRecord);
        if (!score.valid) continue;
        float sum = 0.0f;
        for (const float distance : {score.translation, score.rotation, score.screen}) {
            if (distance < kMatchingNoDistance) sum += distance;
        }
        scratch.transformCandidates.push_back({workloadIndex, current, previous, sum});
    }
    std::stable_sort(scratch.transformCandidates.begin(), scratch.transformCandidates.end(),
                     [](const MatchingTransformCandidate& a, const MatchingTransformCandidate& b) {
                         return a.score < b.score;
                     });
    for (const MatchingTransformCandidate& candidate : scratch.transformCandidates) {
        GameFrameWorkload& record = run.current.workloads[candidate.workload];
        if (record.worldTransforms[candidate.current].matched || record.takenWorldTransforms[candidate.previous]) {
            continue;
        }
        VelocityChanges changes;
        FrameInterpolator::matchTransform(run.workloads[candidate.workload], run.workloads[record.previousWorkload],
                                          record, historyOf(run.previous, record.previousWorkload),
                                          candidate.current, candidate.previous, changes);
        mergeChanges(scratch, candidate.workload, changes);
    }

    // Tiles.
    for (const auto& [workloadIndex, t, s] : scratch.tilePairs) {
        GameFrameWorkload& record = run.current.workloads[workloadIndex];
        if (record.tiles[t].matched || record.takenTiles[s]) continue;
        const RDPTile& tile = run.workloads[workloadIndex].rdpTiles[t];
        const RDPTile& previousTile = run.workloads[record.previousWorkload].rdpTiles[s];
        if (!tilesAgree(tile, previousTile)) continue;
        TileMatch& match = record.tiles[t];
        const GameFrameWorkload* history = historyOf(run.previous, record.previousWorkload);
        if (history != nullptr && s < history->tiles.size()) match = history->tiles[s];
        const Lanes4 current = {tile.uls, tile.ult, tile.lrs, tile.lrt};
        const Lanes4 previous = {previousTile.uls, previousTile.ult, previousTile.lrs, previousTile.lrt};
        for (int c = 0; c < 4; ++c) {
            const float d = current[c] - previous[c];
            if (d != 0.0f) run.tilesChanged = true;
            const bool sAxis = c == 0 || c == 2;
            const bool clamps = ((sAxis ? tile.cms : tile.cmt) & 2u) != 0;
            const uint32_t mask = sAxis ? tile.masks : tile.maskt;
            const int64_t period = static_cast<int64_t>(mask) * 4;
            const bool wrapped = !clamps && tileWrapPosition(current[c], period) ==
                                                tileWrapPosition(previous[c] + match.delta[c], period);
            match.base[c] = current[c] - match.delta[c];
            if (!wrapped && std::fabs(d) < 2.0f * static_cast<float>(mask)) match.delta[c] = d;
        }
        match.matched = true;
        record.takenTiles[s] = true;
    }

    // LookAts.
    for (const auto& [workloadIndex, t, s] : scratch.lookAtPairs) {
        GameFrameWorkload& record = run.current.workloads[workloadIndex];
        if (record.lookAts[t].matched || record.takenLookAts[s]) continue;
        LookAtMatch& match = record.lookAts[t];
        const GameFrameWorkload* history = historyOf(run.previous, record.previousWorkload);
        if (history != nullptr && s < history->lookAts.size()) match = history->lookAts[s];
        const RSPLookAt& current = run.workloads[workloadIndex].rspLookAts[t];
        const RSPLookAt& previous = run.workloads[record.previousWorkload].rspLookAts[s];
        for (int c = 0; c < 3; ++c) {
            match.deltaX[c] = current.x[c] - previous.x[c];
            match.deltaY[c] = current.y[c] - previous.y[c];
        }
        match.matched = true;
        record.takenLookAts[s] = true;
        run.lookAtsChanged = true;
    }
}

void matchProjectionGroups(MatchingRun& run, MatchingScratch& scratch, const std::vector<ProjectionGroup>& current,
                           const std::vector<ProjectionGroup>& previous) {
    scratch.groupCandidates.clear();
    for (uint32_t c = 0; c < current.size(); ++c) {
        const ProjectionReference& a = current[c].front();
        const Workload& aw = run.workloads[a.workloadIndex];
        const uint32_t at = referencedProjection(run.workloads, a).transformsIndex;
        for (uint32_t p = 0; p < previous.size(); ++p) {
            const ProjectionReference& b = previous[p].front();
            const Workload& bw = run.workloads[b.workloadIndex];
            const uint32_t bt = referencedProjection(run.workloads, b).transformsIndex;
            const float score = matrixDistance(aw.projEstimates[at], bw.projEstimates[bt]) +
                                matrixDistance(aw.viewEstimates[at], bw.viewEstimates[bt]);
            scratch.groupCandidates.push_back({c, p, score});
        }
    }
    std::stable_sort(scratch.groupCandidates.begin(), scratch.groupCandidates.end(),
                     [](const MatchingGroupCandidate& a, const MatchingGroupCandidate& b) { return a.score < b.score; });
    scratch.takenCurrentGroups.assign(current.size(), false);
    scratch.takenPreviousGroups.assign(previous.size(), false);
    // The candidate list is walked by index: a group pair reuses the other scratch containers only.
    for (size_t i = 0; i < scratch.groupCandidates.size(); ++i) {
        const MatchingGroupCandidate candidate = scratch.groupCandidates[i];
        if (scratch.takenCurrentGroups[candidate.current] || scratch.takenPreviousGroups[candidate.previous]) continue;
        scratch.takenCurrentGroups[candidate.current] = true;
        scratch.takenPreviousGroups[candidate.previous] = true;
        matchGroupPair(run, scratch, current[candidate.current], previous[candidate.previous]);
    }
}

}  // namespace

float matrixDistance(const Matrix4& a, const Matrix4& b) {
    float sum = 0.0f;
    for (int i = 0; i < 16; ++i) sum += std::fabs(a[i] - b[i]);
    return sum;
}

void TransformMatch::copyHistory(const TransformMatch& other) {
    const uint32_t keptIndex = previousIndex;
    const bool keptMatched = matched;
    *this = other;
    previousIndex = keptIndex;
    matched = keptMatched;
}

void FrameInterpolator::prepareFrame(GameFrame& frame, Workloads& workloads, const uint32_t* workloadIndices,
                                     uint32_t count) {
    frame.matched = false;
    frame.perspectiveGroups.clear();
    frame.orthographicGroups.clear();
    frame.workloadIndices.assign(workloadIndices, workloadIndices + count);
    for (const uint32_t workloadIndex : frame.workloadIndices) {
        const Workload& workload = workloads[workloadIndex];
        for (uint32_t pairIndex = 0; pairIndex < workload.framebufferPairCount; ++pairIndex) {
            const WorkloadFramebufferPair& pair = workload.framebufferPairs[pairIndex];
            for (uint32_t projectionIndex = 0; projectionIndex < pair.projectionCount; ++projectionIndex) {
                const uint32_t type = pair.projections[projectionIndex].type;
                std::vector<ProjectionGroup>* groups = type == Projection::Perspective     ? &frame.perspectiveGroups
                                                       : type == Projection::Orthographic ? &frame.orthographicGroups
                                                                                          : nullptr;
                if (groups == nullptr) continue;
                const ProjectionReference reference{workloadIndex, pairIndex, projectionIndex};
                auto group = std::find_if(groups->begin(), groups->end(), [&](const ProjectionGroup& candidate) {
                    return sameProjectionGroup(workloads, reference, candidate);
                });
                if (group != groups->end()) {
                    group->push_back(reference);
                } else {
                    groups->push_back({reference});
                }
            }
        }
    }
    for (const ProjectionGroup& group : frame.perspectiveGroups) {
        for (const ProjectionReference& reference : group) {
            Workload& workload = workloads[reference.workloadIndex];
            Projection& projection =
                workload.framebufferPairs[reference.framebufferPairIndex].projections[reference.projectionIndex];
            for (const FrameLight& light : workload.lights) projection.addLight(light);
        }
    }
    frame.scene = PresetScene{};
    for (GameFrameWorkload& record : frame.workloads) {
        record.viewTransforms.clear();
        record.worldTransforms.clear();
        record.tiles.clear();
        record.lookAts.clear();
        record.takenWorldTransforms.clear();
        record.takenTiles.clear();
        record.takenLookAts.clear();
        record.previousWorkload = 0;
        record.valid = false;
    }
}

bool FrameInterpolator::sameProjectionGroup(const Workloads& workloads, const ProjectionReference& reference,
                                            const ProjectionGroup& group) {
    const ProjectionReference& first = group.front();
    const Workload& a = workloads[reference.workloadIndex];
    const Workload& b = workloads[first.workloadIndex];
    if (reference.workloadIndex != first.workloadIndex || reference.framebufferPairIndex != first.framebufferPairIndex) {
        const WorkloadFramebufferPair& pa = a.framebufferPairs[reference.framebufferPairIndex];
        const WorkloadFramebufferPair& pb = b.framebufferPairs[first.framebufferPairIndex];
        const bool depthA = pa.depthRead != 0 || pa.depthWrite != 0;
        const bool depthB = pb.depthRead != 0 || pb.depthWrite != 0;
        if (depthA && depthB && pa.depthAddress != pb.depthAddress) return false;
        if (pa.colorAddress != pb.colorAddress || pa.colorFmt != pb.colorFmt || pa.colorSiz != pb.colorSiz ||
            pa.colorWidth != pb.colorWidth) {
            return false;
        }
    }
    const uint32_t ta = referencedProjection(workloads, reference).transformsIndex;
    const uint32_t tb = referencedProjection(workloads, first).transformsIndex;
    return matrixDistance(a.viewEstimates[ta], b.viewEstimates[tb]) <= 1e-6f &&
           matrixDistance(a.projEstimates[ta], b.projEstimates[tb]) <= 1e-6f;
}

void FrameInterpolator::indexTransformGroups(Workload& workload) {
    workload.worldTransformsById.clear();
    workload.worldTransformsWithIdZero.clear();
    const std::vector<uint32_t>& groups = workload.transformGroupIndices[WorldGroups];
    const uint32_t count = static_cast<uint32_t>(std::min(groups.size(), workload.worldTransforms.size()));
    for (uint32_t i = 0; i < count; ++i) {
        const TransformGroup& group = workload.transformGroups[groups[i]];
        if (group.id == 0) {
            workload.worldTransformsWithIdZero.push_back(i);
        } else if (group.id != kMatchingAutomaticId && group.ordering == 0) {
            workload.worldTransformsById.emplace(group.id, i);
        }
    }
    workload.worldTransformsIndexed = true;
}

void FrameInterpolator::updateTransformMatch(TransformMatch& record, const Matrix4& previousMatrix,
                                             const Matrix4& currentMatrix, const TransformGroup& group,
                                             bool setPerspective) {
    if (group.position == 2) {
        const float dx = currentMatrix[12] - previousMatrix[12];
        const float dy = currentMatrix[13] - previousMatrix[13];
        const float dz = currentMatrix[14] - previousMatrix[14];
        const Lanes4& old = record.translationDelta;
        const float step = length3(dx, dy, dz);
        const float oldStep = length3(old[0], old[1], old[2]);
        const float l = std::max(step, 1e-6f);
        const float h = std::max(oldStep, 1e-6f);
        const float c = (dx / l) * (old[0] / h) + (dy / l) * (old[1] / h) + (dz / l) * (old[2] / h);
        const float e = step / std::max(c, 1e-6f);
        record.interpolatePosition = e < 5.0f || e / h < 10.0f;
        record.translationDelta = {dx, dy, dz, 0.0f};
    } else {
        record.interpolatePosition = group.position == 1;
        record.translationDelta = {};
    }
    if (group.rotation == 2) {
        record.interpolateRotation = true;
        record.interpolateScale = group.scale == 1 || group.scale == 2;
        record.interpolateSkew = group.skew == 1 || group.skew == 2;
    } else {
        record.interpolateRotation = group.rotation == 1;
        record.interpolateScale = group.scale == 1;
        record.interpolateSkew = group.skew == 1;
    }
    if (setPerspective) record.interpolatePerspective = group.perspective == 1;
    record.currentSlot ^= 1;
    record.decompositions[record.currentSlot] =
        group.decompose != 0 ? decomposeMatrix(currentMatrix) : DecomposedTransform{};
    record.decompositionEnabled = group.decompose != 0;
}

void FrameInterpolator::matchTransform(Workload& current, const Workload& previous, GameFrameWorkload& record,
                                       const GameFrameWorkload* history, uint32_t currentIndex,
                                       uint32_t previousIndex, VelocityChanges& changes) {
    TransformMatch& match = record.worldTransforms[currentIndex];
    if (history != nullptr && previousIndex < history->worldTransforms.size()) {
        match.copyHistory(history->worldTransforms[previousIndex]);
    }
    const TransformGroup& group = worldGroupOf(current, currentIndex);
    updateTransformMatch(match, previous.worldTransforms[previousIndex], current.worldTransforms[currentIndex], group,
                         true);
    match.previousIndex = previousIndex;
    match.matched = true;
    record.takenWorldTransforms[previousIndex] = true;

    uint64_t first = 0, end = 0, previousFirst = 0, previousEnd = 0;
    if (!worldVertexRange(current, currentIndex, first, end) ||
        !worldVertexRange(previous, previousIndex, previousFirst, previousEnd) ||
        end - first != previousEnd - previousFirst) {
        return;
    }
    const uint64_t n = end - first;
    bool positionsDiffer = false;
    if (group.vertices != 0 || group.texcoords == 2) {
        positionsDiffer = hashFloats(current.positions, 3 * first, 3 * n) !=
                          hashFloats(previous.positions, 3 * previousFirst, 3 * n);
        if (group.vertices != 0 && positionsDiffer && current.positionVelocities.size() >= 3 * end) {
            for (uint64_t i = 0; i < 3 * n; ++i) {
                current.positionVelocities[3 * first + i] =
                    current.positions[3 * first + i] - previous.positions[3 * previousFirst + i];
            }
            changes.positions = true;
        }
    }
    if (group.texcoords != 0) {
        const bool texcoordsEqual = hashFloats(current.texcoords, 2 * first, 2 * n) ==
                                    hashFloats(previous.texcoords, 2 * previousFirst, 2 * n);
        if (!(group.texcoords == 2 && positionsDiffer) && !texcoordsEqual &&
            current.texcoordVelocities.size() >= 2 * end) {
            for (uint64_t i = 0; i < 2 * n; ++i) {
                const float v = current.texcoords[2 * first + i] - previous.texcoords[2 * previousFirst + i];
                current.texcoordVelocities[2 * first + i] = wrapByPeriod(v, current.texcoordPeriod[i % 2]);
            }
        }
        changes.texcoords = true;
    }
}

TransformPairScore FrameInterpolator::scoreTransformPair(const Matrix4& currentWorld,
                                                         const Matrix4& currentViewProjection,
                                                         const Matrix4& previousWorld,
                                                         const Matrix4& previousViewProjection,
                                                         const TransformMatch* previousRecord) {
    TransformPairScore score;
    const float a = determinant3x3(currentWorld);
    const float b = determinant3x3(previousWorld);
    if ((a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f)) return score;

    std::array<float, 3> expected = translationOf(previousWorld);
    if (previousRecord != nullptr) {
        for (int c = 0; c < 3; ++c) expected[c] += previousRecord->translationDelta[c];
    }
    const std::array<float, 3> translation = translationOf(currentWorld);
    score.translation =
        length3(translation[0] - expected[0], translation[1] - expected[1], translation[2] - expected[2]);

    score.rotation = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const float* c = &currentWorld[4 * r];
        const float* p = &previousWorld[4 * r];
        const float cl = length3(c[0], c[1], c[2]);
        const float pl = length3(p[0], p[1], p[2]);
        score.rotation += 1.0f - (c[0] * p[0] + c[1] * p[1] + c[2] * p[2]) / (cl * pl);
    }

    float cs[4], ps[4];
    transformPoint(currentViewProjection, currentWorld[12], currentWorld[13], currentWorld[14], cs);
    transformPoint(previousViewProjection, previousWorld[12], previousWorld[13], previousWorld[14], ps);
    for (float* s : {cs, ps}) {
        if (std::fabs(s[3]) >= 1e-6f) {
            for (int c = 0; c < 3; ++c) s[c] /= s[3];
        }
    }
    score.screen = length3(cs[0] - ps[0], cs[1] - ps[1], cs[2] - ps[2]);
    score.valid = true;
    return score;
}

void FrameInterpolator::matchFrames(GameFrame& current, rhi::RenderDevice* device, Workloads& workloads,
                                    const GameFrame& previous, BufferUploader* uploader, bool& uploadedVelocities,
                                    bool& tilesChanged, bool& lookAtsChanged) {
    MatchingScratch& scratch = matchingScratch();
    current.matched = true;
    scratch.workloadChanges.clear();
    tilesChanged = false;
    lookAtsChanged = false;
    MatchingRun run{current, previous, workloads, tilesChanged, lookAtsChanged};

    for (size_t i = 0; i < current.workloadIndices.size(); ++i) {
        const uint32_t workloadIndex = current.workloadIndices[i];
        Workload& workload = workloads[workloadIndex];
        indexTransformGroups(workload);
        if (i >= previous.workloadIndices.size()) continue;
        const uint32_t previousIndex = previous.workloadIndices[i];
        Workload& previousWorkload = workloads[previousIndex];
        // A previous frame that was never matched was never indexed either.
        if (!previousWorkload.worldTransformsIndexed) indexTransformGroups(previousWorkload);

        GameFrameWorkload& record = current.workloads[workloadIndex];
        record.previousWorkload = previousIndex;
        record.valid = true;
        record.viewTransforms.assign(workload.viewProjTransforms.size(), TransformMatch{});
        record.worldTransforms.assign(workload.worldTransforms.size(), TransformMatch{});
        record.tiles.assign(workload.rdpTiles.size(), TileMatch{});
        record.lookAts.assign(workload.rspLookAts.size(), LookAtMatch{});
        record.takenWorldTransforms.assign(previousWorkload.worldTransforms.size(), false);
        record.takenTiles.assign(previousWorkload.rdpTiles.size(), false);
        record.takenLookAts.assign(previousWorkload.rspLookAts.size(), false);

        // The k-th transform of an id pairs with the k-th of that id in the previous workload.
        const GameFrameWorkload* history = historyOf(previous, previousIndex);
        auto a = workload.worldTransformsById.begin();
        auto b = previousWorkload.worldTransformsById.begin();
        while (a != workload.worldTransformsById.end() && b != previousWorkload.worldTransformsById.end()) {
            if (a->first < b->first) {
                ++a;
            } else if (b->first < a->first) {
                ++b;
            } else {
                VelocityChanges changes;
                matchTransform(workload, previousWorkload, record, history, a->second, b->second, changes);
                mergeChanges(scratch, workloadIndex, changes);
                ++a;
                ++b;
            }
        }
        for (const uint32_t index : workload.worldTransformsWithIdZero) record.worldTransforms[index] = TransformMatch{};
    }

    if (!current.perspectiveGroups.empty() && !previous.perspectiveGroups.empty()) {
        matchProjectionGroups(run, scratch, current.perspectiveGroups, previous.perspectiveGroups);
    }
    if (!current.orthographicGroups.empty() && !previous.orthographicGroups.empty()) {
        matchProjectionGroups(run, scratch, current.orthographicGroups, previous.orthographicGroups);
    }

    uploadedVelocities = !scratch.workloadChanges.empty();
    if (!uploadedVelocities) return;
    std::vector<BufferUploadRequest> requests;
    for (const auto& [workloadIndex, changes] : scratch.workloadChanges) {
        Workload& workload = workloads[workloadIndex];
        if (changes.positions) {
            requests.push_back({workload.positionVelocities.data(), 0, workload.positionVelocities.size(), 4, 16,
                                {rhi::RenderFormat::R32_FLOAT}, &workload.drawBuffers[PositionVelocities]});
        }
        if (changes.texcoords) {
            requests.push_back({workload.texcoordVelocities.data(), 0, workload.texcoordVelocities.size(), 4, 16,
                                {rhi::RenderFormat::R32_FLOAT}, &workload.drawBuffers[TexcoordVelocities]});
        }
    }
    uploader->submit(device, requests);
}

bool FrameInterpolator::usesFreeCamera(const GameFrame& frame, const Workloads& workloads) {
    return std::any_of(frame.workloadIndices.begin(), frame.workloadIndices.end(),
                       [&](uint32_t index) { return workloads[index].debuggerCamera.enabled; });
}

}  // namespace Kiln
