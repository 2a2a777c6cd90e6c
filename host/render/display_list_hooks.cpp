#include "host/render/display_list_hooks.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "core/guest/guest_memory.h"
#include "core/hooks/vehicle_part_pivots.h"
#include "host/entry/program_state.h"
#include "host/render/menu_hooks.h"
#include "renderer/hle/f3d_command_handlers.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/state.h"

namespace qv {

namespace {

constexpr uint32_t kHookedSegmentStart = 0x07000000;
constexpr uint32_t kHookedSegmentEnd = 0x07FFFFFF;
constexpr size_t kPivotTraceLimit = 256;
constexpr uint32_t kVehicleRecordsStart = 0x80364460;
constexpr uint32_t kVehicleRecordsEndWord = 0x803649D0;
constexpr uint32_t kVehicleRecordBytes = 116;
constexpr uint32_t kVehicleTypeOffset = 0x5C;
constexpr uint32_t kNoVehicle = 0xFFFFFFFF;
// The carrier arrow: ten vertices loaded at slot 0 from this address.
constexpr uint32_t kCarrierArrowVertices = 0x2FD9B8;
constexpr uint32_t kCarrierArrowWorldGroup = 0xBC000001;
constexpr uint32_t kCarrierArrowProjectionGroup = 0xBC000002;
// Glyphs: shade colour and alpha in both cycles, and their other mode.
constexpr uint64_t kGlyphCombine = 0xFFFE793Cull << 32 | 0x00FFFFFF;
constexpr uint32_t kGlyphOtherModeHigh = 0xF0;
constexpr uint32_t kGlyphOtherModeLow = 0x504240;
constexpr uint32_t kGlyphShade = 0x4;
// Texture rectangles of the 320-wide frame: the full 320x240 scissor and origins.
constexpr int32_t kFrameWidth = 320;
constexpr uint16_t kOriginNone = 2048;
constexpr uint16_t kOriginRight = 1024;
constexpr int32_t kRectangleInset = -512;  // quarter pixels

// Per-task state of the hooked table; the trace sets live for the process.
// Everything here runs on the Gfx Thread.
struct DisplayListHookState {
    Kiln::GBI hooked;
    std::array<std::optional<VehiclePartPivot>, Kiln::kRSPModelviewDepth> pivot_slots;
    std::set<uint16_t> recentred;
    VehiclePartPivotRegistry registry;
    std::set<std::pair<uint32_t, uint32_t>> traced_pivots;
    std::set<uint16_t> traced_glyphs;
};

DisplayListHookState& hook_state() {
    static DisplayListHookState state;
    return state;
}

std::optional<VehiclePartPivot>& pivot_slot(const Kiln::RSP& rsp) {
    return hook_state().pivot_slots[static_cast<size_t>(rsp.modelviewStackSize - 1)];
}

bool wide_setting() { return program_state().published_wide; }

// The vehicle type of the first vehicle record whose model is `model`. The
// walk never leaves guest RAM, whatever the end word says.
uint32_t vehicle_of_model(const uint8_t* rdram, uint32_t model) {
    const uint32_t end = read_u32(rdram, kVehicleRecordsEndWord) & 0x7FFFFFFF;
    for (uint32_t record = kVehicleRecordsStart;
         (record & 0x7FFFFFFF) < end && record <= kRdramEnd - kVehicleRecordBytes; record += kVehicleRecordBytes) {
        if ((read_u32(rdram, record) & 0x7FFFFFFF) == model) return read_u32(rdram, record + kVehicleTypeOffset);
    }
    return kNoVehicle;
}

void trace_pivot(Kiln::State* state, uint32_t matrix_word, const VehiclePartPivot& pivot) {
    if (std::getenv("QV_TRACE_WHEELS") == nullptr) return;
    DisplayListHookState& s = hook_state();
    if (s.traced_pivots.size() >= kPivotTraceLimit) return;
    const Kiln::RSP& rsp = *state->rsp;
    const uint32_t model = rsp.segments[6] & 0x7FFFFFFF;
    if (!s.traced_pivots.emplace(model, matrix_word).second) return;
    write_event_line(format_text(
        "{\"event\":\"vehicle_part_pivot\",\"vi\":%llu,\"vehicle\":%u,\"model\":%u,\"offset\":%u,\"matrix\":%u,"
        "\"pivot\":[%.3f,%.3f,%.3f]}\n",
        static_cast<unsigned long long>(vi_count.load()), vehicle_of_model(state->rdram, model), model,
        matrix_word & 0xFFFFFF, rsp.fromSegmented(matrix_word), pivot.x, pivot.y, pivot.z));
}

// World matrix w now turns about the pivot: its fourth row becomes p x M.
void recentre_world_transform(Kiln::Workload& workload, uint16_t w, const VehiclePartPivot& p) {
    Kiln::Matrix4& m = workload.worldTransforms[w];
    for (int column = 0; column < 4; ++column) {
        m[12 + column] = p.x * m[column] + p.y * m[4 + column] + p.z * m[8 + column] + m[12 + column];
    }
}

// The arrow's two transforms get groups of their own, which interpolation
// does not follow.
void separate_carrier_arrow(Kiln::State* state) {
    Kiln::RSP& rsp = *state->rsp;
    Kiln::Workload& workload = state->currentWorkload();
    auto& world_groups = workload.transformGroupIndices[Kiln::WorldGroups];
    auto& projection_groups = workload.transformGroupIndices[Kiln::ProjectionGroups];
    const uint16_t w = rsp.worldTransformIndex;
    const uint16_t q = rsp.viewProjectionIndex;
    if (w >= world_groups.size() || q >= projection_groups.size() ||
        world_groups[w] >= workload.transformGroups.size() || projection_groups[q] >= workload.transformGroups.size()) {
        fatal_event("carrier_arrow_transform", 0);
    }
    const auto own_group = [](Kiln::TransformGroup group, uint32_t id) {
        group.id = id;
        group.position = group.rotation = group.scale = group.skew = group.perspective = 0;
        group.vertices = group.texcoords = group.tile = group.lookAt = 0;
        return group;
    };
    Kiln::TransformGroup world = own_group(workload.transformGroups[world_groups[w]], kCarrierArrowWorldGroup);
    Kiln::TransformGroup projection =
        own_group(workload.transformGroups[projection_groups[q]], kCarrierArrowProjectionGroup);
    projection.aspect = 2;
    world_groups[w] = static_cast<uint32_t>(workload.transformGroups.size());
    workload.transformGroups.push_back(world);
    projection_groups[q] = static_cast<uint32_t>(workload.transformGroups.size());
    workload.transformGroups.push_back(projection);
}

}  // namespace

void apply_display_list_hooks(Kiln::Interpreter& interpreter, uint32_t text_address) {
    if (text_address != kMainMicrocodeText) return;
    if (interpreter.hleGBI == nullptr || interpreter.hleGBI->family != Kiln::UcodeFamily::F3D) return;
    DisplayListHookState& s = hook_state();
    s.pivot_slots.fill(std::nullopt);
    s.recentred.clear();
    s.registry = snapshot_vehicle_part_pivots();
    // The interpreter keeps the hooked table while the microcode stays: a copy
    // of itself is the same table.
    Kiln::GBI copy = *interpreter.hleGBI;
    copy.handlers[0x01] = hook_matrix;
    copy.handlers[0x04] = hook_vertices;
    copy.handlers[0xD4] = hook_widescreen_rectangle;
    copy.handlers[0xD5] = hook_glyph;
    copy.handlers[0xD6] = hook_texture_rectangle;
    s.hooked = std::move(copy);
    interpreter.hleGBI = &s.hooked;
    interpreter.state->rsp->setGBIFlags(s.hooked);
}

void hook_matrix(Kiln::State* state, Kiln::CommandPointer& pointer) {
    Kiln::F3DCommands::matrix(state, pointer);
    const Kiln::DisplayList command = pointer.command();
    const Kiln::RSP& rsp = *state->rsp;
    if ((command.bits0(16, 8) & rsp.projectionMatrixBit) != 0) return;
    std::optional<VehiclePartPivot>& slot = pivot_slot(rsp);
    slot.reset();
    if (command.w1 < kHookedSegmentStart || command.w1 > kHookedSegmentEnd) return;
    const VehiclePartPivotRegistry& registry = hook_state().registry;
    const auto model = registry.find(rsp.segments[7] & 0x7FFFFFFF);
    if (model == registry.end()) return;
    const auto pivot = model->second.find(command.w1 & 0xFFFFFF);
    if (pivot == model->second.end()) return;
    slot = pivot->second;
    trace_pivot(state, command.w1, pivot->second);
}

void hook_vertices(Kiln::State* state, Kiln::CommandPointer& pointer) {
    const Kiln::DisplayList command = pointer.command();
    Kiln::RSP& rsp = *state->rsp;
    const uint32_t physical = rsp.fromSegmented(command.w1);
    const uint32_t n = command.bits0(20, 4);
    const uint32_t v = command.bits0(16, 4);
    const size_t first = state->currentWorkload().worldIndices.size();
    Kiln::F3DCommands::vertex(state, pointer);

    Kiln::Workload& workload = state->currentWorkload();
    if (const std::optional<VehiclePartPivot>& pivot = pivot_slot(rsp)) {
        const uint16_t w = rsp.worldTransformIndex;
        if (hook_state().recentred.insert(w).second) recentre_world_transform(workload, w, *pivot);
        for (size_t e = first; e < workload.worldIndices.size(); ++e) {
            workload.positions[3 * e] -= pivot->x;
            workload.positions[3 * e + 1] -= pivot->y;
            workload.positions[3 * e + 2] -= pivot->z;
        }
    }
    if (physical == kCarrierArrowVertices && n == 9 && v == 0) separate_carrier_arrow(state);
}

void hook_widescreen_rectangle(Kiln::State* state, Kiln::CommandPointer& pointer) {
    Kiln::RDP& rdp = *state->rdp;
    const uint8_t mode = rdp.rectExtensionMode;
    if (wide_setting()) rdp.setRectExtensionMode(1);
    hook_state().hooked.handlers[0xE4](state, pointer);
    rdp.setRectExtensionMode(mode);
}

void hook_glyph(Kiln::State* state, Kiln::CommandPointer& pointer) {
    const Kiln::DisplayList command = pointer.command();
    const MenuHooks& menus = menu_hooks();
    const std::optional<GlyphDraw> draw = menus.decode_glyph_command(uint64_t{command.w1} << 32 | command.w0);
    if (!draw) return;
    GlyphMesh mesh = menus.rasterize_glyph_sprite(*draw);
    const size_t triangles = mesh.vertex_count() / 3;
    if (triangles == 0) return;
    if (std::getenv("QV_TRACE_INPUT") != nullptr && hook_state().traced_glyphs.insert(draw->sprite).second) {
        const std::string_view name = menus.glyph_sprite_name(draw->sprite);
        write_event_line(
            format_text("{\"event\":\"atlas_glyph_rendered\",\"sprite\":\"%.*s\",\"x\":%d,\"y\":%d,\"size\":%d,"
                        "\"triangles\":%zu}\n",
                        static_cast<int>(name.size()), name.data(), draw->x, draw->y, draw->size, triangles));
    }
    if (wide_setting()) {
        for (size_t i = 0; i < mesh.vertex_count(); ++i)
            mesh.positions[4 * i] = (mesh.positions[4 * i] - 160.0f) * 0.75f + 160.0f;
    }

    Kiln::RSP& rsp = *state->rsp;
    Kiln::RDP& rdp = *state->rdp;
    state->flush();
    Kiln::DrawCall& call = state->drawCall;
    const uint8_t texture_on = call.textureOn;
    const uint8_t texture_tile = call.textureTile;
    const uint8_t texture_levels = call.textureLevels;
    rsp.pushOtherMode();
    rdp.pushCombine();
    rsp.pushGeometryMode();
    rsp.modifyGeometryMode(0, hook_state().hooked.flagValue(Kiln::GBIFlag::SHADING_SMOOTH) | kGlyphShade);
    rdp.setCombine(kGlyphCombine);
    rsp.setOtherMode(kGlyphOtherModeHigh, kGlyphOtherModeLow);
    rdp.drawTris(static_cast<uint32_t>(triangles), mesh.positions.data(), mesh.texture_coords.data(),
                 mesh.colors.data(), 0, 0);
    state->flush();
    rsp.popGeometryMode();
    rdp.popCombine();
    rsp.popOtherMode();
    call.textureOn = texture_on;
    call.textureTile = texture_tile;
    call.textureLevels = texture_levels;
    state->updateDrawStatusAttribute(Kiln::DrawStateChange::Texture);
}

void hook_texture_rectangle(Kiln::State* state, Kiln::CommandPointer& pointer) {
    const Kiln::DisplayList command = pointer.command();
    const uint32_t st = pointer.command(1).w1;
    const uint32_t steps = pointer.command(2).w1;
    pointer.advance(2);
    const auto ulx = static_cast<int32_t>(command.bits1(12, 12));
    const auto uly = static_cast<int32_t>(command.bits1(0, 12));
    const auto lrx = static_cast<int32_t>(command.bits0(12, 12));
    const auto lry = static_cast<int32_t>(command.bits0(0, 12));
    const auto tile = static_cast<uint8_t>(command.bits1(24, 3));

    Kiln::RDP& rdp = *state->rdp;
    state->flush();
    const uint8_t mode = rdp.rectExtensionMode;
    bool pushed = false;
    const Kiln::FixedRect scissor = rdp.scissor();
    if (rdp.colorImage.width == kFrameWidth && scissor.ulx == 0 && scissor.uly == 0 && scissor.lrx == 1280 &&
        scissor.lry == 960 && rdp.scissorLeftOrigin() == kOriginNone && rdp.scissorRightOrigin() == kOriginNone &&
        rdp.scissorStackSize < static_cast<int32_t>(Kiln::kRDPStackDepth)) {
        rdp.pushScissor();
        pushed = true;
        Kiln::ExtendedAlignment right_edge;
        right_edge.leftOrigin = 0;
        right_edge.rightOrigin = kOriginRight;
        rdp.setScissorAligned(rdp.scissorMode(), 0, scissor.uly, (kFrameWidth - rdp.colorImage.width) * 4, scissor.lry,
                              right_edge);
    }
    rdp.setRectExtensionMode(2);
    Kiln::ExtendedAlignment inset;
    inset.leftOffset = kRectangleInset;
    inset.rightOffset = kRectangleInset;
    rdp.drawTexRectAligned(ulx, uly, lrx, lry, tile, static_cast<int16_t>(st >> 16), static_cast<int16_t>(st & 0xFFFF),
                           static_cast<int16_t>(steps >> 16), static_cast<int16_t>(steps & 0xFFFF), false, inset);
    state->flush();
    rdp.setRectExtensionMode(mode);
    if (pushed) rdp.popScissor();
}

}  // namespace qv
