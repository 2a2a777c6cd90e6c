// The level start's building step: for each placement of the block's
// building list, load the building's model, move its geometry to the
// placement, create its BuildingRecord with the collision faces of its parts
// and register target buildings in the level's target table.
//
// Per placement the routines share registers: t1 = the entry, t3 = the model
// number, t4 = the model, t5/t6/t7 = x/y/z (unsigned world units), s0 = the
// target flag (entry +8), t9 = the entry's u16 +12; the record's helpers also
// get the record in t8. Each keeps every register.
#include <initializer_list>
#include <utility>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_faces.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using qv::RegisterSet;
namespace reg = qv::reg;

// A building placement of the block, 14 bytes.
namespace BuildingPlacement {
inline constexpr uint32_t kSize = 14;
inline constexpr uint32_t kX = 0;  // u16 each, world units
inline constexpr uint32_t kY = 2;
inline constexpr uint32_t kZ = 4;
inline constexpr uint32_t kModel = 6;        // u16
inline constexpr uint32_t kTarget = 8;       // byte
inline constexpr uint32_t kTargetCount = 9;  // byte
inline constexpr uint32_t kVertexMode = 10;  // u16
inline constexpr uint32_t kWord = 12;        // u16
}  // namespace BuildingPlacement

// The levels' target tables in the code segment's data: a u32 count, then 24-byte entries.
struct LevelTargetTable {
    int32_t level;
    uint32_t table;
};
constexpr LevelTargetTable kTargetTables[] = {
    {0, 0x802D30D0},  {1, 0x802D3194},  {2, 0x802D32A0},  {3, 0x802D331C},  {4, 0x802D33C8},
    {5, 0x802D3444},  {9, 0x802D3538},  {10, 0x802D3614}, {12, 0x802D36C0}, {13, 0x802D3784},
    {14, 0x802D3890}, {15, 0x802D393C}, {16, 0x802D3A00}, {17, 0x802D3A4C}, {18, 0x802D3BA0},
    {26, 0x802D3BD4}, {29, 0x802D3CE0}, {33, 0x802D3DD4}, {57, 0x802D3EB0}, {58, 0x802D3F74},
};
constexpr uint32_t kTargetEntrySize = 24;

// The world records whose state the step resets before the buildings come.
constexpr uint32_t kFlashRecord = 0x803EFED0;  // one of 0xA30 bytes
constexpr uint32_t kSinkRecords = 0x803F0900;  // four of 0x4B8
constexpr uint32_t kSinkRecordSize = 0x4B8, kSinkRecordCount = 4;
constexpr uint32_t kToppleRecords = 0x803F1BE0;  // two of 0x478
constexpr uint32_t kToppleRecordSize = 0x478, kToppleRecordCount = 2;

constexpr int32_t kModel36Level = 49;
constexpr uint32_t kModel36 = 36;
constexpr uint32_t kModel56 = 56;
constexpr uint32_t kFloorModelFirst = 0xBA, kFloorModelLast = 0xBC;
constexpr uint32_t kFloorItem = 0xF81;
constexpr uint32_t kBoxClassTable = 0x8030631F;
constexpr uint8_t kBuildingFaceId = 0x54;  // building faces carry no face id of their own
constexpr GameState kNextStateTargetTint{0, 0x800};

uint32_t model_section(const uint8_t* rdram, uint32_t model, uint32_t field) {
    return BuildingType::section(rdram, model, field);
}

// s16 additions keep the low 16 bits.
void add_s16(uint8_t* rdram, uint32_t address, uint32_t value) {
    qv::write_u16(rdram, address, static_cast<uint16_t>(qv::read_u16(rdram, address) + value));
}
void add_xyz(uint8_t* rdram, uint32_t point, uint32_t x, uint32_t y, uint32_t z) {
    add_s16(rdram, point + 0, x);
    add_s16(rdram, point + 2, y);
    add_s16(rdram, point + 4, z);
}
// A box word to 16.16 fixed point after the move.
void move_box_word(uint8_t* rdram, uint32_t word, uint32_t delta) {
    qv::write_u32(rdram, word, (qv::read_u32(rdram, word) + delta) << 16);
}

struct Placement {
    uint32_t entry, number, model, x, y, z, target, word;

    static Placement from(const GuestCpuContext* ctx) {
        return {ctx->u32(reg::t1), ctx->u32(reg::t3), ctx->u32(reg::t4), ctx->u32(reg::t5),
                ctx->u32(reg::t6), ctx->u32(reg::t7), ctx->u32(reg::s0), ctx->u32(reg::t9)};
    }
    void load(GuestCpuContext* ctx) const {
        ctx->set_u32(reg::t1, entry);
        ctx->set_u32(reg::t3, number);
        ctx->set_u32(reg::t4, model);
        ctx->set_u32(reg::t5, x);
        ctx->set_u32(reg::t6, y);
        ctx->set_u32(reg::t7, z);
        ctx->set_u32(reg::s0, target);
        ctx->set_u32(reg::t9, word);
    }
};

void call_with(uint8_t* rdram, GuestCpuContext* ctx, const Placement& placement, GuestFunction* function) {
    placement.load(ctx);
    function(rdram, ctx);
}

}  // namespace

// The buildings (t0 = block).
QV_GUEST_FUNCTION(0x802A1D54, func_802A1D54) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    gTargetsTotal.set(rdram, 0);
    func_802A1EC8(rdram, ctx);

    qv::write_u8(rdram, kFlashRecord + 0xA2A, 0);
    qv::write_u8(rdram, kFlashRecord + 0xA2B, 0);
    for (uint32_t i = 0; i < kSinkRecordCount; ++i) {
        qv::write_u16(rdram, kSinkRecords + i * kSinkRecordSize + 0x4B0, 0);
        qv::write_u8(rdram, kSinkRecords + i * kSinkRecordSize + 0x4B2, 0);
    }
    for (uint32_t i = 0; i < kToppleRecordCount; ++i) {
        qv::write_u8(rdram, kToppleRecords + i * kToppleRecordSize + 0x470, 0);
        qv::write_u8(rdram, kToppleRecords + i * kToppleRecordSize + 0x472, 0);
    }
    gWord_803F7654.set(rdram, BuildingRecord::kFirst);
    func_802A2BB0(rdram, ctx);

    const uint32_t end = LevelBlock::section(rdram, block, LevelBlock::kBuildingPlacements + 4);
    for (uint32_t entry = LevelBlock::section(rdram, block, LevelBlock::kBuildingPlacements); entry < end;
         entry += BuildingPlacement::kSize) {
        Placement placement{entry,
                            LevelData::read_u16(rdram, entry + BuildingPlacement::kModel),
                            0,
                            LevelData::read_u16(rdram, entry + BuildingPlacement::kX),
                            LevelData::read_u16(rdram, entry + BuildingPlacement::kY),
                            LevelData::read_u16(rdram, entry + BuildingPlacement::kZ),
                            qv::read_u8(rdram, entry + BuildingPlacement::kTarget),
                            LevelData::read_u16(rdram, entry + BuildingPlacement::kWord)};
        ctx->set_u32(reg::t3, placement.number);
        func_802A2A98(rdram, ctx);
        placement.model = ctx->u32(reg::s0);
        call_with(rdram, ctx, placement, func_802A2164);

        ctx->set_u32(reg::s0, model_section(rdram, placement.model, BuildingType::kDisplayList));
        ctx->set_u32(reg::s1, model_section(rdram, placement.model, BuildingType::kDisplayListEnd));
        func_802A08E4(rdram, ctx);

        qv::write_u16(rdram, placement.model + BuildingType::kMotionKind,
                      LevelData::read_u16(rdram, entry + BuildingPlacement::kVertexMode));
        call_with(rdram, ctx, placement, func_802A26A8);
        call_with(rdram, ctx, placement, func_802A20F4);
        const uint8_t count = qv::read_u8(rdram, entry + BuildingPlacement::kTargetCount);
        qv::write_u8(rdram, placement.model + BuildingType::kTrackerSymbol, count);
        gTargetsTotal.set(rdram, static_cast<uint8_t>(gTargetsTotal.get(rdram) + count));
        call_with(rdram, ctx, placement, func_802A21AC);
    }
}

// The level's target table, by gCurrentLevel; none for the other levels.
QV_GUEST_FUNCTION(0x802A1EC8, func_802A1EC8) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const int32_t level = gCurrentLevel.get(rdram);
    uint32_t table = 0;
    for (const LevelTargetTable& entry : kTargetTables) {
        if (entry.level == level) table = entry.table;
    }
    gTargetTable.set(rdram, table);
    gTargetTableCursor.set(rdram, table == 0 ? 0 : table + 4);
}

// Model 36 on level 49 is of class 2.
QV_GUEST_FUNCTION(0x802A2164, func_802A2164) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    if (gCurrentLevel.get(rdram) == kModel36Level && ctx->u32(reg::t3) == kModel36) {
        qv::write_u8(rdram, ctx->u32(reg::t4) + BuildingType::kClass, 2);
    }
}

// Moves the model's geometry to the placement; s16 additions wrap, box words
// become 16.16 fixed point.
QV_GUEST_FUNCTION(0x802A26A8, func_802A26A8) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const Placement p = Placement::from(ctx);
    const uint32_t model = p.model;

    for (uint32_t height = model_section(rdram, model, BuildingType::kHeightsStart),
                  end = model_section(rdram, model, BuildingType::kHeightsEnd);
         height < end; height += 2) {
        add_s16(rdram, height, p.y);
    }
    const uint32_t rectangle = model_section(rdram, model, BuildingType::kFootprint);
    add_s16(rdram, rectangle + 0, p.x);
    add_s16(rdram, rectangle + 2, p.z);
    add_s16(rdram, rectangle + 4, p.x);
    add_s16(rdram, rectangle + 6, p.z);
    for (uint32_t triangle = model_section(rdram, model, BuildingType::kSurfacesStart),
                  end = model_section(rdram, model, BuildingType::kSurfacesEnd);
         triangle < end; triangle += SurfaceTriangle::kSize) {
        for (uint32_t v = 0; v < 3; ++v) add_xyz(rdram, SurfaceTriangle::vertex(triangle, v), p.x, p.y, p.z);
    }
    const uint32_t corners = model_section(rdram, model, BuildingType::kCorners);
    for (uint32_t c = 0; c < 4; ++c) add_xyz(rdram, corners + 6 * c, p.x, p.y, p.z);
    if (qv::read_u16(rdram, model + BuildingType::kMotionKind) == 0) {
        for (uint32_t vertex = model + BuildingType::kVertices; vertex < corners; vertex += BuildingType::kVertexSize) {
            add_xyz(rdram, vertex, p.x, p.y, p.z);
        }
    }
    for (uint32_t item = model_section(rdram, model, BuildingType::kPartFacesStart),
                  end = model_section(rdram, model, BuildingType::kPartFacesEnd);
         item < end; item += StructureSource::kPartSize) {
        for (uint32_t i = 0; i < 9; ++i) {
            const uint32_t half = item + StructureSource::kPoints + 2 * i;
            const uint32_t delta = i % 3 == 0 ? p.x : i % 3 == 1 ? p.y : p.z;
            LevelData::write_u16(rdram, half, static_cast<uint16_t>(LevelData::read_u16(rdram, half) + delta));
        }
    }
    for (const auto& [first, last] : {std::pair{BuildingType::kEffectsStart, BuildingType::kEffectsEnd},
                                      std::pair{BuildingType::kSecondBoxesStart, BuildingType::kSecondBoxesEnd}}) {
        for (uint32_t box = model_section(rdram, model, first), end = model_section(rdram, model, last); box < end;
             box += EffectTemplate::kSize) {
            move_box_word(rdram, box + EffectTemplate::kX, p.x);
            move_box_word(rdram, box + EffectTemplate::kY, p.y);
            move_box_word(rdram, box + EffectTemplate::kZ, p.z);
            move_box_word(rdram, box + EffectTemplate::kSizeB, p.y);
        }
    }
    for (uint32_t point = model_section(rdram, model, BuildingType::kPartPivots),
                  end = model_section(rdram, model, BuildingType::kEffectsStart);
         point < end; point += BuildingType::kPivotSize) {
        add_xyz(rdram, point, p.x, p.y, p.z);
    }
}

// A target building placed for the next state 0x800 is tinted red: every
// display vertex's colour becomes (0xFF, 0, 0) with its alpha kept.
QV_GUEST_FUNCTION(0x802A20F4, func_802A20F4) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t model = ctx->u32(reg::t4);
    if (ctx->u32(reg::s0) == 0 || !(gGameStatePending.get(rdram) == kNextStateTargetTint)) return;
    const uint32_t end = model_section(rdram, model, BuildingType::kCorners);
    for (uint32_t vertex = model + BuildingType::kVertices; vertex < end; vertex += BuildingType::kVertexSize) {
        qv::write_u8(rdram, vertex + BuildingType::kVertexColour + 0, 0xFF);
        qv::write_u8(rdram, vertex + BuildingType::kVertexColour + 1, 0);
        qv::write_u8(rdram, vertex + BuildingType::kVertexColour + 2, 0);
    }
}

// Creates the placement's BuildingRecord and the faces of its parts.
QV_GUEST_FUNCTION(0x802A21AC, func_802A21AC) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const Placement p = Placement::from(ctx);
    func_802A2608(rdram, ctx);
    if (p.number == kModel56) {
        qv::write_u16(rdram, gModel56Position.at(0), static_cast<uint16_t>(p.x));
        qv::write_u16(rdram, gModel56Position.at(1), static_cast<uint16_t>(p.y));
        qv::write_u16(rdram, gModel56Position.at(2), static_cast<uint16_t>(p.z));
    }

    const uint32_t record = gWord_803F7654.get(rdram);
    if (record >= BuildingRecord::at(BuildingRecord::kRoom)) qv::fatal_event("building_records_overflow", record);
    const uint32_t parts = qv::read_u16(rdram, p.model + BuildingType::kPartCount);
    if (parts > BuildingRecord::kMaxParts) qv::fatal_event("building_parts_overflow", p.model);
    gWord_803F7654.set(rdram, record + BuildingRecord::kSize);

    ctx->set_u32(reg::t8, record);
    func_802A2458(rdram, ctx);
    qv::write_u32(rdram, record + BuildingRecord::kType, p.model);
    qv::write_s32(rdram, record + BuildingRecord::kRadius,
                  static_cast<int32_t>(32 * qv::read_u16(rdram, p.model + BuildingType::kRadius)));
    const uint32_t position[3] = {32 * p.x, 32 * p.y, 32 * p.z};
    for (uint32_t i = 0; i < 3; ++i) {
        qv::write_u32(rdram, record + BuildingRecord::kX + 4 * i, position[i]);
        qv::write_u32(rdram, record + BuildingRecord::kBaseX + 4 * i, position[i]);
    }
    qv::write_u32(rdram, record + BuildingRecord::kKind, p.number);
    qv::write_u32(rdram, record + BuildingRecord::kMotionParameter, p.word);
    for (uint32_t i = 0; i < 3; ++i) qv::write_u32(rdram, record + BuildingRecord::kMotionState + 4 * i, 0);
    qv::fill_guest(rdram, record + BuildingRecord::kDamage, 0, parts);
    qv::fill_guest(rdram, record + BuildingRecord::kFalling, 0, 2 * parts);
    qv::fill_guest(rdram, record + BuildingRecord::kFallFrames, 0, 2 * parts);
    qv::write_u8(rdram, record + BuildingRecord::kPartCount, static_cast<uint8_t>(parts));
    qv::write_u8(rdram, record + BuildingRecord::kDestroyed, 0);
    qv::write_u8(rdram, record + BuildingRecord::kTarget, static_cast<uint8_t>(p.target));

    const uint32_t cursor = gTargetTableCursor.get(rdram);
    if (cursor != 0 && p.target != 0) {
        qv::write_u32(rdram, cursor, record);
        gTargetTableCursor.set(rdram, cursor + kTargetEntrySize);
    }

    // The grid A cell of the placement; a cell size of 0 traps.
    const uint32_t grid = GridInfo::at(0);
    const uint32_t row = qv::divu32(p.z, qv::read_u32(rdram, grid + GridInfo::kCellZ) >> 5, 0x802A21AC).quotient;
    const uint32_t column = qv::divu32(p.x, qv::read_u32(rdram, grid + GridInfo::kCellX) >> 5, 0x802A21AC).quotient;
    const uint32_t cell = row * qv::read_u16(rdram, grid + GridInfo::kWidth) + column;
    qv::write_u8(rdram, record + BuildingRecord::kCell, static_cast<uint8_t>(cell));

    if (p.number >= kFloorModelFirst && p.number <= kFloorModelLast) func_802A24BC(rdram, ctx);
    func_802A23E0(rdram, ctx);

    // The part faces, built at the heap top; a face whose revealing part is 0 starts active.
    uint32_t faces = gHeapTop.get(rdram);
    qv::write_u32(rdram, record + BuildingRecord::kFacesStart, faces);
    for (uint32_t item = model_section(rdram, p.model, BuildingType::kPartFacesStart),
                  end = model_section(rdram, p.model, BuildingType::kPartFacesEnd);
         item < end; item += StructureSource::kPartSize) {
        const uint8_t exposed_by = qv::read_u8(rdram, item + StructureSource::kByte17);
        qv::write_u8(rdram, faces + StructureRecord::kActive, exposed_by == 0 ? 1 : 0);
        faces = build_structure_face(rdram, ctx, item, faces,
                                     {.t9 = p.word,
                                      .v0 = kBuildingFaceId,
                                      .t2 = qv::read_u8(rdram, item + StructureSource::kByte15),
                                      .gp = qv::read_u8(rdram, item + StructureSource::kByte18),
                                      .t7 = qv::read_u8(rdram, item + StructureSource::kByte14),
                                      .t6 = exposed_by,
                                      .s1 = qv::read_u8(rdram, item + StructureSource::kByte16)});
    }
    qv::write_u32(rdram, record + BuildingRecord::kFacesEnd, faces);
    gHeapTop.set(rdram, faces);
}

// The record's centre (t8 = record): the middle of the first corners.
QV_GUEST_FUNCTION(0x802A2458, func_802A2458) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t record = ctx->u32(reg::t8);
    const uint32_t corners = model_section(rdram, ctx->u32(reg::t4), BuildingType::kCorners);
    const int32_t x = (qv::read_s16(rdram, corners + 0) + qv::read_s16(rdram, corners + 6)) >> 1;
    const int32_t z = (qv::read_s16(rdram, corners + 4) + qv::read_s16(rdram, corners + 12 + 4)) >> 1;
    qv::write_s32(rdram, record + BuildingRecord::kCentreX, 32 * x);
    qv::write_s32(rdram, record + BuildingRecord::kCentreZ, 32 * z);
}

// The floor under a building of models 0xBA to 0xBC (t8 = record).
QV_GUEST_FUNCTION(0x802A24BC, func_802A24BC) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t record = ctx->u32(reg::t8);
    ctx->set_u32(reg::t6, kFloorItem);
    func_802A0CFC(rdram, ctx);
    gWord_80365330.set(rdram, ctx->u32(reg::s0));
    qv::call_guest(rdram, ctx, func_802CE6F8, qv::read_u32(rdram, record + BuildingRecord::kX),
                   qv::read_u32(rdram, record + BuildingRecord::kZ), qv::read_u32(rdram, record + BuildingRecord::kY));
    qv::write_u32(rdram, record + BuildingRecord::kFloorHeight, qv::result_u32(ctx));
}

// The box classes of the model through the class table of the code segment's data.
QV_GUEST_FUNCTION(0x802A23E0, func_802A23E0) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t model = ctx->u32(reg::t4);
    for (const auto& [first, last] : {std::pair{BuildingType::kEffectsStart, BuildingType::kEffectsEnd},
                                      std::pair{BuildingType::kSecondBoxesStart, BuildingType::kSecondBoxesEnd}}) {
        for (uint32_t box = model_section(rdram, model, first), end = model_section(rdram, model, last); box < end;
             box += EffectTemplate::kSize) {
            const uint8_t cls = qv::read_u8(rdram, box + EffectTemplate::kCue);
            qv::write_u8(rdram, box + EffectTemplate::kCue, qv::read_u8(rdram, kBoxClassTable + cls));
        }
    }
}
