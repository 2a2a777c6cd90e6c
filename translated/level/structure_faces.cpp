// The level start's face sections: the face builder that turns a source
// triangle into a StructureRecord with its plane, and the steps that build the
// cell face lists, the face groups, the shaped records with their shared faces,
// the trigger volumes, the matrix banks with their point records and the
// marker quads.
//
// The steps take the level block in t0 and keep every register. The level
// data's counts are checked against the fixed tables before anything is
// written: data beyond a table's room ends the program with a fatal event
// naming the table, and a walk that passes its section's end instead of
// meeting it ends it too. Caller bytes a list gives no role are written 0.
#include "translated/level/structure_faces.h"

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/structure_plane.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

using qv::RegisterSet;
namespace reg = qv::reg;

// What the face builder changes besides its result t4.
constexpr RegisterSet kFaceBuilderChanges =
    RegisterSet::gprs({reg::t4, reg::a0, reg::a1, reg::a2, reg::a3, reg::at, reg::s1, reg::s2, reg::s3, reg::s4,
                       reg::s5, reg::s6, reg::s7, reg::t8}) |
    RegisterSet::fprs({0, 2});

// Grid C cells: list B has room for 100 cells and their end.
constexpr int32_t kMaxCells = 100;
static_assert(gCellStructuresA.address + 4 * (kMaxCells + 2) == gCellStructuresB.address);
static_assert(gCellStructuresB.address + 4 * (kMaxCells + 1) == gTriggerVolumesEnd.address);

uint32_t section(const uint8_t* rdram, uint32_t block, uint32_t field) {
    return LevelBlock::section(rdram, block, field);
}

// A walk over a section must meet its end: a record of `size` bytes from
// `cursor` that would reach past `end` ends the program.
void require_within(uint32_t cursor, uint32_t size, uint32_t end, const char* symbol) {
    if (cursor > end || size > end - cursor) qv::fatal_event(symbol, cursor);
}
void require_room(uint32_t count, uint32_t room, const char* symbol, uint32_t address) {
    if (count > room) qv::fatal_event(symbol, address);
}

// Cell face list A or B: one run of 22-byte faces per grid C cell, each run
// ended by the section offset of its end.
void build_cell_faces(uint8_t* rdram, GuestCpuContext* ctx, uint32_t field, qv::GuestVar<uint32_t> table,
                      const char* table_symbol) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    const uint32_t grid = block + LevelBlock::kGridC;
    const int32_t cells =
        qv::read_s16(rdram, grid + LevelBlock::kGridWidth) * qv::read_s16(rdram, grid + LevelBlock::kGridHeight);
    // The guest loop counts the cells down and runs at least once; no cell, or
    // more cells than list B holds, would run it past the tables.
    if (cells < 1 || cells > kMaxCells) qv::fatal_event(table_symbol, table.address);

    const uint32_t start = section(rdram, block, field);
    const uint32_t section_end = section(rdram, block, field + 4);
    uint32_t cursor = start;
    uint32_t faces = gHeapTop.get(rdram);
    for (int32_t cell = 0; cell < cells; ++cell) {
        qv::write_u32(rdram, table.at(static_cast<uint32_t>(cell)), faces);
        require_within(cursor, 4, section_end, "cell_faces_overrun");
        const uint32_t end = start + qv::read_unaligned_u32(rdram, cursor);
        cursor += 4;
        while (cursor != end) {
            require_within(cursor, StructureSource::kCellSize, end, "cell_faces_overrun");
            const uint32_t face = faces;
            faces = build_structure_face(rdram, ctx, cursor, face,
                                         {.t7 = qv::read_u8(rdram, cursor + StructureSource::kByte14)});
            qv::write_u8(rdram, face + StructureRecord::kContactTrigger,
                         qv::read_u8(rdram, cursor + StructureSource::kByte15));
            cursor += StructureSource::kCellSize;
        }
    }
    qv::write_u32(rdram, table.at(static_cast<uint32_t>(cells)), faces);
    gHeapTop.set(rdram, faces);
}

// One shaped record's shape data from `source`; returns the source after it.
uint32_t copy_shape(uint8_t* rdram, uint32_t source, uint32_t record, uint8_t kind, uint32_t count) {
    if (kind != 0) {
        require_room(count, ShapedRecord::kValueRoom, "shaped_record_shape_overflow", record);
        for (uint32_t i = 0; i < count; ++i, source += 2) {
            qv::write_u16(rdram, record + ShapedRecord::kShape + 2 * i, LevelData::read_u16(rdram, source));
        }
        return source;
    }
    require_room(count, ShapedRecord::kBoxRoom, "shaped_record_shape_overflow", record);
    uint32_t destination = record + ShapedRecord::kShape;
    for (uint32_t value = 0; value < 6 * count; ++value, source += 2, destination += 4) {
        qv::write_s32(rdram, destination, 32 * LevelData::read_s16(rdram, source));
    }
    qv::write_u32(rdram, destination, qv::read_unaligned_u32(rdram, source));
    return source + 4;
}

// The point records of the groups from `source`, up to the group of id -1.
uint32_t build_point_records(uint8_t* rdram, uint32_t source, uint32_t section_end, uint32_t records) {
    for (;;) {
        require_within(source, PointGroup::kHeaderSize, section_end, "point_groups_overrun");
        const int16_t id = qv::read_s16(rdram, source + PointGroup::kId);
        const uint32_t items = qv::read_u32(rdram, source + PointGroup::kItemCount);
        source += PointGroup::kHeaderSize;
        if (items > (section_end - source) / PointGroup::kItemSize) qv::fatal_event("point_groups_overrun", source);
        for (uint32_t item = 0; item < items; ++item, source += PointGroup::kItemSize) {
            for (uint32_t i = 0; i < 9; ++i) {
                qv::write_s32(rdram, records + PointRecord::kVertices + 4 * i,
                              32 * qv::read_s16(rdram, source + 2 * i));
            }
            qv::write_u8(rdram, records + PointRecord::kClass, qv::read_u8(rdram, source + PointGroup::kItemByte));
            records += PointRecord::kSize;
        }
        if (id == PointGroup::kLastId) return records;
    }
}

}  // namespace

uint32_t build_structure_face(uint8_t* rdram, GuestCpuContext* ctx, uint32_t source, uint32_t destination,
                              const FaceCallerBytes& bytes) {
    ctx->set_u32(reg::t5, source);
    ctx->set_u32(reg::t4, destination);
    ctx->set_u32(reg::t9, bytes.t9);
    ctx->set_u32(reg::v0, bytes.v0);
    ctx->set_u32(reg::t2, bytes.t2);
    ctx->set_u32(reg::gp, bytes.gp);
    ctx->set_u32(reg::t7, bytes.t7);
    ctx->set_u32(reg::t6, bytes.t6);
    ctx->set_u32(reg::s1, bytes.s1);
    func_802A41B0(rdram, ctx);
    return ctx->u32(reg::t4);
}

// Build a face: t5 = source face, t4 = destination; returns t4 + 96.
QV_GUEST_FUNCTION(0x802A41B0, func_802A41B0) {
    qv::KeepRegisters keep(ctx, kFaceBuilderChanges);
    const uint32_t source = ctx->u32(reg::t5);
    const uint32_t face = ctx->u32(reg::t4);

    qv::write_u8(rdram, face + StructureRecord::kGroup, static_cast<uint8_t>(ctx->u32(reg::t9)));
    qv::write_u8(rdram, face + StructureRecord::kFaceId, static_cast<uint8_t>(ctx->u32(reg::v0)));
    qv::write_u16(rdram, face + StructureRecord::kPart, static_cast<uint16_t>(ctx->u32(reg::t2)));
    qv::write_u8(rdram, face + StructureRecord::kTwoSided, static_cast<uint8_t>(ctx->u32(reg::gp)));
    qv::write_u8(rdram, face + StructureRecord::kDeflectSide, static_cast<uint8_t>(ctx->u32(reg::t7)));
    qv::write_u8(rdram, face + StructureRecord::kExposedBy, static_cast<uint8_t>(ctx->u32(reg::t6)));
    qv::write_u8(rdram, face + StructureRecord::kDeflects, static_cast<uint8_t>(ctx->u32(reg::s1)));
    qv::write_u8(rdram, face + StructureRecord::kGateSide, 0);
    qv::write_u8(rdram, face + StructureRecord::kContactTrigger, 0);

    qv::vehicles::PlanePoint p[3];
    for (uint32_t v = 0; v < 3; ++v) {
        int32_t c[3];
        for (uint32_t i = 0; i < 3; ++i) {
            c[i] = 8 * LevelData::read_s16(rdram, source + StructureSource::kPoints + 6 * v + 2 * i);
            qv::write_s32(rdram, face + StructureRecord::kVertices + 12 * v + 4 * i, c[i]);
        }
        p[v] = {c[0], c[1], c[2]};
    }
    const qv::vehicles::StructurePlane plane = qv::vehicles::structure_plane(p);
    qv::vehicles::write_structure_plane(rdram, face, plane);
    ctx->set_f32(0, plane.length);
    ctx->set_f32(2, plane.squared_length);

    qv::write_u16(rdram, face + StructureRecord::kFacingAngle,
                  LevelData::read_u16(rdram, source + StructureSource::kWord));
    ctx->set_u32(reg::t4, face + StructureRecord::kSize);
}

// Cell face list A (t0 = block).
QV_GUEST_FUNCTION(0x802A3D54, func_802A3D54) {
    build_cell_faces(rdram, ctx, LevelBlock::kCellFacesA, gCellStructuresA, "cell_structures_a_overflow");
}

// Cell face list B (t0 = block).
QV_GUEST_FUNCTION(0x802A3DF8, func_802A3DF8) {
    build_cell_faces(rdram, ctx, LevelBlock::kCellFacesB, gCellStructuresB, "cell_structures_b_overflow");
}

// Face groups (t0 = block): one StructureGroup per source group, its faces in the heap.
QV_GUEST_FUNCTION(0x802A3E9C, func_802A3E9C) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    uint32_t source = section(rdram, block, LevelBlock::kFaceGroups);
    const uint32_t end = section(rdram, block, LevelBlock::kFaceGroups + 4);
    uint32_t faces = gHeapTop.get(rdram);
    gGroupStructures.set(rdram, faces);
    uint32_t group = StructureGroup::kFirst;
    while (source != end) {
        require_within(source, 2, end, "face_groups_overrun");
        if (group == StructureGroup::at(StructureGroup::kRoom)) qv::fatal_event("structure_groups_overflow", group);
        const uint8_t key = qv::read_u8(rdram, source);
        const uint8_t label_length = qv::read_u8(rdram, source + 1);
        require_room(label_length, StructureGroup::kLabelRoom, "structure_group_label_overflow", group);
        require_within(source, 3u + label_length, end, "face_groups_overrun");
        const uint8_t count = qv::read_u8(rdram, source + 2 + label_length);
        require_room(count, StructureGroup::kFaceRoom, "structure_group_faces_overflow", group);
        require_within(source, 3u + label_length + count * StructureSource::kSize, end, "face_groups_overrun");

        qv::write_u8(rdram, group + StructureGroup::kKey, key);
        qv::write_u8(rdram, group + StructureGroup::kLabelLength, label_length);
        qv::copy_guest_bytes(rdram, group + StructureGroup::kLabel, source + 2, label_length);
        qv::write_u8(rdram, group + StructureGroup::kFaceCount, count);
        source += 3u + label_length;
        for (uint32_t i = 0; i < count; ++i, source += StructureSource::kSize) {
            qv::write_u32(rdram, group + StructureGroup::kFaces + 4 * i, faces);
            faces = build_structure_face(rdram, ctx, source, faces, {.gp = 1});
        }
        group += StructureGroup::kSize;
    }
    gStructureGroupsEnd.set(rdram, group);
    gGroupStructuresEnd.set(rdram, faces);
    gHeapTop.set(rdram, faces);
}

// Shaped records and their shared faces (t0 = block); a face id several
// records name is built once, by the first.
QV_GUEST_FUNCTION(0x802A3F80, func_802A3F80) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    uint32_t source = section(rdram, block, LevelBlock::kShapedRecords);
    const uint32_t end = section(rdram, block, LevelBlock::kShapedRecords + 4);
    uint32_t shared_end = SharedStructures::kFirst;
    uint32_t record = ShapedRecord::kFirst;
    while (source < end) {
        if (record == ShapedRecord::at(ShapedRecord::kRoom)) qv::fatal_event("shaped_records_overflow", record);
        const uint8_t kind = qv::read_u8(rdram, source + 1);
        const uint8_t count = qv::read_u8(rdram, source + 2);
        qv::write_u8(rdram, record + ShapedRecord::kGroup, qv::read_u8(rdram, source));
        qv::write_u8(rdram, record + ShapedRecord::kKind, kind);
        qv::write_u8(rdram, record + ShapedRecord::kShapeCount, count);
        source = copy_shape(rdram, source + 3, record, kind, count);

        const uint8_t faces = qv::read_u8(rdram, source++);
        require_room(faces, ShapedRecord::kFaceRoom, "shaped_record_faces_overflow", record);
        qv::write_u8(rdram, record + ShapedRecord::kFaceCount, faces);
        for (uint32_t i = 0; i < faces; ++i, source += StructureSource::kSharedSize) {
            const uint8_t id = qv::read_u8(rdram, source + StructureSource::kByte14);
            qv::write_u8(rdram, record + ShapedRecord::kFaceIds + i, id);
            ctx->set_u32(reg::v0, id);
            ctx->set_u32(reg::fp, shared_end);
            func_802A4168(rdram, ctx);
            if (ctx->u32(reg::t5) != 0) continue;
            if (shared_end == SharedStructures::kEnd) qv::fatal_event("shared_structures_overflow", shared_end);
            shared_end = build_structure_face(rdram, ctx, source, shared_end, {.v0 = id, .gp = 1});
        }

        const uint8_t data = qv::read_u8(rdram, source++);
        require_room(data, ShapedRecord::kDataRoom, "shaped_record_data_overflow", record);
        qv::write_u8(rdram, record + ShapedRecord::kDataCount, data);
        qv::copy_guest_bytes(rdram, record + ShapedRecord::kData, source, data);
        source += data;
        record += ShapedRecord::kSize;
    }
    gShapedRecordsEnd.set(rdram, record);
    gSharedStructuresEnd.set(rdram, shared_end);
}

// v0 = face id, fp = end of the shared faces: t5 = 1 when a shared face has that id.
QV_GUEST_FUNCTION(0x802A4168, func_802A4168) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::t5}));
    const uint8_t id = static_cast<uint8_t>(ctx->u32(reg::v0));
    const uint32_t end = ctx->u32(reg::fp);
    uint32_t found = 0;
    for (uint32_t face = SharedStructures::kFirst; face < end; face += StructureRecord::kSize) {
        if (qv::read_u8(rdram, face + StructureRecord::kFaceId) == id) found = 1;
    }
    ctx->set_u32(reg::t5, found);
}

// Trigger volumes (t0 = block); the section's first byte is the level's default value.
QV_GUEST_FUNCTION(0x802A2C54, func_802A2C54) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    uint32_t source = section(rdram, block, LevelBlock::kTriggerVolumes);
    const uint32_t end = section(rdram, block, LevelBlock::kTriggerVolumes + 4);
    require_within(source, 1, end, "trigger_volumes_overrun");
    gByte_80364A6E.set(rdram, qv::read_u8(rdram, source++));
    uint32_t volume = TriggerVolume::kFirst;
    while (source != end) {
        require_within(source, TriggerVolume::source_size(0), end, "trigger_volumes_overrun");
        const uint8_t types = qv::read_u8(rdram, source + TriggerVolume::kSourceTypeCount);
        require_within(source, TriggerVolume::source_size(types), end, "trigger_volumes_overrun");
        if (volume == TriggerVolume::at(TriggerVolume::kRoom)) qv::fatal_event("trigger_volumes_overflow", volume);
        require_room(types, TriggerVolume::kTypeRoom, "trigger_volume_types_overflow", volume);

        for (uint32_t i = 0; i < 4; ++i) {
            qv::write_s32(rdram, volume + TriggerVolume::kX + 4 * i, 32 * LevelData::read_u16(rdram, source + 2 * i));
        }
        qv::write_u8(rdram, volume + TriggerVolume::kMode, qv::read_u8(rdram, source + TriggerVolume::kSourceMode));
        const uint32_t after = source + TriggerVolume::kSourceTypes + types;
        qv::write_u8(rdram, volume + TriggerVolume::kByte11, qv::read_u8(rdram, after));
        qv::write_u8(rdram, volume + TriggerVolume::kEnabled, 1);
        qv::write_u8(rdram, volume + TriggerVolume::kTypeCount, types);
        qv::write_u8(rdram, volume + TriggerVolume::kValue, qv::read_u8(rdram, after + 1));
        qv::copy_guest_bytes(rdram, volume + TriggerVolume::kTypes, source + TriggerVolume::kSourceTypes, types);
        source += TriggerVolume::source_size(types);
        volume += TriggerVolume::kSize;
    }
    gTriggerVolumesEnd.set(rdram, volume);
}

// Matrix banks and point records (t0 = block): two banks of S identity
// matrices at the heap top, then, only when S is not 0, the point records.
QV_GUEST_FUNCTION(0x802A1A9C, func_802A1A9C) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    const uint32_t source = section(rdram, block, LevelBlock::kMatrixBanks);
    const uint32_t bank_size = qv::read_unaligned_u32(rdram, source);
    const uint32_t banks = gHeapTop.get(rdram);
    qv::write_u32(rdram, gSegment10Bases.at(0), banks);
    qv::write_u32(rdram, gSegment10Bases.at(1), banks + bank_size);
    const uint32_t banks_end = banks + 2 * bank_size;
    FixedMatrix::fill_identity(rdram, banks, banks_end);
    gPlacedTriangles.set(rdram, banks_end);
    uint32_t records = banks_end;
    if (bank_size != 0) {
        records = build_point_records(rdram, source + 4, section(rdram, block, LevelBlock::kMatrixBanks + 4), records);
    }
    gPlacedTrianglesEnd.set(rdram, records);
    gHeapTop.set(rdram, records);
}

// Marker quads (t0 = block): the four corners of every marker of the static
// table, whatever its level.
QV_GUEST_FUNCTION(0x802A1934, func_802A1934) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    for (uint32_t marker = MarkerQuad::kFirst; qv::read_u8(rdram, marker + MarkerQuad::kLevel) != MarkerQuad::kTableEnd;
         marker += MarkerQuad::kSize) {
        const int32_t x = qv::read_s32(rdram, marker + MarkerQuad::kX) >> 5;
        const int32_t y = qv::read_s32(rdram, marker + MarkerQuad::kY) >> 5;
        const int32_t z = qv::read_s32(rdram, marker + MarkerQuad::kZ) >> 5;
        const int32_t r = qv::read_u8(rdram, marker + MarkerQuad::kHalfSize);
        const int32_t corners[4][2] = {{x - r, z - r}, {x + r, z - r}, {x - r, z + r}, {x + r, z + r}};
        for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t corner = marker + MarkerQuad::kCorners + 6 * c;
            qv::write_s16(rdram, corner + 0, static_cast<int16_t>(corners[c][0]));
            qv::write_s16(rdram, corner + 2, static_cast<int16_t>(y));
            qv::write_s16(rdram, corner + 4, static_cast<int16_t>(corners[c][1]));
        }
    }
}
