#include "tests/support/building_type_builder.h"

#include "core/guest/guest_memory.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::test {

namespace {

uint32_t write_rows(uint8_t* rdram, uint32_t at, const GfxRows& rows) {
    for (const GfxRow& row : rows) {
        write_u32(rdram, at, row.w0);
        write_u32(rdram, at + 4, row.w1);
        at += 8;
    }
    return at;
}

uint32_t write_template_bytes(uint8_t* rdram, uint32_t at, const std::vector<std::vector<uint8_t>>& templates) {
    for (const auto& bytes : templates) {
        for (uint32_t k = 0; k < EffectTemplate::kSize; ++k) write_u8(rdram, at + k, k < bytes.size() ? bytes[k] : 0);
        at += EffectTemplate::kSize;
    }
    return at;
}

}  // namespace

BuildingTypeLayout write_building_type(uint8_t* rdram, uint32_t type, const BuildingTypeSpec& spec) {
    BuildingTypeLayout layout;
    layout.type = type;
    auto offset = [&](uint32_t field, uint32_t address) { write_u32(rdram, type + field, address - type); };
    write_u8(rdram, type + BuildingType::kClass, spec.building_class);
    write_u8(rdram, type + BuildingType::kDebrisScale, spec.debris_scale);
    write_u8(rdram, type + BuildingType::kTrackerSymbol, spec.tracker_symbol);
    write_s32(rdram, type + BuildingType::kMoneyValue, spec.money);
    write_u8(rdram, type + BuildingType::kProtectedPart, spec.protected_part);
    write_u16(rdram, type + BuildingType::kMotionKind, spec.motion_kind);
    if (spec.part_count != 0) write_u16(rdram, type + BuildingType::kPartCount, spec.part_count);
    if (spec.radius != 0) write_u16(rdram, type + BuildingType::kRadius, spec.radius);
    uint32_t at = type + BuildingType::kVertices;
    for (const GuestVertex& vertex : spec.vertices) {
        write_guest_vertex(rdram, at, vertex);
        at += BuildingType::kVertexSize;
    }

    layout.corners = at;
    for (const Pivot& c : spec.corners) {
        write_s16(rdram, at, c.x);
        write_s16(rdram, at + 2, c.y);
        write_s16(rdram, at + 4, c.z);
        at += 6;
    }
    offset(BuildingType::kCorners, layout.corners);
    layout.footprint = at;
    for (int16_t f : spec.footprint) {
        write_s16(rdram, at, f);
        at += 2;
    }
    offset(BuildingType::kFootprint, layout.footprint);

    at = (at + 7) & ~7u;
    layout.commands = at;
    at = write_rows(rdram, at, spec.commands);
    layout.commands_end = at;
    offset(BuildingType::kCommandsStart, layout.commands);
    offset(BuildingType::kDisplayListEnd, layout.commands_end);
    offset(BuildingType::kCommandsEnd, layout.commands_end);

    layout.surfaces = at;
    offset(BuildingType::kSurfacesStart, at);
    for (const auto& s : spec.surfaces) {
        for (uint32_t k = 0; k < 9; ++k) write_s16(rdram, at + 2 * k, s[k]);
        write_u8(rdram, at + SurfaceTriangle::kPart, s.size() > 9 ? static_cast<uint8_t>(s[9]) : 0);
        write_u8(rdram, at + SurfaceTriangle::kGone, s.size() > 10 ? static_cast<uint8_t>(s[10]) : 0);
        at += SurfaceTriangle::kSize;
    }
    offset(BuildingType::kSurfacesEnd, at);

    layout.anims = at;
    for (const TextureAnimSpec& a : spec.anims) {
        layout.anim_entries.push_back(at);
        write_u32(rdram, at, a.image);
        write_u8(rdram, at + 4, a.frame_count);
        write_u8(rdram, at + 5, a.frame);
        write_u8(rdram, at + 6, a.mode);
        write_u8(rdram, at + 7, a.cross_fade);
        write_u32(rdram, at + 8, a.fraction);
        write_u16(rdram, at + 12, a.period_or_start);
        write_u16(rdram, at + 14, a.timer_or_end);
        for (uint32_t k = 0; k + 1 < a.frame_count; ++k) {
            write_u32(rdram, at + 16 + 4 * k, k < a.frame_images.size() ? a.frame_images[k] : 0);
        }
        at += 12 + 4u * a.frame_count;
    }
    layout.anims_end = at;
    offset(BuildingType::kTextureAnimsStart, layout.anims);

    layout.pivots = at;
    offset(BuildingType::kPartPivots, at);
    for (const Pivot& p : spec.pivots) {
        write_s16(rdram, at, p.x);
        write_s16(rdram, at + 2, p.y);
        write_s16(rdram, at + 4, p.z);
        at += BuildingType::kPivotSize;
    }
    offset(BuildingType::kPivotsEnd, at);

    layout.effects = at;
    at = write_template_bytes(rdram, at, spec.effect_templates);
    offset(BuildingType::kEffectsEnd, at);
    layout.debris = at;
    at = write_template_bytes(rdram, at, spec.debris_templates);
    offset(BuildingType::kDebrisEnd, at);

    // The entries lie back to back; the fall depths follow them (the same
    // offset word ends the one and starts the other), then the ranges.
    layout.parts = at;
    std::vector<uint32_t> range_words;
    for (const PartEntrySpec& p : spec.parts) {
        layout.part_entries.push_back(at);
        write_u32(rdram, at, static_cast<uint32_t>(p.conditions.size()));
        uint32_t c = at + 4;
        for (const PartCondition& condition : p.conditions) {
            write_u16(rdram, c, condition.part);
            write_u8(rdram, c + 2, condition.sense);
            write_u8(rdram, c + 3, condition.level);
            c += 4;
        }
        range_words.push_back(c);
        at = c + 16;
    }
    offset(BuildingType::kPartEntriesEnd, at);
    layout.depths = at;
    for (uint16_t d : spec.fall_depths) {
        write_u16(rdram, at, d);
        at += 2;
    }
    at = (at + 7) & ~7u;
    for (size_t k = 0; k < spec.parts.size(); ++k) {
        const uint32_t a = at;
        at = write_rows(rdram, at, spec.parts[k].list_a);
        const uint32_t a_end = at;
        at = write_rows(rdram, at, spec.parts[k].list_b);
        write_u32(rdram, range_words[k], a - type);
        write_u32(rdram, range_words[k] + 4, a_end - type);
        write_u32(rdram, range_words[k] + 8, a_end - type);
        write_u32(rdram, range_words[k] + 12, at - type);
    }
    at = (at + 3) & ~3u;
    layout.heights = at;
    offset(BuildingType::kHeightsStart, at);
    for (int16_t h : spec.heights) {
        write_s16(rdram, at, h);
        at += 2;
    }
    offset(BuildingType::kHeightsEnd, at);
    layout.supports = at;
    for (const SupportSpec& support : spec.supports) {
        write_u8(rdram, at + PartSupport::kPart, support.part);
        write_u8(rdram, at + PartSupport::kThreshold, support.threshold);
        write_u8(rdram, at + PartSupport::kCount, static_cast<uint8_t>(support.supporters.size()));
        for (uint32_t k = 0; k < support.supporters.size(); ++k) {
            write_u8(rdram, PartSupport::supporter(at, k), support.supporters[k].first);
            write_u8(rdram, PartSupport::weight(at, k), support.supporters[k].second);
        }
        at = PartSupport::next(rdram, at);
    }
    offset(BuildingType::kSupportsEnd, at);
    layout.part_faces = at;
    for (const PartFaceSpec& face : spec.part_faces) {
        for (int16_t point : face.points) {
            write_u8(rdram, at++, static_cast<uint8_t>(static_cast<uint16_t>(point) >> 8));
            write_u8(rdram, at++, static_cast<uint8_t>(point));
        }
        write_u8(rdram, at++, static_cast<uint8_t>(face.heading >> 8));
        write_u8(rdram, at++, static_cast<uint8_t>(face.heading));
        for (uint8_t byte : {face.deflect_side, face.part, face.deflects, face.exposed_by, face.two_sided}) {
            write_u8(rdram, at++, byte);
        }
    }
    offset(BuildingType::kPartFacesEnd, at);
    layout.end = (at + 7) & ~7u;
    return layout;
}

std::vector<uint8_t> effect_template(uint8_t part, uint8_t threshold, uint8_t cue) {
    std::vector<uint8_t> bytes(EffectTemplate::kSize, 0);
    bytes[EffectTemplate::kPart] = part;
    bytes[EffectTemplate::kDamageThreshold] = threshold;
    bytes[EffectTemplate::kCue] = cue;
    return bytes;
}

std::vector<int16_t> part_surface(uint8_t part) { return {0, 0, 0, 0, 0, 0, 0, 0, 0, part}; }

uint32_t add_building_record(uint8_t* rdram, uint32_t type, uint8_t cell, int32_t x, int32_t y, int32_t z) {
    uint32_t end = gWord_803F7654.get(rdram);
    if (end == 0) end = BuildingRecord::kFirst;
    const uint32_t b = end;
    for (uint32_t k = 0; k < BuildingRecord::kSize; ++k) write_u8(rdram, b + k, 0);
    write_u32(rdram, b + BuildingRecord::kType, type);
    write_s32(rdram, b + BuildingRecord::kX, x);
    write_s32(rdram, b + BuildingRecord::kY, y);
    write_s32(rdram, b + BuildingRecord::kZ, z);
    write_s32(rdram, b + BuildingRecord::kBaseX, x);
    write_s32(rdram, b + BuildingRecord::kBaseY, y);
    write_s32(rdram, b + BuildingRecord::kBaseZ, z);
    write_u8(rdram, b + BuildingRecord::kCell, cell);
    gWord_803F7654.set(rdram, b + BuildingRecord::kSize);
    return b;
}

void set_visible_cells(uint8_t* rdram, const std::vector<uint16_t>& cells) {
    uint32_t i = 0;
    for (uint16_t cell : cells) write_u16(rdram, gVisibleCells.at(i++), cell);
    write_u16(rdram, gVisibleCells.at(i), 0xFFFF);
}

}  // namespace qv::test
