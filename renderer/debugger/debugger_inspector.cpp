#include "renderer/debugger/debugger_inspector.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "renderer/base/matrix4.h"
#include "renderer/debugger/debugger_text.h"
#include "renderer/debugger/texture_replacement_controls.h"
#include "renderer/gpu/shader_twins.h"
#include "renderer/gpu/workload.h"

namespace Kiln {

namespace {

// ImGui 1.86's key state is indexed by the SDL back-end's scancodes.
constexpr int kF4Scancode = 61;

const char* flushReasonLine(uint32_t reason) {
    switch (reason) {
        case 1:
            return "The next framebuffer pair samples from this color image.";
        case 2:
            return "The next framebuffer pair samples from this depth image.";
        case 3:
            return "The color image was changed.";
        case 4:
            return "The depth image was changed.";
        case 5:
            return "All display lists were processed.";
        default:
            return "No valid reason provided.";
    }
}

// The group of a transform in one of the per-transform lists; null when the
// lists do not reach it.
const TransformGroup* transformGroupOf(const Workload& workload, TransformGroupList list, uint32_t transform) {
    const std::vector<uint32_t>& indices = workload.transformGroupIndices[list];
    if (transform >= indices.size() || indices[transform] >= workload.transformGroups.size()) return nullptr;
    return &workload.transformGroups[indices[transform]];
}

uint32_t groupColor(const Workload& workload, const DrawCall& call) {
    const TransformGroup* group = transformGroupOf(workload, WorldGroups, call.minWorldTransformIndex);
    const uint32_t id = group != nullptr ? group->id : 0;
    if (id == 0) return DebuggerInspector::packColor(DebuggerInspector::noGroupColor);
    uint32_t seed = id == 0xFFFFFFFFu ? call.minWorldTransformIndex : id;
    const float r1 = randomFloat(seed);
    const float r2 = randomFloat(seed);
    if (id == 0xFFFFFFFFu) {
        const DebuggerInspector::Color& base = DebuggerInspector::allOnesGroupBase;
        return DebuggerInspector::packColor({base[0], base[1] + 0.25f * r2, base[2] + 0.75f * r1, base[3]});
    }
    const DebuggerInspector::Color& base = DebuggerInspector::groupBase;
    return DebuggerInspector::packColor({base[0] + 0.75f * r2, base[1] + 0.25f * r1, base[2], base[3]});
}

uint32_t nativeSamplerColor(const Workload& workload, const DrawCall& call) {
    if (call.tileCount == 0) return DebuggerInspector::packColor(DebuggerInspector::noTilesColor);
    uint32_t native = 0;
    for (uint32_t i = 0; i < call.tileCount; ++i) {
        const size_t index = size_t(call.tileIndex) + i;
        if (index < workload.rdpTiles.size() && workload.rdpTiles[index].nativeSampler != 0) ++native;
    }
    if (native == call.tileCount) return DebuggerInspector::packColor(DebuggerInspector::allNativeColor);
    return DebuggerInspector::packColor(native == 0 ? DebuggerInspector::noNativeColor : DebuggerInspector::someNativeColor);
}

void highlightProjection(Projection& projection) {
    const uint32_t hover = DebuggerInspector::packColor(DebuggerInspector::hoverHighlightColor);
    for (uint32_t k = 0; k < projection.drawCallCount; ++k) projection.drawCalls[k].highlightColor = hover;
}

void textFramebufferOperation(const FramebufferOperation& operation) {
    switch (operation.kind) {
        case FramebufferOperation::WriteChanges:
            ImGui::TextUnformatted("WriteChanges");
            ImGui::Text("Address: 0x%08X", operation.writeChanges.address);
            ImGui::Text("Tile ID: %llu", static_cast<unsigned long long>(operation.writeChanges.textureId));
            break;
        case FramebufferOperation::CreateTileCopy: {
            const FramebufferOperation::CreateTileCopyData& copy = operation.createTileCopy;
            ImGui::TextUnformatted("CreateTileCopy");
            ImGui::Text("Address (Operation): 0x%08X", copy.address);
            ImGui::Text("Tile ID: %llu", static_cast<unsigned long long>(copy.tileCopyId));
            ImGui::Text("Address (Tile): 0x%08X", copy.tile.address);
            ImGui::Text("Left: %u", copy.tile.left);
            ImGui::Text("Top: %u", copy.tile.top);
            ImGui::Text("Right: %u", copy.tile.right);
            ImGui::Text("Bottom: %u", copy.tile.bottom);
            DebuggerInspector::textImageSize("Pixel Size:", copy.tile.siz);
            DebuggerInspector::textImageFormat("Pixel Format:", copy.tile.fmt);
            break;
        }
        case FramebufferOperation::ReinterpretTile: {
            const FramebufferOperation::ReinterpretTileData& r = operation.reinterpretTile;
            ImGui::TextUnformatted("ReinterpretTile");
            ImGui::Text("Source Tile ID: %llu", static_cast<unsigned long long>(r.srcTileCopyId));
            DebuggerInspector::textImageSize("Source Pixel Size:", r.srcSiz);
            DebuggerInspector::textImageFormat("Source Pixel Format:", r.srcFmt);
            ImGui::Text("Destination Tile ID: %llu", static_cast<unsigned long long>(r.dstTileCopyId));
            DebuggerInspector::textImageSize("Destination Pixel Size:", r.dstSiz);
            DebuggerInspector::textImageFormat("Destination Pixel Format:", r.dstFmt);
            ImGui::Text("UL Scale S: %d", r.ulScaleS ? 1 : 0);
            ImGui::Text("UL Scale T: %d", r.ulScaleT ? 1 : 0);
            ImGui::Text("Texel Shift: %u %u", r.texelShift[0], r.texelShift[1]);
            ImGui::Text("Texel Mask: 0x%X 0x%X", r.texelMask[0], r.texelMask[1]);
            ImGui::Text("TLUT Hash: 0x%016llx", static_cast<unsigned long long>(r.tlutHash));
            break;
        }
        default:
            ImGui::TextUnformatted("Unknown");
            break;
    }
}

void inspectFramebufferOperations(const std::vector<FramebufferOperation>& operations, const char* label) {
    if (operations.empty()) return;
    if (!ImGui::TreeNode(label)) return;
    ImGui::Indent();
    for (size_t n = 0; n < operations.size(); ++n) {
        ImGui::PushID(static_cast<int>(n));
        if (ImGui::TreeNode(("Operation #" + std::to_string(n)).c_str())) {
            ImGui::Indent();
            textFramebufferOperation(operations[n]);
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
    ImGui::TreePop();
}

void textPairDetails(const WorkloadFramebufferPair& pair) {
    ImGui::Indent();
    ImGui::Text("Display List Address: 0x%08X", pair.displayListAddress);
    ImGui::Text("Display List Counter: %llu", static_cast<unsigned long long>(pair.displayListCounter));
    ImGui::TextUnformatted("Flush Reason:");
    ImGui::SameLine();
    ImGui::TextUnformatted(flushReasonLine(pair.flushReason));
    ImGui::NewLine();
    ImGui::TextUnformatted("Color:");
    ImGui::Indent();
    ImGui::Text("Address: %u / 0x%X", pair.colorAddress, pair.colorAddress);
    DebuggerInspector::textImageFormat("Color format:", pair.colorFmt);
    DebuggerInspector::textImageSize("Pixel size:", pair.colorSiz);
    ImGui::Text("Width: %u", static_cast<uint32_t>(pair.colorWidth));
    ImGui::Unindent();
    ImGui::TextUnformatted("Depth:");
    ImGui::Indent();
    ImGui::Text("Address: %u / 0x%X", pair.depthAddress, pair.depthAddress);
    ImGui::Text("Read: %d", static_cast<int>(pair.depthRead));
    ImGui::Text("Write: %d", static_cast<int>(pair.depthWrite));
    ImGui::Unindent();
    const FixedRect& color = pair.drawColorRect;
    const FixedRect& depth = pair.drawDepthRect;
    ImGui::Text("Draw Color Area: %d %d %d %d", color.ulx, color.uly, color.lrx, color.lry);
    ImGui::Text("Draw Depth Area: %d %d %d %d", depth.ulx, depth.uly, depth.lrx, depth.lry);
    ImGui::NewLine();
    ImGui::Unindent();
}

}  // namespace

uint32_t DebuggerInspector::packColor(const Color& color) {
    return Float4ToRGBA32({color[0], color[1], color[2], color[3]});
}

void DebuggerInspector::inspect(rhi::RenderDevice*, const VI& vi, Workload& workload, FramebufferManager& framebuffers,
                                TextureCache* textureCache, DrawCallKey& selectedKey, bool& createDrawCallMod) {
    createDrawCallMod = false;
    TextureReplacementControls replacementControls(textureCache);
    TextureReplacementControls* replacements = textureCache != nullptr ? &replacementControls : nullptr;
    ImGui::BeginChild("##debugger");

    if (ImGui::Button(paused ? "Resume (F4)" : "Pause (F4)") || ImGui::IsKeyPressed(kF4Scancode, true)) {
        paused = !paused;
    }

    const int32_t lastPair = static_cast<int32_t>(workload.framebufferPairCount) - 1;
    ImGui::SliderInt("View Framebuffer", &viewFramebufferIndex, -1, lastPair, "%d");
    viewFramebufferIndex = std::min(viewFramebufferIndex, lastPair);
    ImGui::SameLine();
    ImGui::BeginDisabled(viewFramebufferIndex < 0);
    ImGui::Checkbox("View Depth Buffer", &viewDepthBuffer);
    ImGui::EndDisabled();
    const int32_t totalCalls = static_cast<int32_t>(workload.drawCallCount);
    ImGui::SliderInt("View Draw Call", &viewDrawCallIndex, -1, totalCalls, "%d");
    viewDrawCallIndex = std::min(viewDrawCallIndex, totalCalls);
    ImGui::SliderFloat("Interpolation Weight", &interpolationWeight, 0.0f, 1.0f, "%.3f");
    ImGui::Checkbox("View Transform Groups", &viewTransformGroups);
    ImGui::Checkbox("View Native Samplers", &viewNativeSamplers);
    ImGui::NewLine();

    uint32_t drawCalls = 0;
    uint32_t triangles = 0;
    uint32_t rdramSyncs = 0;
    colorPass(workload, drawCalls, triangles, rdramSyncs);
    ImGui::TextUnformatted("Frame stats");
    ImGui::Text("Draw calls: %u", drawCalls);
    ImGui::Text("Triangles: %u", triangles);
    ImGui::Text("Framebuffer Pairs: %u", workload.framebufferPairCount);
    ImGui::Text("RDRAM Synchronizations: %u", rdramSyncs);
    ImGui::NewLine();

    const bool wasEnabled = camera.enabled;
    ImGui::Checkbox("Free Camera Enabled", &camera.enabled);
    if (camera.enabled && !wasEnabled) {
        for (uint32_t f = 0; f < workload.framebufferPairCount; ++f) {
            const WorkloadFramebufferPair& pair = workload.framebufferPairs[f];
            for (uint32_t j = 0; j < pair.projectionCount; ++j) {
                if (pair.projections[j].type == Projection::Perspective) {
                    setCameraFromProjection(workload, f, j);
                    break;
                }
            }
        }
    }

    if (ImGui::CollapsingHeader("VI")) inspectVIRegisters(vi);
    inspectWarnings(workload);
    inspectS2DCommands(workload, replacements);
    inspectDrawDataLists(workload);
    ImGui::NewLine();
    inspectFramebufferPairs(workload, framebuffers, textureCache, replacements, selectedKey, createDrawCallMod);

    ImGui::EndChild();
    selectionPending = false;
}

void DebuggerInspector::colorPass(Workload& workload, uint32_t& drawCalls, uint32_t& triangles,
                                  uint32_t& rdramSyncs) {
    for (uint32_t f = 0; f < workload.framebufferPairCount; ++f) {
        WorkloadFramebufferPair& pair = workload.framebufferPairs[f];
        if (static_cast<int32_t>(f) == viewFramebufferIndex) {
            viewAddress = viewDepthBuffer ? pair.depthAddress : pair.colorAddress;
        }
        if (pair.syncRequired != 0 || f + 1 == workload.framebufferPairCount) ++rdramSyncs;
        for (uint32_t j = 0; j < pair.projectionCount; ++j) {
            Projection& projection = pair.projections[j];
            drawCalls += projection.drawCallCount;
            for (uint32_t k = 0; k < projection.drawCallCount; ++k) {
                DrawCall& call = projection.drawCalls[k];
                triangles += call.triangleCount;
                if (f == hoveredFramebufferPair && j == hoveredProjection && k == hoveredCall) continue;
                if (viewNativeSamplers) {
                    call.highlightColor = nativeSamplerColor(workload, call);
                } else if (viewTransformGroups && projection.isPerspectiveOrOrthographic()) {
                    call.highlightColor = groupColor(workload, call);
                } else {
                    call.highlightColor = 0;
                }
            }
        }
    }
}

void DebuggerInspector::inspectWarnings(const Workload& workload) {
    if (workload.messages.empty() || !ImGui::CollapsingHeader("Warnings")) return;
    ImGui::Indent();
    for (size_t w = 0; w < workload.messages.size(); ++w) {
        const WorkloadMessage& warning = workload.messages[w];
        ImGui::PushID(static_cast<int>(w));
        if (ImGui::Selectable(warning.text.c_str())) {
            if (warning.kind == WorkloadMessage::DrawCall) {
                selectedFramebufferPair = warning.values[0];
                selectedProjection = warning.values[1];
                selectedCall = warning.values[2];
                selectedLoadOperation = -1;
                selectedTile = -1;
                selectionPending = true;
            } else if (warning.kind == WorkloadMessage::LoadOperation || warning.kind == WorkloadMessage::Tile) {
                const bool load = warning.kind == WorkloadMessage::LoadOperation;
                const uint32_t value = warning.values[0];
                for (uint32_t f = 0; f < workload.framebufferPairCount; ++f) {
                    const WorkloadFramebufferPair& pair = workload.framebufferPairs[f];
                    for (uint32_t j = 0; j < pair.projectionCount; ++j) {
                        const Projection& projection = pair.projections[j];
                        for (uint32_t k = 0; k < projection.drawCallCount; ++k) {
                            const DrawCall& call = projection.drawCalls[k];
                            const uint64_t start = load ? call.loadIndex : call.tileIndex;
                            const uint64_t count = load ? call.loadCount : call.tileCount;
                            if (value < start || value >= start + count) continue;
                            (load ? selectedLoadOperation : selectedTile) = static_cast<int32_t>(value);
                            selectedFramebufferPair = f;
                            selectedProjection = j;
                            selectedCall = k;
                            selectionPending = true;
                        }
                    }
                }
            }
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
}

void DebuggerInspector::highlightS2DCommand(Workload& workload, const S2DCommand& command) {
    if (command.framebufferPairIndex >= workload.framebufferPairCount) return;
    WorkloadFramebufferPair& pair = workload.framebufferPairs[command.framebufferPairIndex];
    if (command.projectionIndex >= pair.projectionCount) return;
    Projection& projection = pair.projections[command.projectionIndex];
    const uint32_t hover = packColor(hoverHighlightColor);
    for (uint64_t k = command.drawCallIndex;
         k < uint64_t(command.drawCallIndex) + command.drawCallCount && k < projection.drawCallCount; ++k) {
        projection.drawCalls[k].highlightColor = hover;
    }
}

void DebuggerInspector::inspectS2DCommands(Workload& workload, TextureReplacementControls* replacements) {
    if (workload.s2dCommands.empty()) return;
    const bool open = ImGui::CollapsingHeader("S2D Commands");
    if (ImGui::IsItemHovered()) {
        for (const S2DCommand& command : workload.s2dCommands) highlightS2DCommand(workload, command);
    }
    if (!open) return;
    ImGui::Indent();
    for (size_t j = 0; j < workload.s2dCommands.size(); ++j) {
        const S2DCommand command = workload.s2dCommands[j];
        ImGui::PushID(static_cast<int>(j));
        const bool commandOpen = ImGui::CollapsingHeader(("Command #" + std::to_string(j)).c_str());
        if (ImGui::IsItemHovered()) highlightS2DCommand(workload, command);
        if (commandOpen && replacements != nullptr) {
            replacements->inspectReplacement(command.textureHash, ReplacementShift::Auto);
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
}

void DebuggerInspector::inspectDrawDataLists(const Workload& workload) {
    if (!workload.rspFogs.empty() && ImGui::CollapsingHeader("Fog")) {
        ImGui::Indent();
        for (size_t i = 0; i < workload.rspFogs.size(); ++i) {
            ImGui::Text("Fog #%zu: Mul %f Offset %f", i, workload.rspFogs[i].mul, workload.rspFogs[i].offset);
        }
        ImGui::Unindent();
    }
    if (!workload.rspLights.empty() && ImGui::CollapsingHeader("Lights")) {
        ImGui::Indent();
        for (size_t i = 0; i < workload.rspLights.size(); ++i) {
            const RSPLight& l = workload.rspLights[i];
            ImGui::Text("Light #%zu: DirPos %f %f %f COL %f %f %f COLC %f %f %f KC %u KL %u KQ %u", i, l.posDir[0],
                        l.posDir[1], l.posDir[2], l.col[0], l.col[1], l.col[2], l.colc[0], l.colc[1], l.colc[2], l.kc,
                        l.kl, l.kq);
        }
        ImGui::Unindent();
    }
    if (!workload.rspLookAts.empty() && ImGui::CollapsingHeader("LookAt")) {
        ImGui::Indent();
        for (size_t i = 0; i < workload.rspLookAts.size(); ++i) {
            const RSPLookAt& l = workload.rspLookAts[i];
            ImGui::Text("LookAt #%zu: X %f %f %f Y %f %f %f", i, l.x[0], l.x[1], l.x[2], l.y[0], l.y[1], l.y[2]);
        }
        ImGui::Unindent();
    }
    const std::vector<uint32_t>& modify = workload.vertexModifications;
    if (modify.size() >= 2 && ImGui::CollapsingHeader("Modify")) {
        ImGui::Indent();
        for (size_t i = 0; i + 1 < modify.size(); i += 2) {
            ImGui::TextUnformatted((modify[i] & 1) != 0 ? "Modify Z" : "Modify XY");
            ImGui::SameLine();
            ImGui::Text("#%u: %u (Raw value)", modify[i] >> 1, modify[i + 1]);
        }
        ImGui::Unindent();
    }
}

void DebuggerInspector::inspectProjectionTransform(const Workload& workload, uint32_t t) {
    if (t >= workload.rspViewports.size() || 4 * size_t(t) + 3 >= workload.clipRatios.size()) return;
    const RSPViewport& viewport = workload.rspViewports[t];
    const int16_t* ratios = &workload.clipRatios[4 * size_t(t)];
    const FixedRect rect = viewportClipRect(viewport, ratios);
    ImGui::NewLine();
    ImGui::Text("Viewport Scale: %f %f %f", viewport.scale[0], viewport.scale[1], viewport.scale[2]);
    ImGui::Text("Viewport Translate: %f %f %f", viewport.translate[0], viewport.translate[1], viewport.translate[2]);
    ImGui::Text("Viewport Clip Ratios: %d %d %d %d", ratios[0], ratios[1], ratios[2], ratios[3]);
    ImGui::Text("Viewport Rect: %d %d %d %d", rect.ulx, rect.uly, rect.lrx, rect.lry);
    ImGui::NewLine();
    if (const TransformGroup* group = transformGroupOf(workload, ProjectionGroups, t)) {
        textTransformGroup("Matrix group:", *group);
    }
    const std::pair<const char*, const std::vector<Matrix4>*> matrices[] = {
        {"View (estimate):", &workload.viewEstimates},
        {"Projection (estimate):", &workload.projEstimates},
        {"Merged projection (RSP):", &workload.viewProjTransforms},
    };
    for (const auto& [label, list] : matrices) {
        if (t >= list->size()) continue;
        textMatrix(label, (*list)[t]);
        ImGui::NewLine();
    }
    ImGui::NewLine();
}

void DebuggerInspector::inspectFramebufferPairs(Workload& workload, FramebufferManager& framebuffers,
                                                TextureCache* textureCache, TextureReplacementControls* replacements,
                                                DrawCallKey& selectedKey, bool& createDrawCallMod) {
    for (uint32_t f = 0; f < workload.framebufferPairCount; ++f) {
        WorkloadFramebufferPair& pair = workload.framebufferPairs[f];
        ImGui::PushID(static_cast<int>(f));
        if (selectionPending) ImGui::SetNextItemOpen(f == selectedFramebufferPair);
        const bool pairOpen = ImGui::CollapsingHeader(framebufferPairName(f).c_str());
        const bool pairHovered = ImGui::IsItemHovered();
        if (!pairOpen) {
            if (pairHovered) {
                for (uint32_t j = 0; j < pair.projectionCount; ++j) highlightProjection(pair.projections[j]);
            }
            ImGui::PopID();
            continue;
        }
        textPairDetails(pair);
        inspectFramebufferOperations(pair.startOperations, "Framebuffer Operations(Start)");
        inspectFramebufferOperations(pair.endOperations, "Framebuffer Operations(End)");
        ImGui::Indent();
        for (uint32_t j = 0; j < pair.projectionCount; ++j) {
            Projection& projection = pair.projections[j];
            ImGui::PushID(static_cast<int>(j));
            if (selectionPending) ImGui::SetNextItemOpen(f == selectedFramebufferPair && j == selectedProjection);
            const bool projectionOpen = ImGui::CollapsingHeader(projectionName(workload, f, j).c_str());
            const bool projectionHovered = ImGui::IsItemHovered() || pairHovered;
            if (!projectionOpen) {
                if (projectionHovered) highlightProjection(projection);
                ImGui::PopID();
                continue;
            }
            ImGui::Indent();
            const FixedRect& scissor = projection.scissorRect;
            ImGui::Text("Scissor: %d %d %d %d", scissor.ulx, scissor.uly, scissor.lrx, scissor.lry);
            ImGui::NewLine();
            if (projection.isPerspectiveOrOrthographic()) inspectProjectionTransform(workload, projection.transformsIndex);
            for (uint32_t l = 0; l < projection.drawCallCount; ++l) {
                ImGui::PushID(static_cast<int>(l));
                const bool selected = f == selectedFramebufferPair && j == selectedProjection && l == selectedCall;
                if (selectionPending) ImGui::SetNextItemOpen(selected);
                const bool callOpen = ImGui::CollapsingHeader(("Call #" + std::to_string(l)).c_str());
                if (selectionPending && selected) ImGui::SetScrollHereY(0.0f);
                if (projectionHovered || ImGui::IsItemHovered()) {
                    projection.drawCalls[l].highlightColor = packColor(hoverHighlightColor);
                }
                if (callOpen) {
                    inspectDrawCall(workload, f, j, l, framebuffers, textureCache, replacements, selectedKey,
                                    createDrawCallMod);
                }
                ImGui::PopID();
            }
            ImGui::Unindent();
            ImGui::PopID();
        }
        ImGui::Unindent();
        ImGui::PopID();
    }
}

void DebuggerInspector::setCameraFromProjection(const Workload& workload, uint32_t pair, uint32_t projection) {
    const uint32_t t = workload.framebufferPairs[pair].projections[projection].transformsIndex;
    camera.enabled = true;
    camera.projectionIndex = 0;
    if (t < workload.viewEstimates.size() && t < workload.projEstimates.size()) {
        camera.lookThrough(workload.viewEstimates[t], workload.projEstimates[t]);
    }
}

std::string DebuggerInspector::framebufferPairName(uint32_t pair) { return "Framebuffers #" + std::to_string(pair); }

std::string DebuggerInspector::projectionName(const Workload& workload, uint32_t pair, uint32_t projection) {
    const char* type = "Unknown";
    switch (workload.framebufferPairs[pair].projections[projection].type) {
        case Projection::Perspective:
            type = "Perspective";
            break;
        case Projection::Orthographic:
            type = "Orthographic";
            break;
        case Projection::Rectangle:
            type = "Rectangle";
            break;
        case Projection::Triangle:
            type = "Triangle";
            break;
        default:
            break;
    }
    return std::string(type) + " #" + std::to_string(projection);
}

}  // namespace Kiln
