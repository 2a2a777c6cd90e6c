// The per-frame world display lists: for each of the four drawing layers, the
// level's geometry chunks of the visible grid A cells, each material's set-up
// copied once per layer; the list of the always-drawn sub-lists; and the
// texture animations, patched into the copied commands and advanced once per
// frame. Also the grid B cell table, the zone heights and the camera preset.
//
// Register use of the internal routines: a0 = level block, a1 = output cursor
// (advanced), a2 .. a3 = cell chunk range, t8 .. t9 = span chunk range, t4 =
// material, t5 .. t6 = copy range (offsets from the block), gp = the patch
// flag, v1 = end of gDrawnMaterials.
//
// gDrawnMaterials has room for 252 materials; one more ends the program with
// "drawn_materials_overflow". The animation patch looks only at the commands
// just copied: a chunk without the command it looks for gets no patch.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/frame_world_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace reg = qv::reg;

constexpr uint32_t kWorldCallList = 0x06000000;
constexpr uint32_t kWorldEndList = 0xB8000000;
constexpr uint32_t kWorldSetTextureImage = 0xFD;
constexpr uint32_t kWorldSetPrimColour = 0xFA;
constexpr uint32_t kWorldLayers = 4;
constexpr uint32_t kWorldDrawnRoom = 252;
constexpr uint32_t kWorldGridBRoom = 101;  // cells; the end address after them
constexpr int32_t kWorldNoZone = -1;
constexpr int32_t kWorldRaiseHeight = 3000;

// Per start vehicle type: camera distance, height offset and look height (s16 each).
constexpr uint32_t kWorldCameraPresets = 0x80305B90;

const qv::RegisterSet kWorldTemporaries =
    qv::RegisterSet::gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2,
                           reg::t3, reg::t4, reg::t5, reg::t6, reg::t7, reg::t8, reg::t9});

// A cell is visible when gVisibleCells holds it; the walk stops at the first larger entry.
bool world_cell_visible(const uint8_t* rdram, int32_t cell) {
    for (uint32_t entry = gVisibleCells.address;; entry += 2) {
        const int32_t visible = qv::read_s16(rdram, entry);
        if (visible == -1 || visible > cell) return false;
        if (visible == cell) return true;
    }
}

// A span chunk is visible when some visible entry equals one of its
// ascending cells; for each entry its cells are compared until one exceeds it.
bool world_span_visible(const uint8_t* rdram, uint32_t chunk) {
    const uint32_t count = qv::read_u32(rdram, chunk + SpanChunk::kCount);
    const uint32_t cells = chunk + SpanChunk::kCells;
    for (uint32_t entry = gVisibleCells.address;; entry += 2) {
        const int32_t visible = qv::read_s16(rdram, entry);
        if (visible == -1) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t cell = qv::read_s32(rdram, cells + 4 * i);
            if (cell == visible) return true;
            if (cell > visible) break;
        }
    }
}

// Whether a material is among the drawn ones in [gDrawnMaterials, end), the
// search stopping at the first larger entry.
bool world_material_drawn(const uint8_t* rdram, int32_t material, uint32_t end) {
    for (uint32_t entry = gDrawnMaterials.address; entry < end; entry += 2) {
        const int32_t drawn = qv::read_s16(rdram, entry);
        if (drawn == material) return true;
        if (drawn > material) return false;
    }
    return false;
}

uint32_t world_span_chunk_size(const uint8_t* rdram, uint32_t chunk) {
    return SpanChunk::size(qv::read_u32(rdram, chunk + SpanChunk::kCount));
}

uint32_t world_command_opcode(const uint8_t* rdram, uint32_t command) { return qv::read_u32(rdram, command) >> 24; }

// The first command of the opcode in [from, end), or end.
uint32_t world_find_command(const uint8_t* rdram, uint32_t from, uint32_t end, uint32_t opcode) {
    for (uint32_t command = from; command + 8 <= end; command += 8) {
        if (world_command_opcode(rdram, command) == opcode) return command;
    }
    return end;
}

// The texture animation of the commands just copied to [first, end).
void world_patch(uint8_t* rdram, uint32_t first, uint32_t end) {
    const uint32_t image = world_find_command(rdram, first, end, kWorldSetTextureImage);
    if (image == end) return;
    const uint32_t frame_image = gAnimFrameImage.get(rdram);
    if (frame_image != 0) qv::write_u32(rdram, image + 4, frame_image);
    if (gAnimCrossFade.get(rdram) == 0) return;
    const uint32_t next = world_find_command(rdram, image + 8, end, kWorldSetTextureImage);
    if (next == end) return;
    const uint32_t next_image = gAnimNextImage.get(rdram);
    if (next_image != 0) qv::write_u32(rdram, next + 4, next_image);
    const uint32_t prim = world_find_command(rdram, next + 8, end, kWorldSetPrimColour);
    if (prim == end) return;
    qv::write_u32(rdram, prim, qv::read_u32(rdram, prim) | gAnimCrossFadeLevel.get(rdram));
}

// Copies [block + from, block + to) to a1 (patched when gp is set) and advances a1.
void world_copy(uint8_t* rdram, GuestCpuContext* ctx, uint32_t from, uint32_t to, bool patch) {
    ctx->set_u32(reg::t5, from);
    ctx->set_u32(reg::t6, to);
    ctx->set_u32(reg::gp, patch ? 1u : 0u);
    func_802A51FC(rdram, ctx);
}

void world_look_up(uint8_t* rdram, GuestCpuContext* ctx, uint32_t material) {
    ctx->set_u32(reg::t4, material);
    func_802A50DC(rdram, ctx);
}

void world_append_drawn(uint8_t* rdram, GuestCpuContext* ctx, int32_t material) {
    const uint32_t end = ctx->u32(reg::v1);
    if (end >= gDrawnMaterials.at(kWorldDrawnRoom)) qv::fatal_event("drawn_materials_overflow", gDrawnMaterials.address);
    qv::write_s16(rdram, end, static_cast<int16_t>(material));
    ctx->set_u32(reg::v1, end + 2);
}

// The largest height of the level's zones [offset(field), offset(field + 4))
// that contain the point (x and z words at point and point + 8, each shifted
// right by 5 as an unsigned value), -1 when none does.
int32_t world_zone_height(const uint8_t* rdram, uint32_t block, uint32_t field, uint32_t point) {
    const int32_t x = qv::shift_right_logical(qv::read_s32(rdram, point), 5);
    const int32_t z = qv::shift_right_logical(qv::read_s32(rdram, point + 8), 5);
    const uint32_t end = LevelBlock::section(rdram, block, field + 4);
    int32_t height = kWorldNoZone;
    for (uint32_t zone = LevelBlock::section(rdram, block, field); zone < end; zone += HeightZone::kSize) {
        if (qv::read_s16(rdram, zone + HeightZone::kMinX) <= x && x <= qv::read_s16(rdram, zone + HeightZone::kMaxX) &&
            qv::read_s16(rdram, zone + HeightZone::kMinZ) <= z && z <= qv::read_s16(rdram, zone + HeightZone::kMaxZ)) {
            height = std::max<int32_t>(height, qv::read_s16(rdram, zone + HeightZone::kHeight));
        }
    }
    return height;
}

}  // namespace

// World list build: a0 .. a3 = the outputs of layers 0 .. 3, stack = the
// output of the always-drawn list.
QV_GUEST_FUNCTION(0x802A4CDC, func_802A4CDC) {
    qv::KeepRegisters keep(ctx, kWorldTemporaries);
    const uint32_t outputs[kWorldLayers] = {ctx->u32(reg::a0), ctx->u32(reg::a1), ctx->u32(reg::a2), ctx->u32(reg::a3)};
    const uint32_t always = qv::guest_arg_u32(rdram, ctx, 4);
    const uint32_t block = gLevelData.get(rdram);
    for (uint32_t k = 0; k < kWorldLayers; ++k) {
        ctx->set_u32(reg::a0, block);
        ctx->set_u32(reg::a1, outputs[k]);
        ctx->set_u32(reg::a2, LevelBlock::section(rdram, block, LevelBlock::kCellChunks + 4 * k));
        ctx->set_u32(reg::a3, LevelBlock::section(rdram, block, LevelBlock::kCellChunks + 4 * (k + 1)));
        ctx->set_u32(reg::t8, LevelBlock::section(rdram, block, LevelBlock::kSpanChunks + 4 * k));
        ctx->set_u32(reg::t9, LevelBlock::section(rdram, block, LevelBlock::kSpanChunks + 4 * (k + 1)));
        func_802A4E4C(rdram, ctx);
    }
    ctx->set_u32(reg::a0, block);
    ctx->set_u32(reg::a1, always);
    func_802A4DE8(rdram, ctx);
    ctx->set_u32(reg::a0, block);
    func_802A5020(rdram, ctx);
}

// One layer: the prologue, the visible cell chunks by material (each
// material's set-up once, then the span chunks of that material), the span
// chunks of materials no cell chunk drew, the end of the list.
QV_GUEST_FUNCTION(0x802A4E4C, func_802A4E4C) {
    const uint32_t block = ctx->u32(reg::a0);
    const uint32_t cells_end = ctx->u32(reg::a3);
    const uint32_t spans = ctx->u32(reg::t8), spans_end = ctx->u32(reg::t9);
    world_copy(rdram, ctx, qv::read_u32(rdram, block + LevelBlock::kLayerPrologue),
               qv::read_u32(rdram, block + LevelBlock::kLayerPrologue + 4), false);
    ctx->set_u32(reg::v1, gDrawnMaterials.address);

    uint32_t chunk = ctx->u32(reg::a2);
    while (chunk < cells_end) {
        if (!world_cell_visible(rdram, qv::read_s32(rdram, chunk + CellChunk::kCell))) {
            chunk += CellChunk::kSize;
            continue;
        }
        const int32_t material = qv::read_s32(rdram, chunk + CellChunk::kMaterial);
        world_append_drawn(rdram, ctx, material);
        world_look_up(rdram, ctx, static_cast<uint32_t>(material));
        world_copy(rdram, ctx, qv::read_u32(rdram, chunk + CellChunk::kFull), qv::read_u32(rdram, chunk + CellChunk::kEnd),
                   ctx->u32(reg::gp) != 0);
        for (chunk += CellChunk::kSize;
             chunk < cells_end && qv::read_s32(rdram, chunk + CellChunk::kMaterial) == material;
             chunk += CellChunk::kSize) {
            if (world_cell_visible(rdram, qv::read_s32(rdram, chunk + CellChunk::kCell))) {
                world_copy(rdram, ctx, qv::read_u32(rdram, chunk + CellChunk::kGeometry),
                           qv::read_u32(rdram, chunk + CellChunk::kEnd), false);
            }
        }
        for (uint32_t span = spans; span < spans_end; span += world_span_chunk_size(rdram, span)) {
            const int32_t span_material = qv::read_s32(rdram, span + CellChunk::kMaterial);
            if (span_material > material) break;
            if (span_material == material && world_span_visible(rdram, span)) {
                world_copy(rdram, ctx, qv::read_u32(rdram, span + CellChunk::kGeometry),
                           qv::read_u32(rdram, span + CellChunk::kEnd), false);
            }
        }
    }
    func_802A5334(rdram, ctx);
    qv::GfxCursor list(rdram, ctx->u32(reg::a1));
    list.push(kWorldEndList, 0);
    ctx->set_u32(reg::a1, list.address());
}

// Span chunks of the materials no visible cell chunk drew: the first of a
// material with its set-up and the animation patch, the ones after it of the
// same material as geometry.
QV_GUEST_FUNCTION(0x802A5334, func_802A5334) {
    const uint32_t spans_end = ctx->u32(reg::t9);
    const uint32_t drawn_end = ctx->u32(reg::v1);
    bool any_emitted = false;
    int32_t last_material = 0;
    for (uint32_t span = ctx->u32(reg::t8); span < spans_end; span += world_span_chunk_size(rdram, span)) {
        const int32_t material = qv::read_s32(rdram, span + CellChunk::kMaterial);
        if (!world_span_visible(rdram, span) || world_material_drawn(rdram, material, drawn_end)) continue;
        if (any_emitted && material == last_material) {
            world_copy(rdram, ctx, qv::read_u32(rdram, span + CellChunk::kGeometry),
                       qv::read_u32(rdram, span + CellChunk::kEnd), false);
        } else {
            world_look_up(rdram, ctx, static_cast<uint32_t>(material));
            world_copy(rdram, ctx, qv::read_u32(rdram, span + CellChunk::kFull), qv::read_u32(rdram, span + CellChunk::kEnd),
                       ctx->u32(reg::gp) != 0);
        }
        any_emitted = true;
        last_material = material;
    }
}

// Always-drawn list: a call of each packed sub-list of the level's range,
// then the end of the list. A sub-list without an end command closes the range.
QV_GUEST_FUNCTION(0x802A4DE8, func_802A4DE8) {
    const uint32_t block = ctx->u32(reg::a0);
    const uint32_t end = LevelBlock::section(rdram, block, LevelBlock::kAlwaysDrawn + 4);
    qv::GfxCursor list(rdram, ctx->u32(reg::a1));
    for (uint32_t sub = LevelBlock::section(rdram, block, LevelBlock::kAlwaysDrawn); sub < end;) {
        list.push(kWorldCallList, qv::physical_address(sub));
        uint32_t command = sub;
        while (command + 8 <= end && qv::read_u32(rdram, command) != kWorldEndList) command += 8;
        sub = command + 8;
    }
    list.push(kWorldEndList, 0);
    ctx->set_u32(reg::a1, list.address());
}

// Copy [block + t5, block + t6) to a1 and advance it; with gp set, patch the
// copied commands with the material's animation.
QV_GUEST_FUNCTION(0x802A51FC, func_802A51FC) {
    const uint32_t block = ctx->u32(reg::a0);
    const uint32_t first = ctx->u32(reg::a1);
    const uint32_t from = block + ctx->u32(reg::t5), to = block + ctx->u32(reg::t6);
    uint32_t out = first;
    for (uint32_t word = from; word < to; word += 4, out += 4) qv::write_u32(rdram, out, qv::read_u32(rdram, word));
    if (ctx->u32(reg::gp) != 0) world_patch(rdram, first, out);
    ctx->set_u32(reg::a1, out);
}

// Animation lookup of material t4: the patch values, and gp = whether to patch.
QV_GUEST_FUNCTION(0x802A50DC, func_802A50DC) {
    const uint32_t block = ctx->u32(reg::a0);
    const uint32_t material = ctx->u32(reg::t4);
    const uint32_t end = LevelBlock::section(rdram, block, LevelBlock::kTextureAnimations + 4);
    ctx->set_u32(reg::gp, 0);
    for (uint32_t record = LevelBlock::section(rdram, block, LevelBlock::kTextureAnimations); record < end;) {
        const uint32_t count = qv::read_u8(rdram, record + TextureAnimation::kCount);
        if (qv::read_u32(rdram, record + TextureAnimation::kMaterial) != material) {
            record += TextureAnimation::size(count);
            continue;
        }
        const uint32_t frame = qv::read_u8(rdram, record + TextureAnimation::kFrame);
        auto image = [&](uint32_t k) { return k == 0 ? 0u : qv::read_u32(rdram, record + 8 + 4 * k); };
        gAnimFrameImage.set(rdram, image(frame));
        const uint8_t cross_fade = qv::read_u8(rdram, record + TextureAnimation::kCrossFade);
        gAnimCrossFade.set(rdram, cross_fade);
        if (cross_fade != 0) {
            gAnimNextImage.set(rdram, frame + 1 == count ? 0u : image(frame + 1));
            gAnimCrossFadeLevel.set(rdram, qv::read_u8(rdram, record + TextureAnimation::kCrossFadeLevel));
            ctx->set_u32(reg::gp, 1);
        } else if (frame != 0) {
            ctx->set_u32(reg::gp, 1);
        }
        return;
    }
}

// Animation step: every record's tick, frame and cross-fade level.
QV_GUEST_FUNCTION(0x802A5020, func_802A5020) {
    const uint32_t block = ctx->u32(reg::a0);
    const uint32_t end = LevelBlock::section(rdram, block, LevelBlock::kTextureAnimations + 4);
    for (uint32_t record = LevelBlock::section(rdram, block, LevelBlock::kTextureAnimations); record < end;) {
        const uint32_t count = qv::read_u8(rdram, record + TextureAnimation::kCount);
        const uint32_t period = qv::read_u16(rdram, record + TextureAnimation::kPeriod);
        uint32_t tick = qv::read_u16(rdram, record + TextureAnimation::kTick) + 1u;
        if (tick == period) {
            const uint32_t frame = qv::read_u8(rdram, record + TextureAnimation::kFrame) + 1u;
            qv::write_u8(rdram, record + TextureAnimation::kFrame, static_cast<uint8_t>(frame == count ? 0 : frame));
            tick = 0;
        }
        if (qv::read_u8(rdram, record + TextureAnimation::kCrossFade) != 0) {
            const uint32_t level = qv::divu32(tick * 255u, period, 0x802A5020).quotient;
            qv::write_u8(rdram, record + TextureAnimation::kCrossFadeLevel, static_cast<uint8_t>(level));
        }
        qv::write_u16(rdram, record + TextureAnimation::kTick, static_cast<uint16_t>(tick));
        record += TextureAnimation::size(count);
    }
}

// Grid B cell table, t0 = level block: each cell's data address, then the end.
// Each cell's data starts with the offset, from the chain start, of the next.
QV_GUEST_FUNCTION(0x802A4464, func_802A4464) {
    const uint32_t block = ctx->u32(reg::t0);
    const uint32_t n = static_cast<uint32_t>(qv::read_s16(rdram, block + LevelBlock::kGridB + LevelBlock::kGridWidth) *
                                             qv::read_s16(rdram, block + LevelBlock::kGridB + LevelBlock::kGridHeight));
    if (n > kWorldGridBRoom) qv::fatal_event("grid_b_cells_overflow", gTerrainCells.address);
    const uint32_t chain = LevelBlock::section(rdram, block, LevelBlock::kGridBChain);
    uint32_t p = chain;
    for (uint32_t i = 0; i < n; ++i) {
        qv::write_u32(rdram, gTerrainCells.at(i), p + 4);
        p = chain + qv::read_unaligned_u32(rdram, p);
    }
    qv::write_u32(rdram, gTerrainCells.at(n), p + 4);
}

// Camera zone height, a0 = level block: the player's zone sets the camera's
// lowest height, or a height of 3000 raises the camera.
QV_GUEST_FUNCTION(0x802A5510, func_802A5510) {
    const uint32_t block = ctx->u32(reg::a0);
    const int32_t height = world_zone_height(rdram, block, LevelBlock::kCameraZones, gPlayerPos.address);
    if (height == kWorldRaiseHeight) {
        gByte_80364411.set(rdram, 1);
        return;
    }
    gCameraHeightMin.set(rdram, static_cast<int16_t>(height * 32 + gCameraHeightOffset.get(rdram)));
    gByte_80364411.set(rdram, 0);
}

// Level-object zone height, a0 = level block: the zone height at the level's view point, x 32.
QV_GUEST_FUNCTION(0x802A5604, func_802A5604) {
    const uint32_t block = ctx->u32(reg::a0);
    const int32_t height = world_zone_height(rdram, block, LevelBlock::kObjectZones, gLevelViewPoint.address);
    qv::write_s32(rdram, CatcherBlock::kFlightHeight, height * 32);
}

// Camera preset of the start vehicle type; v0 = its look height.
QV_GUEST_FUNCTION(0x802A56C4, func_802A56C4) {
    const uint32_t entry = kWorldCameraPresets + 6u * gStartVehicleType.get(rdram);
    gCameraDistance.set(rdram, qv::read_s16(rdram, entry));
    gCameraHeightOffset.set(rdram, qv::read_s16(rdram, entry + 2));
    ctx->set_s32(reg::v0, qv::read_s16(rdram, entry + 4));
}
