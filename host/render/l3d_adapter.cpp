#include "host/render/l3d_adapter.h"

#include <xxhash.h>

#include <cmath>
#include <cstdio>

#include "core/events/fatal_event.h"
#include "renderer/hle/f3d_command_handlers.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/rdp_command_handlers.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/state.h"

namespace qv {

namespace {

constexpr uint32_t kL3DLastVertex = 15;
constexpr uint32_t kL3DFirstCorner = 32;  // vertex-buffer entries 32..35 hold a line's corners
constexpr uint32_t kL3DLighting = 0x20000;
constexpr float kL3DMinimumLength = 0.0001f;
constexpr float kL3DCoordinateLimit = 8191.0f;

// Everything here runs on the Gfx Thread.
uint64_t expected_text_fingerprint = kL3DTextFingerprint;
uint64_t expected_data_fingerprint = kL3DDataFingerprint;
bool fingerprints_reported = false;
Kiln::GBI adapter_table;
bool adapter_built = false;

void check_l3d_fingerprints(const uint8_t* rdram, uint32_t text, uint32_t data) {
    const uint64_t text_hash = XXH3_64bits(rdram + text, kL3DTextBytes);
    const uint64_t data_hash = XXH3_64bits(rdram + data, kL3DDataBytes);
    if (expected_text_fingerprint == kL3DFingerprintUnknown || expected_data_fingerprint == kL3DFingerprintUnknown) {
        if (!fingerprints_reported) {
            fingerprints_reported = true;
            std::fprintf(stderr, "L3D microcode fingerprints: text 0x%016llX data 0x%016llX\n",
                         static_cast<unsigned long long>(text_hash), static_cast<unsigned long long>(data_hash));
        }
        return;
    }
    if (text_hash != expected_text_fingerprint || data_hash != expected_data_fingerprint) {
        fatal_event("l3d_fingerprint", kL3DTextAddress);
    }
}

void build_adapter_table() {
    adapter_table = Kiln::GBI{};
    adapter_table.family = Kiln::UcodeFamily::F3D;
    Kiln::setupRDPCommands(adapter_table, true);
    Kiln::setupF3D(adapter_table);
    adapter_table.handlers[0xB5] = l3d_line;
    adapter_table.handlers[0xBF] = l3d_triangle;
    adapter_built = true;
    std::fputs("{\"event\":\"l3d_adapter_ready\"}\n", stdout);
    std::fflush(stdout);
}

// A screen position as the vertex modification takes it: round(4x) high, round(4y) low.
uint32_t l3d_screen_word(float x, float y) {
    const auto fx = static_cast<int32_t>(std::lround(4.0f * x));
    const auto fy = static_cast<int32_t>(std::lround(4.0f * y));
    return static_cast<uint32_t>(fx) << 16 | (static_cast<uint32_t>(fy) & 0xFFFF);
}

// One line from vertex a to vertex b as a quad `width` wide, in vertex c's colour.
void draw_l3d_line(Kiln::State* state, uint32_t a, uint32_t b, int32_t width, uint32_t c) {
    if (a > kL3DLastVertex || b > kL3DLastVertex || c > kL3DLastVertex) fatal_event("l3d_vertex_index", a);
    Kiln::RSP& rsp = *state->rsp;
    Kiln::Workload& workload = state->currentWorkload();
    const uint32_t ga = rsp.globalVertexIndices[a];
    const uint32_t gb = rsp.globalVertexIndices[b];
    const uint32_t gc = rsp.globalVertexIndices[c];
    const size_t loaded = workload.worldIndices.size();
    if (ga >= loaded || gb >= loaded || gc >= loaded) fatal_event("l3d_vertex_unloaded", a);

    if (workload.clipPositions[4 * size_t{ga} + 3] <= 0.0f || workload.clipPositions[4 * size_t{gb} + 3] <= 0.0f)
        return;
    const float ax = workload.screenPositions[4 * size_t{ga}];
    const float ay = workload.screenPositions[4 * size_t{ga} + 1];
    const float dx = workload.screenPositions[4 * size_t{gb}] - ax;
    const float dy = workload.screenPositions[4 * size_t{gb} + 1] - ay;
    const float bx = ax + dx;
    const float by = ay + dy;
    const float length = std::hypot(dx, dy);
    if (!std::isfinite(length) || length < kL3DMinimumLength) return;
    const float full = static_cast<float>(width) * 0.5f + 1.5f;
    if (full <= 0.0f) return;
    const float ox = -dy / length * full * 0.5f;
    const float oy = dx / length * full * 0.5f;
    const float corners[4][2] = {{ax + ox, ay + oy}, {ax - ox, ay - oy}, {bx - ox, by - oy}, {bx + ox, by + oy}};
    for (const auto& corner : corners) {
        for (float value : corner) {
            if (!std::isfinite(value) || std::fabs(value) > kL3DCoordinateLimit) return;
        }
    }
    uint32_t color = 0;
    for (uint32_t i = 0; i < 4; ++i) color = color << 8 | workload.colors[4 * size_t{gc} + i];

    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t entry = kL3DFirstCorner + i;
        rsp.globalVertexIndices[entry] = i < 2 ? ga : gb;
        rsp.usedVertices.set(entry);
        rsp.modifyVertex(static_cast<uint16_t>(entry), 24, l3d_screen_word(corners[i][0], corners[i][1]));
        rsp.modifyVertex(static_cast<uint16_t>(entry), 16, color);
    }
    rsp.pushGeometryMode();
    rsp.clearGeometryMode(adapter_table.flagValue(Kiln::GBIFlag::CULL_BOTH) | kL3DLighting);
    rsp.drawIndexedTri(kL3DFirstCorner, kL3DFirstCorner + 1, kL3DFirstCorner + 2, false);
    rsp.drawIndexedTri(kL3DFirstCorner, kL3DFirstCorner + 2, kL3DFirstCorner + 3, false);
    rsp.popGeometryMode();
}

}  // namespace

void set_l3d_fingerprints(uint64_t text, uint64_t data) {
    expected_text_fingerprint = text;
    expected_data_fingerprint = data;
}

void apply_l3d_adapter(Kiln::Interpreter& interpreter, uint32_t text_address, uint32_t data_address) {
    if (text_address != kL3DTextAddress || data_address != kL3DDataAddress) return;
    Kiln::State& state = *interpreter.state;
    check_l3d_fingerprints(state.rdram, text_address, data_address);
    if (!adapter_built) build_adapter_table();
    interpreter.hleGBI = &adapter_table;
    state.rsp->setGBIFlags(adapter_table);
    adapter_table.resetFromTask(&state);
}

void l3d_line(Kiln::State* state, Kiln::CommandPointer& pointer) {
    const uint32_t w1 = pointer.command().w1;
    const uint32_t a = ((w1 >> 16) & 0xFF) / 10;
    const uint32_t b = ((w1 >> 8) & 0xFF) / 10;
    const int32_t width = static_cast<int8_t>(w1 & 0xFF);
    draw_l3d_line(state, a, b, width, w1 >= 0x01000000 ? b : a);
}

void l3d_triangle(Kiln::State* state, Kiln::CommandPointer& pointer) {
    const Kiln::DisplayList command = pointer.command();
    const uint32_t ia = ((command.w1 >> 16) & 0xFF) / 10;
    const uint32_t ib = ((command.w1 >> 8) & 0xFF) / 10;
    const uint32_t ic = (command.w0 & 0xFF) / 10;
    const uint32_t flag = command.w1 >> 24;
    const uint32_t color = flag == 1 ? ib : flag == 2 ? ic : ia;
    const uint32_t edges[3][2] = {{ia, ib}, {ib, ic}, {ic, ia}};
    for (const auto& edge : edges) {
        if (edge[0] != edge[1]) draw_l3d_line(state, edge[0], edge[1], 0, color);
    }
}

}  // namespace qv
