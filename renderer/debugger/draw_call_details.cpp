// The details of one draw call under its open "Call #" header of the
// debugger tab: its RDP state decoded into GBI names, its geometry, its
// texture loads and tiles with their replacement controls, and the buttons
// that export its TMEM contents and shaders or start a draw-call preset.
#include <imgui.h>

#include <fstream>
#include <string>
#include <vector>

#include "renderer/debugger/combiner_description.h"
#include "renderer/debugger/debugger_inspector.h"
#include "renderer/debugger/debugger_text.h"
#include "renderer/debugger/texture_replacement_controls.h"
#include "renderer/frame/draw_state_helpers.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/shader_twins.h"
#include "renderer/gpu/workload.h"
#include "renderer/pipelines/raster_shader.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/tools/file_dialog.h"

namespace Kiln {

namespace {

uint32_t bit(uint32_t word, uint32_t n) { return (word >> n) & 1; }
uint32_t bits2(uint32_t word, uint32_t low) { return (word >> low) & 3; }

void textAddressing(const char* label, uint32_t mode) {
    static const char* const kNames[] = {"G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP", "G_TX_MIRROR | G_TX_CLAMP"};
    const std::string name = mode < 4 ? kNames[mode] : "Unknown (" + std::to_string(mode) + ")";
    textNamed(label, name.c_str());
}

// The lines a load's tile descriptor and a draw's tile share.
void textTileDescriptor(const TileDescriptor& tile) {
    textAddressing("Addressing S", tile.cms);
    textAddressing("Addressing T", tile.cmt);
    ImGui::Text("Mask S %u", static_cast<uint32_t>(tile.masks));
    ImGui::Text("Mask T %u", static_cast<uint32_t>(tile.maskt));
    ImGui::Text("Shift S %u", static_cast<uint32_t>(tile.shifts));
    ImGui::Text("Shift T %u", static_cast<uint32_t>(tile.shiftt));
    textFixedCoordinate("Upper left S", tile.uls);
    textFixedCoordinate("Upper left T", tile.ult);
    textFixedCoordinate("Lower right S", tile.lrs);
    textFixedCoordinate("Lower right T", tile.lrt);
    DebuggerInspector::textImageFormat("Color format:", tile.fmt);
    DebuggerInspector::textImageSize("Pixel size:", tile.siz);
    ImGui::Text("Line %u", static_cast<uint32_t>(tile.line));
    ImGui::Text("TMEM %u", static_cast<uint32_t>(tile.tmem));
    ImGui::Text("Palette %u", static_cast<uint32_t>(tile.palette));
}

// A file chosen in a save dialog with one filter; nothing is written when
// the dialog is cancelled or the file cannot be opened.
void saveChosenFile(const char* description, const char* extensions, std::ios::openmode mode, const char* data,
                    size_t size) {
    const std::filesystem::path path = FileDialog::getSaveFilename({FileFilter(description, extensions)});
    if (path.empty()) return;
    std::ofstream file(path, std::ios::out | std::ios::trunc | mode);
    if (!file.is_open()) return;
    file.write(data, static_cast<std::streamsize>(size));
    file.close();
}

template <class T>
T element(const std::vector<T>& list, size_t index) {
    return index < list.size() ? list[index] : T{};
}

void textVertexContents(const Workload& w, const DrawCall& call) {
    const size_t end = size_t(call.faceIndicesStart) + 3 * size_t(call.triangleCount);
    for (size_t i = call.faceIndicesStart; i < end; ++i) {
        // A slot or vertex outside the arrays has no line.
        if (i >= w.faceIndices.size()) break;
        const size_t v = w.faceIndices[i];
        if (3 * v + 2 >= w.positions.size() || 4 * v + 3 >= w.screenPositions.size()) continue;
        const float* pos = &w.positions[3 * v];
        const float* scr = &w.screenPositions[4 * v];
        float tf[4] = {};
        for (size_t k = 0; k < 4; ++k) tf[k] = element(w.clipPositions, 4 * v + k);
        ImGui::Text("#%u: INDEX %u POS %0.2f %0.2f %0.2f TC %0.2f %0.2f NORM/COL %u %u %u %u VIEWPROJ %u WORLD %u FOG "
                    "%u LIGHT %u/%u LOOKAT %u POS_TF %0.2f %0.2f %0.2f %0.2f POS_SCR %0.2f %0.2f %0.4f",
                    static_cast<uint32_t>(i), static_cast<uint32_t>(v), pos[0], pos[1], pos[2],
                    element(w.texcoords, 2 * v), element(w.texcoords, 2 * v + 1), element(w.colors, 4 * v),
                    element(w.colors, 4 * v + 1), element(w.colors, 4 * v + 2), element(w.colors, 4 * v + 3),
                    element(w.viewProjIndices, v), element(w.worldIndices, v), element(w.fogIndices, v),
                    element(w.lightIndices, v), element(w.lightCounts, v), element(w.lookAtIndices, v), tf[0], tf[1],
                    tf[2], tf[3], scr[0], scr[1], scr[2]);
    }
}

void textModelMatrices(const Workload& w, const DrawCall& call) {
    const uint32_t minIndex = call.minWorldTransformIndex;
    const uint32_t maxIndex = call.maxWorldTransformIndex;
    if (!ImGui::TreeNode("Min/Max model matrix", "Min/Max model matrix: %u/%u", minIndex, maxIndex)) return;
    const auto& lists = w.transformGroupIndices;
    ImGui::Text("Min matrix segmented address: 0x%08X", element(lists[WorldSegmentedAddresses], minIndex));
    ImGui::Text("Min matrix physical address: 0x%08X", element(lists[WorldPhysicalAddresses], minIndex));
    const uint32_t group = element(lists[WorldGroups], minIndex);
    if (group < w.transformGroups.size()) DebuggerInspector::textTransformGroup("Min matrix group:", w.transformGroups[group]);
    if (minIndex < w.worldTransforms.size()) textMatrix("Min matrix:", w.worldTransforms[minIndex]);
    ImGui::Text("Max matrix segmented address: 0x%08X", element(lists[WorldSegmentedAddresses], maxIndex));
    ImGui::Text("Max matrix physical address: 0x%08X", element(lists[WorldPhysicalAddresses], maxIndex));
    if (maxIndex < w.worldTransforms.size()) textMatrix("Max matrix:", w.worldTransforms[maxIndex]);
    ImGui::TreePop();
}

void textTriangleContents(const Workload& w, const DrawCall& call) {
    if (!ImGui::TreeNode("Triangle contents", "Triangle contents")) return;
    const size_t end = size_t(call.rawFaceIndicesStart) + 3 * size_t(call.triangleCount);
    for (size_t m = call.rawFaceIndicesStart; m < end; ++m) {
        if (4 * m + 3 >= w.rdpPosFloats.size() || 2 * m + 1 >= w.rdpTcFloats.size() ||
            4 * m + 3 >= w.rdpColFloats.size()) {
            break;
        }
        const float* p = &w.rdpPosFloats[4 * m];
        const float* t = &w.rdpTcFloats[2 * m];
        const float* c = &w.rdpColFloats[4 * m];
        ImGui::Text("#%u: POS %0.3f %0.3f %0.3f %0.3f TC %0.3f %0.3f COL %0.3f %0.3f %0.3f %0.3f",
                    static_cast<uint32_t>(m), p[0], p[1], p[2], p[3], t[0], t[1], c[0], c[1], c[2], c[3]);
    }
    ImGui::TreePop();
}

void textOtherModeLow(const DrawCall& call) {
    const uint32_t l = call.omL();
    if (!ImGui::TreeNode("Other mode low", "Other mode low: %u", l)) return;
    static const char* const kAlphaCompare[] = {"Alpha compare: G_AC_NONE", "Alpha compare: G_AC_THRESHOLD",
                                                "Alpha compare: UNKNOWN", "Alpha compare: G_AC_DITHER"};
    static const char* const kCoverage[] = {"Coverage destination: CVG_DST_CLAMP", "Coverage destination: CVG_DST_WRAP",
                                            "Coverage destination: CVG_DST_FULL", "Coverage destination: CVG_DST_SAVE"};
    static const char* const kZMode[] = {"Z mode: ZMODE_OPA", "Z mode: ZMODE_INTER", "Z mode: ZMODE_XLU",
                                         "Z mode: ZMODE_DEC"};
    static const char* const kPM[] = {"CC_OR_BLENDER", "FRAMEBUFFER_COLOR", "BLEND_COLOR", "FOG_COLOR"};
    static const char* const kA[] = {"CC_ALPHA", "FOG_ALPHA", "SHADE_ALPHA", "ZERO"};
    static const char* const kB[] = {"ONE_MINUS_A", "FRAMEBUFFER_ALPHA", "ONE", "ZERO"};
    ImGui::TextUnformatted(kAlphaCompare[bits2(l, 0)]);
    ImGui::TextUnformatted(kCoverage[bits2(l, 8)]);
    ImGui::Text("Coverage multiply alpha: %d", bit(l, 12));
    ImGui::Text("Alpha coverage select: %d", bit(l, 13));
    ImGui::Text("Color on coverage: %d", bit(l, 7));
    ImGui::Text("Anti-aliasing enabled: %d", bit(l, 3));
    ImGui::TextUnformatted(bit(l, 2) != 0 ? "Z source: G_ZS_PRIM" : "Z source: G_ZS_PIXEL");
    ImGui::Text("Z compare: %d", bit(l, 4));
    ImGui::Text("Z update: %d", bit(l, 5));
    ImGui::TextUnformatted(kZMode[bits2(l, 10)]);
    ImGui::Text("Force blender: %d", bit(l, 14));
    const BlenderDescription blender = describeBlender(call.otherMode);
    const uint32_t computed = blenderCyclesComputed(call.otherMode);
    ImGui::Text("Blender cycles used: %d", blenderCyclesUsed(call.otherMode));
    ImGui::Text("Blender cycles computed: %d", computed);
    ImGui::Text("Blender simple emulation: %d", blender.simpleEmulation ? 1 : 0);
    if (!blender.simpleEmulation) ImGui::Text("Blender approximation: %d", blender.approximation);
    for (uint32_t c = 0; c < 2; ++c) {
        const BlenderInputs in = BlenderInputs::ofCycle(l, c);
        ImGui::Text("Cycle #%d:", c);
        ImGui::Indent();
        ImGui::Text("P: %s", kPM[in.p]);
        ImGui::Text("M: %s", kPM[in.m]);
        ImGui::Text("A: %s", kA[in.a]);
        ImGui::Text("B: %s", kB[in.b]);
        ImGui::Text("Color = (%s * %s + %s * %s)", kPM[in.p], kA[in.a], kPM[in.m], kB[in.b]);
        if (c + 1 == computed) {
            ImGui::SameLine();
            ImGui::Text(" / (%s + %s)", kA[in.a], kB[in.b]);
        }
        if (!blender.simpleEmulation) {
            ImGui::Text("Passthrough: %d", blender.cycles[c].passthrough ? 1 : 0);
            ImGui::Text("Numerator can overflow: %d", blender.cycles[c].numeratorCanOverflow ? 1 : 0);
            ImGui::Text("Uses framebuffer color: %d", blender.cycles[c].usesFramebufferColor ? 1 : 0);
        }
        ImGui::Unindent();
    }
    ImGui::TreePop();
}

void textOtherModeHigh(const DrawCall& call) {
    const uint32_t h = call.omH();
    if (!ImGui::TreeNode("Other mode high", "Other mode high: %u", h)) return;
    static const char* const kCycle[] = {"G_CYC_1CYCLE", "G_CYC_2CYCLE", "G_CYC_COPY", "G_CYC_FILL"};
    static const char* const kFilter[] = {"G_TF_POINT", "Unknown", "G_TF_BILERP", "G_TF_AVERAGE"};
    static const char* const kDetail[] = {"G_TD_CLAMP", "G_TD_SHARPEN", "G_TD_DETAIL", "G_TD_SHARPEN | G_TD_DETAIL"};
    static const char* const kLUT[] = {"G_TT_NONE", "Unknown", "G_TT_RGBA16", "G_TT_IA16"};
    static const char* const kAlphaDither[] = {"G_AD_PATTERN", "G_AD_NOTPATTERN", "G_AD_NOISE", "G_AD_DISABLE"};
    static const char* const kRGBDither[] = {"G_CD_MAGICSQ", "G_CD_BAYER", "G_CD_NOISE", "G_CD_DISABLE"};
    textNamed("Cycle type:", kCycle[bits2(h, 20)]);
    textNamed("Texture filtering:", kFilter[bits2(h, 12)]);
    textNamed("Texture detail:", kDetail[bits2(h, 17)]);
    textNamed("Texture LUT:", kLUT[bits2(h, 14)]);
    textNamed("Alpha Dither:", kAlphaDither[bits2(h, 4)]);
    textNamed("RGB Dither:", kRGBDither[bits2(h, 6)]);
    ImGui::Text("Combiner key: %s", bit(h, 8) != 0 ? "G_CK_KEY" : "G_CK_NONE");
    ImGui::Text("Texture LOD: %s", bit(h, 16) != 0 ? "G_TL_LOD" : "G_TL_TILE");
    ImGui::Text("Texture perspective: %s", bit(h, 19) != 0 ? "G_TP_PERSP" : "G_TP_NONE");
    ImGui::TreePop();
}

void textGeometryMode(const DrawCall& call) {
    const uint32_t g = call.geometryMode;
    if (!ImGui::TreeNode("Geometry mode", "Geometry mode: %u", g)) return;
    ImGui::Text("Lighting: %d", bit(g, 17));
    ImGui::Text("Point lighting: %d", bit(g, 22));
    ImGui::Text("Texture gen: %d", bit(g, 18));
    ImGui::Text("Texture gen linear: %d", bit(g, 19));
    ImGui::Text("Fog: %d", bit(g, 16));
    ImGui::Text("Cull flags: %u", g & call.cullBothMask);
    ImGui::Text("Shading: %u", bit(g, 2));
    ImGui::Text("Shading smooth: %u", (g & call.smoothShadingMask) != 0 ? 1u : 0u);
    ImGui::TreePop();
}

void textColors(const DrawCall& call, const WorkloadFramebufferPair& pair) {
    const RDPParams& r = call.rdpParams;
    ImGui::Text("Prim color: %f %f %f %f", r.primColor[0], r.primColor[1], r.primColor[2], r.primColor[3]);
    ImGui::Text("Prim LOD (Frac/Min): %f %f", r.primLOD[0], r.primLOD[1]);
    ImGui::Text("Prim depth (Z/DZ): %f %f", r.primDepth[0], r.primDepth[1]);
    ImGui::Text("Env color: %f %f %f %f", r.envColor[0], r.envColor[1], r.envColor[2], r.envColor[3]);
    ImGui::Text("Fog color: %f %f %f %f", r.fogColor[0], r.fogColor[1], r.fogColor[2], r.fogColor[3]);
    const Float4 fill = pair.colorSiz == 3 ? RGBA32ToFloat4(call.fillColor) : RGBA16ToFloat4(call.fillColor & 0xFFFF);
    ImGui::Text("Fill color: %f %f %f %f", fill.x, fill.y, fill.z, fill.w);
    ImGui::Text("Blend color: %f %f %f %f", r.blendColor[0], r.blendColor[1], r.blendColor[2], r.blendColor[3]);
    ImGui::Text("Convert K: %d %d %d %d %d %d", r.convertK[0], r.convertK[1], r.convertK[2], r.convertK[3],
                r.convertK[4], r.convertK[5]);
    ImGui::Text("Key center: %f %f %f", r.keyCenter[0], r.keyCenter[1], r.keyCenter[2]);
    ImGui::Text("Key scale: %f %f %f", r.keyScale[0], r.keyScale[1], r.keyScale[2]);
    ImGui::Text("Scissor: %d %d %d %d", call.scissor.ulx, call.scissor.uly, call.scissor.lrx, call.scissor.lry);
    ImGui::Text("Scissor Mode: %u", static_cast<uint32_t>(call.scissorMode));
}

// Forces a node of the selection open (or closed) while a selection waits.
bool selectedNode(bool selectionPending, bool selected, const char* id, const char* format, uint32_t m) {
    if (selectionPending) ImGui::SetNextItemOpen(selected);
    const bool open = ImGui::TreeNode(id, format, static_cast<int>(m));
    if (selectionPending && selected) ImGui::SetScrollHereY(0.0f);
    return open;
}

}  // namespace

void DebuggerInspector::inspectLoadOperations(const Workload& workload, uint32_t start, uint32_t count) {
    for (uint32_t m = 0; m < count; ++m) {
        const size_t g = size_t(start) + m;
        if (g >= workload.loadOperations.size()) break;
        const LoadOperation& load = workload.loadOperations[g];
        ImGui::PushID(static_cast<int>(m));
        if (selectedNode(selectionPending, int64_t(g) == selectedLoadOperation, "Load operation",
                         "Load operation #%d:", m)) {
            ImGui::TextUnformatted("Texture");
            ImGui::Indent();
            ImGui::Text("Address: 0x%08X", load.texture.address);
            textImageFormat("Color format:", load.texture.fmt);
            textImageSize("Pixel size:", load.texture.siz);
            ImGui::Text("Width: %u", static_cast<uint32_t>(load.texture.width));
            ImGui::Unindent();
            ImGui::TextUnformatted("Tile");
            ImGui::Indent();
            textTileDescriptor(load.tile);
            ImGui::Unindent();
            ImGui::TextUnformatted("Operation");
            ImGui::Indent();
            ImGui::TextUnformatted("Type:");
            static const char* const kTypes[] = {"Tile", "Block", "TLUT"};
            if (load.type < 3) {
                ImGui::SameLine();
                ImGui::TextUnformatted(kTypes[load.type]);
                ImGui::Text("Tile #%u", static_cast<uint32_t>(load.tileIndex));
                textFixedCoordinate("Upper left S", load.uls);
                textFixedCoordinate("Upper left T", load.ult);
                textFixedCoordinate("Lower right S", load.lrs);
                if (load.type == LoadOperation::Block) {
                    ImGui::Text("DXT %u", static_cast<uint32_t>(load.lrt));
                } else {
                    textFixedCoordinate("Lower right T", load.lrt);
                }
            }
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

void DebuggerInspector::inspectTextureTiles(const Workload& workload, uint32_t start, uint32_t count, bool filtered,
                                            FramebufferManager& framebuffers, TextureCache* textureCache,
                                            TextureReplacementControls* replacements) {
    for (uint32_t m = 0; m < count; ++m) {
        const size_t g = size_t(start) + m;
        if (g >= workload.callTiles.size()) break;
        const DrawCallTile& tile = workload.callTiles[g];
        ImGui::PushID(static_cast<int>(m));
        if (selectedNode(selectionPending, int64_t(g) == selectedTile, "Texture tile", "Texture tile #%d:", m)) {
            textTileDescriptor(tile.descriptor);
            ImGui::Text("Sample Width %u", static_cast<uint32_t>(tile.sampleWidth));
            ImGui::Text("Sample Height %u", static_cast<uint32_t>(tile.sampleHeight));
            if (tile.minS <= tile.maxS && tile.minT <= tile.maxT) {
                ImGui::Text("Min Texcoord: %d %d", tile.minS, tile.minT);
                ImGui::Text("Max Texcoord: %d %d", tile.maxS, tile.maxT);
            }
            if (tile.fromTileCopy) {
                const auto copy = framebuffers.tileCopies.find(tile.tmemHash);
                if (copy != framebuffers.tileCopies.end() &&
                    ImGui::TreeNode("Tile Copy", "Tile Copy ID %llu", static_cast<unsigned long long>(copy->first))) {
                    const FramebufferTileCopy& c = copy->second;
                    ImGui::Text("Address %u / 0x%X", c.address, c.address);
                    ImGui::Text("Left %u", c.left);
                    ImGui::Text("Top %u", c.top);
                    ImGui::Text("Width %u", c.width);
                    ImGui::Text("Height %u", c.height);
                    ImGui::TreePop();
                }
            } else if (replacements != nullptr) {
                replacements->inspectReplacement(tile.tmemHash, filtered ? ReplacementShift::Auto : ReplacementShift::None);
            }
            if (ImGui::Button("Dump TMEM") && textureCache != nullptr) {
                uint32_t index = 0;
                if (textureCache->touchTexture(tile.tmemHash, workload.debugId, index)) {
                    if (const Texture* texture = textureCache->getTexture(index)) {
                        const std::vector<uint8_t>& bytes = texture->bytesTMEM;
                        saveChosenFile("BIN Files", "bin", std::ios::binary,
                                       reinterpret_cast<const char*>(bytes.data()), bytes.size());
                    }
                }
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

void DebuggerInspector::inspectDrawCall(Workload& workload, uint32_t pairIndex, uint32_t projectionIndex,
                                        uint32_t callIndex, FramebufferManager& framebuffers,
                                        TextureCache* textureCache, TextureReplacementControls* replacements,
                                        DrawCallKey& selectedKey, bool& createDrawCallMod) {
    const WorkloadFramebufferPair& pair = workload.framebufferPairs[pairIndex];
    const Projection& projection = pair.projections[projectionIndex];
    const DrawCall& call = projection.drawCalls[callIndex];
    ImGui::Indent();
    if (ImGui::Button("Create draw call mod")) {
        selectedKey = DrawCallKey::fromDrawCall(call, workload.callTiles);
        createDrawCallMod = true;
    }
    const DrawStateChangeMask changes{call.drawStateChanges};
    if (changes.any()) {
        ImGui::TextUnformatted("Draw Attributes Changed");
        ImGui::Indent();
        for (uint32_t b = 0; b < 28; ++b) {
            if (changes.isSet(b)) ImGui::TextUnformatted(drawStateChangeName(b));
        }
        ImGui::Unindent();
    }
    if (projection.type == Projection::Rectangle) {
        const FixedRect& r = call.rect;
        ImGui::NewLine();
        ImGui::Text("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", r.ulx, r.uly, r.lrx, r.lry, r.ulx / 4.0f,
                    r.uly / 4.0f, r.lrx / 4.0f, r.lry / 4.0f);
        // The signed step printed unsigned, as the RDP's raw word.
        ImGui::Text("Dsdx: %u (%0.6f)", static_cast<uint32_t>(int32_t(call.dsdx)), call.dsdx / 1024.0f);
        ImGui::Text("Dtdy: %u (%0.6f)", static_cast<uint32_t>(int32_t(call.dtdy)), call.dtdy / 1024.0f);
    }
    ImGui::NewLine();
    ImGui::Text("Triangle count: %u", call.triangleCount);
    if (projection.isPerspectiveOrOrthographic()) {
        ImGui::Text("Face Indices Start: %u", call.faceIndicesStart);
        if (ImGui::TreeNode("Vertex contents", "Vertex contents")) {
            textVertexContents(workload, call);
            ImGui::TreePop();
        }
        textModelMatrices(workload, call);
        ImGui::NewLine();
    } else {
        textTriangleContents(workload, call);
    }
    inspectLoadOperations(workload, call.loadIndex, call.loadCount);
    const bool filtered = call.cycleType() != CycleType::Copy && bits2(call.omH(), 12) != 0;
    inspectTextureTiles(workload, call.tileIndex, call.tileCount, filtered, framebuffers, textureCache, replacements);

    if (ImGui::TreeNode("Combine", "Combine: %u %u", call.ccL(), call.ccH())) {
        for (uint32_t c = 0; c < 2; ++c) {
            ImGui::Text("Cycle #%u:", c);
            ImGui::Indent();
            ImGui::Text("Color: %s", colorCombinerFormula({call.ccL(), call.ccH()}, c).c_str());
            ImGui::Text("Alpha: %s", alphaCombinerFormula({call.ccL(), call.ccH()}, c).c_str());
            ImGui::Unindent();
        }
        ImGui::TreePop();
    }
    textOtherModeLow(call);
    textOtherModeHigh(call);
    textGeometryMode(call);
    textColors(call, pair);

    const bool pixel = ImGui::Button("Dump Pixel Shader");
    ImGui::SameLine();
    const bool vertex = ImGui::Button("Dump Vertex Shader");
    if (pixel || vertex) {
        const RasterShader::ShaderText text = RasterShader::generateShaderText(call.shaderDescription);
        const std::string& chosen = pixel ? text.pixel : text.vertex;
        saveChosenFile("HLSL", "hlsl", std::ios::openmode{}, chosen.data(), chosen.size());
    }
    ImGui::Unindent();
}

}  // namespace Kiln
