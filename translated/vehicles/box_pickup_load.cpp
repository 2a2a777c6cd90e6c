// Two level-load steps: the level's box pickups (a record per placement, the
// two assets of its kind from the ROM and the eight corners of its textured
// box in a vertex block from the heap), and the reset of the part-transform
// module's pool of matrix-copy slots.
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/render/render_globals.h"

namespace {

namespace Box = RefillBoxRecord;
namespace Kind = RefillBoxKind;

// A placement of the level data: s16 x, y, z, then an s16 whose low byte is the kind.
constexpr uint32_t kBoxPlacementSize = 8;
constexpr uint32_t kBoxPlacementKind = 7;  // the fourth half's low byte
constexpr uint32_t kBoxVertexBlockSize = 0x80;
constexpr uint32_t kBoxVertexSize = 16;
constexpr uint32_t kBoxVertexS = 8;
constexpr uint32_t kBoxVertexT = 10;
constexpr int16_t kBoxFadeAtLoad = 255;
constexpr int16_t kBoxTextureEdge = 480;

// Each corner: the kind row's x, y and z offsets it takes, and its texture coordinates.
struct BoxCorner {
    uint32_t x, y, z;
    int16_t s, t;
};
constexpr BoxCorner kBoxCorners[8] = {
    {2, 4, 8, 0, 0},  {2, 6, 8, 0, kBoxTextureEdge},  {2, 6, 10, kBoxTextureEdge, kBoxTextureEdge},
    {2, 4, 10, kBoxTextureEdge, 0}, {0, 4, 8, kBoxTextureEdge, 0}, {0, 6, 8, kBoxTextureEdge, kBoxTextureEdge},
    {0, 6, 10, 0, kBoxTextureEdge}, {0, 4, 10, 0, 0},
};

constexpr uint32_t kMatrixCopySlotSize = 12;
constexpr uint32_t kMatrixCopySlotCount = 120;
static_assert(gMatrixCopySlots.address + kMatrixCopySlotSize * kMatrixCopySlotCount == gMatrixCopyMark.address,
              "the pool ends at its high-water word");

uint32_t load_box_asset(uint8_t* rdram, GuestCpuContext* ctx, uint32_t kind_row, uint32_t which) {
    const int16_t id = qv::read_s16(rdram, kind_row + Kind::kTextureIds + 2 * which);
    qv::call_guest(rdram, ctx, func_802A0CC8, static_cast<int32_t>(id), 0u);
    return qv::result_u32(ctx);
}

}  // namespace

// a0 = the first placement, a1 = the end of the placements: one box record per
// placement. The table holds 15; the count word follows it, so placements
// beyond the room are refused with one event. Both loads keep every register.
QV_GUEST_FUNCTION(0x8028C190, func_8028C190) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t end = ctx->u32(qv::reg::a1);
    uint32_t placement = ctx->u32(qv::reg::a0);
    gRefillBoxCount.set(rdram, 0);
    for (; placement < end; placement += kBoxPlacementSize) {
        const uint32_t n = static_cast<uint32_t>(gRefillBoxCount.get(rdram));
        if (n >= Box::kRoom) {
            qv::write_event_line(qv::format_text(
                "{\"event\":\"box_pickups_full\",\"room\":%u,\"refused\":%u}\n", Box::kRoom,
                (end - placement + kBoxPlacementSize - 1) / kBoxPlacementSize));
            return;
        }
        const uint32_t box = Box::at(n);
        qv::write_s16(rdram, box + Box::kX, qv::read_s16(rdram, placement));
        qv::write_s16(rdram, box + Box::kY, qv::read_s16(rdram, placement + 2));
        qv::write_s16(rdram, box + Box::kZ, qv::read_s16(rdram, placement + 4));
        qv::write_u8(rdram, box + Box::kKind, qv::read_u8(rdram, placement + kBoxPlacementKind));
        qv::write_u8(rdram, box + Box::kCollected, 0);
        qv::write_s16(rdram, box + Box::kFade, kBoxFadeAtLoad);
        const uint32_t kind = qv::read_u8(rdram, box + Box::kKind);
        qv::write_u32(rdram, box + Box::kSideTexture, load_box_asset(rdram, ctx, Kind::at(kind), 0));
        qv::write_u32(rdram, box + Box::kTopTexture, load_box_asset(rdram, ctx, Kind::at(kind), 1));
        const uint32_t vertices = gHeapTop.get(rdram);
        qv::write_u32(rdram, box + Box::kVertices, vertices);
        gHeapTop.set(rdram, vertices + kBoxVertexBlockSize);
        qv::call_guest(rdram, ctx, func_8028C41C, vertices, kind, static_cast<int32_t>(qv::read_s16(rdram, box + Box::kX)),
                       static_cast<int32_t>(qv::read_s16(rdram, box + Box::kY)),
                       static_cast<int32_t>(qv::read_s16(rdram, box + Box::kZ)));
        gRefillBoxCount.set(rdram, static_cast<int32_t>(n + 1));
    }
}

// a0 = the vertex block, a1 = the kind (low byte), a2 = x, a3 = y, the stack
// word at sp + 16 = z (each its low 16 bits, signed): writes the positions and
// texture coordinates of the box's eight corners; sums wrap as s16.
QV_GUEST_FUNCTION(0x8028C41C, func_8028C41C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const uint32_t block = ctx->u32(qv::reg::a0);
    const uint32_t row = Kind::at(ctx->u32(qv::reg::a1) & 0xFF);
    const int16_t position[3] = {static_cast<int16_t>(ctx->u32(qv::reg::a2)), static_cast<int16_t>(ctx->u32(qv::reg::a3)),
                                 static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 4))};
    auto offset = [&](uint32_t at) { return qv::read_s16(rdram, row + Kind::kExtents + at); };
    for (uint32_t k = 0; k < 8; ++k) {
        const BoxCorner& corner = kBoxCorners[k];
        const uint32_t vertex = block + kBoxVertexSize * k;
        qv::write_s16(rdram, vertex + 0, static_cast<int16_t>(position[0] + offset(corner.x)));
        qv::write_s16(rdram, vertex + 2, static_cast<int16_t>(position[1] + offset(corner.y)));
        qv::write_s16(rdram, vertex + 4, static_cast<int16_t>(position[2] + offset(corner.z)));
        qv::write_s16(rdram, vertex + kBoxVertexS, corner.s);
        qv::write_s16(rdram, vertex + kBoxVertexT, corner.t);
    }
}

// Empties the matrix-copy pool: the high-water word points at the first slot
// and every slot's key and value words are cleared (the third word stays).
// Changes no register.
QV_GUEST_FUNCTION(0x8029DC80, func_8029DC80) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    gMatrixCopyMark.set(rdram, gMatrixCopySlots.address);
    for (uint32_t k = 0; k < kMatrixCopySlotCount; ++k) {
        qv::write_u32(rdram, gMatrixCopySlots.address + kMatrixCopySlotSize * k, 0);
        qv::write_u32(rdram, gMatrixCopySlots.address + kMatrixCopySlotSize * k + 4, 0);
    }
}
