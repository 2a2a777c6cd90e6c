// Sprite effects: the 16 slots of short-lived camera-facing sprites that the
// vehicle modules and world objects spawn, their per-frame build into the two
// sprite display lists (A and B) of the frame buffer being prepared, and the
// texture block cache that keeps the decoded blocks of cacheable sprites out
// of the ROM while they stay in use.
//
// Register use of the build's internal routines (the entries keep every
// register they do not document): t4 = slot, t0 = its matrix (transform),
// a1 = vertex address and a2 = texture address of the block being drawn,
// t1 = the cursor into the frame's block items (advanced by a fetch that
// loads), t2 = the block's number within the frame.
//
// Each list has room for 0xC00 bytes and the quad area for 64 blocks; a write
// past either ends the program with "sprite_list_overflow" or
// "sprite_quads_overflow". A sprite of more than four blocks would overrun
// its slot's block list: its acquire ends with "sprite_blocks_overflow". An
// acquire of a SpriteDef address outside guest RAM (0 from an effect table
// without that entry) takes no slot and writes one "sprite_def_missing" event.
#include <algorithm>

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/frame_world_records.h"
#include "translated/level/level_globals.h"

namespace {

namespace reg = qv::reg;
using qv::RegisterSet;

constexpr uint32_t kSpriteBlockCount = 16;
constexpr uint32_t kSpriteBlockBytes = 4096;
constexpr uint32_t kSpriteListRoom = 0xC00;
constexpr uint32_t kSpriteMatrixSize = 64;
constexpr uint32_t kSpriteQuadSize = 64;  // four 16-byte vertices
constexpr uint32_t kSpriteQuadRoom = 64;
constexpr uint32_t kSpriteColourTableSize = 256;
constexpr uint32_t kSpriteEmitterRoom = 14 * 8;  // the block emitter's longest output

// Per frame buffer 0 / 1.
constexpr uint32_t kSpriteMatrices[2] = {0x803C4F70, 0x803C5370};
constexpr uint32_t kSpriteListsA[2] = {0x803C5770, 0x803C6370};
constexpr uint32_t kSpriteListsB[2] = {0x803C6F70, 0x803C7B70};
constexpr uint32_t kSpriteQuads[2] = {0x803C8770, 0x803C9770};
constexpr uint32_t kSpriteUncachedBlocks[2] = {0x803CA770, 0x803DA770};

static_assert(kSpriteListsA[0] + kSpriteListRoom == kSpriteListsA[1]);
static_assert(kSpriteListsB[1] + kSpriteListRoom == kSpriteQuads[0]);
static_assert(kSpriteQuads[0] + kSpriteQuadRoom * kSpriteQuadSize == kSpriteQuads[1]);

constexpr uint32_t kSpriteCacheLimitMission = 0x8020ED00;  // gLevelKind bit 0x20
constexpr uint32_t kSpriteCacheLimit = 0x8021DD00;
constexpr uint32_t kSpriteCacheMaxAge = 60;
constexpr int32_t kSpriteRestingFloor = static_cast<int32_t>(0xFC180000);  // -32000 x 2048

constexpr uint32_t kSpriteMatrixPush = 0x01040040;  // push, multiply, model-view
constexpr uint32_t kSpriteMatrixPop = 0xBD000000;
constexpr uint32_t kSpriteEndList = 0xB8000000;

uint32_t sprite_buffer(const uint8_t* rdram) { return gFrameIndex.get(rdram) == 0 ? 0 : 1; }

uint32_t sprite_def(const uint8_t* rdram, uint32_t slot) { return qv::read_u32(rdram, slot + SpriteSlot::kDef); }

uint32_t sprite_block_total(const uint8_t* rdram, uint32_t def) {
    return uint32_t{qv::read_u8(rdram, def + SpriteDef::kColumns)} * qv::read_u8(rdram, def + SpriteDef::kRows);
}

// The slot's list cursor (gSpriteListA or gSpriteListB) and the end of its room.
struct SpriteList {
    qv::GuestVar<uint32_t> cursor;
    uint32_t end;
};

SpriteList sprite_list_of(const uint8_t* rdram, uint32_t slot) {
    const uint32_t buffer = sprite_buffer(rdram);
    if (qv::read_u8(rdram, slot + SpriteSlot::kList) == 0) return {gSpriteListA, kSpriteListsA[buffer] + kSpriteListRoom};
    return {gSpriteListB, kSpriteListsB[buffer] + kSpriteListRoom};
}

void sprite_check_room(const SpriteList& list, uint32_t cursor, uint32_t bytes) {
    if (cursor > list.end || list.end - cursor < bytes) qv::fatal_event("sprite_list_overflow", list.end - kSpriteListRoom);
}

void sprite_list_push(uint8_t* rdram, const SpriteList& list, uint32_t w0, uint32_t w1) {
    const uint32_t cursor = list.cursor.get(rdram);
    sprite_check_room(list, cursor, 8);
    list.cursor.set(rdram, qv::write_gfx_command(rdram, cursor, w0, w1));
}

void sprite_free_slot(uint8_t* rdram, uint32_t slot) {
    qv::write_u8(rdram, slot + SpriteSlot::kInUse, 0);
    const uint32_t blocks = sprite_block_total(rdram, sprite_def(rdram, slot));
    for (uint32_t i = 0; i < blocks; ++i) {
        qv::write_u8(rdram, gSpriteBlockMap.at(qv::read_u8(rdram, slot + SpriteSlot::kBlocks + i)), 0);
    }
}

bool sprite_cacheable(const uint8_t* rdram, uint32_t def) {
    for (uint32_t entry = gCacheableSprites.address;; entry += 4) {
        const uint32_t listed = qv::read_u32(rdram, entry);
        if (listed == 0) return false;
        if (listed == def) return true;
    }
}

// The matrix routines of the vehicle code: target in t3.
void sprite_matrix_call(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* routine, uint32_t target, int32_t a,
                        int32_t b = 0, int32_t c = 0) {
    ctx->set_u32(reg::t3, target);
    ctx->set_s32(reg::t0, a);
    ctx->set_s32(reg::t1, b);
    ctx->set_s32(reg::t2, c);
    routine(rdram, ctx);
}

// matrix := matrix x gSpriteTempMatrix.
void sprite_matrix_multiply(uint8_t* rdram, GuestCpuContext* ctx, uint32_t matrix) {
    ctx->set_u32(reg::s2, matrix);
    ctx->set_u32(reg::a0, gSpriteTempMatrix.address);
    func_802ACCCC(rdram, ctx);
}

struct SpritePoint {
    int32_t x, y, z;
};

// The first three words of record v1 of group v0.
SpritePoint sprite_record_position(uint8_t* rdram, GuestCpuContext* ctx, uint32_t group, uint32_t index) {
    ctx->set_u32(reg::v0, group);
    ctx->set_u32(reg::v1, index);
    func_802ABC88(rdram, ctx);
    const uint32_t record = ctx->u32(reg::a0);
    return {qv::read_s32(rdram, record), qv::read_s32(rdram, record + 4), qv::read_s32(rdram, record + 8)};
}

// A ballistic sprite's step: a bounce at its floor, then the position; returns it in world units.
SpritePoint sprite_ballistic_step(uint8_t* rdram, uint32_t slot) {
    using qv::add32, qv::mul32;
    int32_t t = qv::read_u8(rdram, slot + SpriteSlot::kTick);
    const uint32_t y_address = slot + SpriteSlot::kPosition + 4;
    if (qv::read_s32(rdram, slot + SpriteSlot::kFloor) >= qv::read_s32(rdram, y_address)) {
        int32_t v = add32(qv::read_s32(rdram, slot + SpriteSlot::kVelocity + 4),
                          mul32(t, qv::read_s32(rdram, slot + SpriteSlot::kAcceleration + 4)));
        if (v < 0) v = qv::neg32(v);
        qv::write_s32(rdram, slot + SpriteSlot::kVelocity + 4, qv::sub32(v, qv::shift_right_arith(v, 2)));
        t = 0;
    }
    qv::write_u8(rdram, slot + SpriteSlot::kTick, static_cast<uint8_t>(t + 1));
    int32_t p[3];
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const uint32_t position = slot + SpriteSlot::kPosition + 4 * axis;
        const int32_t moved = add32(qv::read_s32(rdram, position),
                                    add32(mul32(t, qv::read_s32(rdram, slot + SpriteSlot::kAcceleration + 4 * axis)),
                                          qv::read_s32(rdram, slot + SpriteSlot::kVelocity + 4 * axis)));
        qv::write_s32(rdram, position, moved);
        p[axis] = qv::shift_right_arith(moved, 11);
    }
    return {p[0], p[1], p[2]};
}

}  // namespace

// Slot reset: no cache, every slot and block free.
QV_GUEST_FUNCTION(0x802A5F30, func_802A5F30) {
    gTextureCacheStart.set(rdram, 0);
    gTextureCacheEnd.set(rdram, 0);
    gTextureCacheFree.set(rdram, 0);
    for (uint32_t i = 0; i < SpriteSlot::kCount; ++i) qv::write_u8(rdram, SpriteSlot::at(i) + SpriteSlot::kInUse, 0);
    for (uint32_t i = 0; i < kSpriteBlockCount; ++i) qv::write_u8(rdram, gSpriteBlockMap.at(i), 0);
}

// Cache set-up: the cache takes the heap left below the limit, in whole blocks.
QV_GUEST_FUNCTION(0x802A5FA8, func_802A5FA8) {
    const uint32_t limit = (gLevelKind.get(rdram) & 0x20) != 0 ? kSpriteCacheLimitMission : kSpriteCacheLimit;
    const uint32_t start = gHeapTop.get(rdram);
    const int32_t room = std::max<int32_t>(0, static_cast<int32_t>(limit - start));
    const uint32_t count = static_cast<uint32_t>(room) / TextureCacheBlock::kSize;
    gTextureCacheStart.set(rdram, start);
    gTextureCacheFree.set(rdram, static_cast<int16_t>(count));
    const uint32_t end = start + count * TextureCacheBlock::kSize;
    gTextureCacheEnd.set(rdram, end);
    gHeapTop.set(rdram, end);
    for (uint32_t block = start; block < end; block += TextureCacheBlock::kSize) {
        qv::write_u32(rdram, block + TextureCacheBlock::kKey, 0);
    }
}

// Acquire: t0 = SpriteDef, t1 = scale, t2 = kind, a3 = list, s5 = texture-load
// option; kind 1: t3 = group, t4 = index, t5 = 0 to follow the record, else
// start at rest at its position; other kinds: t3..t5 = position, t6, t7, s0 =
// launch velocity, s1..s3 = acceleration, s4 = floor. t0 = 1 when a slot was taken.
QV_GUEST_FUNCTION(0x802A6274, func_802A6274) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::at, reg::a3, reg::t0, reg::t2, reg::t3, reg::t4, reg::t5,
                                                   reg::t6, reg::s1}));
    gSpriteAcquireList.set(rdram, static_cast<uint8_t>(ctx->u32(reg::a3)));
    uint32_t slot = 0;
    for (uint32_t i = 0; i < SpriteSlot::kCount && slot == 0; ++i) {
        if (qv::read_u8(rdram, SpriteSlot::at(i) + SpriteSlot::kInUse) == 0) slot = SpriteSlot::at(i);
    }
    if (slot == 0) {
        ctx->set_u32(reg::t0, 0);
        return;
    }
    const uint32_t def = ctx->u32(reg::t0);
    if (!qv::in_console_ram(def, SpriteDef::kBlockItems, 2)) {
        // No sprite behind it (an empty entry of an effect table): the effect is dropped.
        qv::write_event_line(qv::format_text("{\"event\":\"sprite_def_missing\",\"def\":\"0x%08X\"}\n", def));
        ctx->set_u32(reg::t0, 0);
        return;
    }
    const uint32_t needed = sprite_block_total(rdram, def);
    if (needed > SpriteSlot::kMaxBlocks) qv::fatal_event("sprite_blocks_overflow", slot + SpriteSlot::kBlocks);
    uint32_t found = 0;
    for (uint32_t block = 0; block < kSpriteBlockCount && found < needed; ++block) {
        if (qv::read_u8(rdram, gSpriteBlockMap.at(block)) == 0) {
            qv::write_u8(rdram, slot + SpriteSlot::kBlocks + found++, static_cast<uint8_t>(block));
        }
    }
    if (found < needed) {
        ctx->set_u32(reg::t0, 0);
        return;
    }
    for (uint32_t i = 0; i < needed; ++i) {
        qv::write_u8(rdram, gSpriteBlockMap.at(qv::read_u8(rdram, slot + SpriteSlot::kBlocks + i)), 1);
    }
    qv::write_u8(rdram, slot + SpriteSlot::kInUse, 1);
    qv::write_u32(rdram, slot + SpriteSlot::kDef, def);
    qv::write_u32(rdram, slot + SpriteSlot::kScale, ctx->u32(reg::t1));
    const uint8_t kind = static_cast<uint8_t>(ctx->u32(reg::t2));
    qv::write_u8(rdram, slot + SpriteSlot::kKind, kind);
    qv::write_u8(rdram, slot + SpriteSlot::kFrame, 0);
    qv::write_u8(rdram, slot + SpriteSlot::kLoadOption, static_cast<uint8_t>(ctx->u32(reg::s5)));
    qv::write_u8(rdram, slot + SpriteSlot::kList, gSpriteAcquireList.get(rdram));

    auto set_motion = [&](SpritePoint position, SpritePoint velocity, SpritePoint acceleration, int32_t floor) {
        const SpritePoint fields[3] = {position, acceleration, velocity};
        const uint32_t offsets[3] = {SpriteSlot::kPosition, SpriteSlot::kAcceleration, SpriteSlot::kVelocity};
        for (uint32_t f = 0; f < 3; ++f) {
            qv::write_s32(rdram, slot + offsets[f] + 0, fields[f].x);
            qv::write_s32(rdram, slot + offsets[f] + 4, fields[f].y);
            qv::write_s32(rdram, slot + offsets[f] + 8, fields[f].z);
        }
        qv::write_s32(rdram, slot + SpriteSlot::kFloor, floor);
        qv::write_u8(rdram, slot + SpriteSlot::kTick, 0);
    };
    if (kind == SpriteSlot::kKindFollow) {
        const uint32_t group = ctx->u32(reg::t3), index = ctx->u32(reg::t4);
        if (ctx->u32(reg::t5) != 0) {
            const SpritePoint p = sprite_record_position(rdram, ctx, group, index);
            set_motion({qv::shift_left(p.x, 11), qv::shift_left(p.y, 11), qv::shift_left(p.z, 11)}, {}, {},
                       kSpriteRestingFloor);
            qv::write_u8(rdram, slot + SpriteSlot::kKind, 0);
        } else {
            qv::write_u8(rdram, slot + SpriteSlot::kGroup, static_cast<uint8_t>(group));
            qv::write_u8(rdram, slot + SpriteSlot::kIndex, static_cast<uint8_t>(index));
        }
    } else {
        set_motion({ctx->s32(reg::t3), ctx->s32(reg::t4), ctx->s32(reg::t5)},
                   {ctx->s32(reg::t6), ctx->s32(reg::t7), ctx->s32(reg::s0)},
                   {ctx->s32(reg::s1), ctx->s32(reg::s2), ctx->s32(reg::s3)}, ctx->s32(reg::s4));
    }
    const int16_t colour_table = qv::read_s16(rdram, def + SpriteDef::kColourTable);
    if (colour_table != -1) {
        const uint32_t slot_number = (slot - SpriteSlot::kFirst) / SpriteSlot::kSize;
        ctx->set_s32(reg::t6, colour_table);
        ctx->set_u32(reg::s1, gSpriteColourTables.at(kSpriteColourTableSize * slot_number));
        func_802A11C4(rdram, ctx);
    }
    ctx->set_u32(reg::t0, 1);
}

// Finish all: every sprite in use draws its last frame at the next build.
QV_GUEST_FUNCTION(0x802A5E60, func_802A5E60) {
    for (uint32_t i = 0; i < SpriteSlot::kCount; ++i) {
        const uint32_t slot = SpriteSlot::at(i);
        if (qv::read_u8(rdram, slot + SpriteSlot::kInUse) == 0) continue;
        const uint32_t frames = qv::read_u16(rdram, sprite_def(rdram, slot) + SpriteDef::kFrames);
        qv::write_u8(rdram, slot + SpriteSlot::kFrame, static_cast<uint8_t>(frames - 1));
    }
}

// Count: t0 = the number of slots in use.
QV_GUEST_FUNCTION(0x802A5ED0, func_802A5ED0) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < SpriteSlot::kCount; ++i) {
        if (qv::read_u8(rdram, SpriteSlot::at(i) + SpriteSlot::kInUse) != 0) ++count;
    }
    ctx->set_u32(reg::t0, count);
}

// Per-frame build: both lists of the frame buffer, every sprite in use drawn
// at its frame and advanced, then the cache aged.
QV_GUEST_FUNCTION(0x802A64A4, func_802A64A4) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t buffer = sprite_buffer(rdram);
    gSpriteListA.set(rdram, kSpriteListsA[buffer]);
    gSpriteListB.set(rdram, kSpriteListsB[buffer]);
    func_802A6D34(rdram, ctx);
    uint32_t matrix = kSpriteMatrices[buffer];
    uint32_t quad = kSpriteQuads[buffer];
    const uint32_t quads_end = quad + kSpriteQuadRoom * kSpriteQuadSize;
    for (uint32_t i = 0; i < SpriteSlot::kCount; ++i) {
        const uint32_t slot = SpriteSlot::at(i);
        if (qv::read_u8(rdram, slot + SpriteSlot::kInUse) == 0) continue;
        ctx->set_u32(reg::t4, slot);
        ctx->set_u32(reg::t0, matrix);
        func_802A68D4(rdram, ctx);

        const uint32_t def = sprite_def(rdram, slot);
        const uint32_t columns = qv::read_u8(rdram, def + SpriteDef::kColumns);
        const uint32_t rows = qv::read_u8(rdram, def + SpriteDef::kRows);
        const int32_t width = qv::read_u16(rdram, def + SpriteDef::kWidth);
        const int32_t height = qv::read_u16(rdram, def + SpriteDef::kHeight);
        const uint32_t frame = qv::read_u8(rdram, slot + SpriteSlot::kFrame);
        ctx->set_u32(reg::t1, def + SpriteDef::kBlockItems + 2 * columns * rows * frame);
        int32_t y = qv::shift_right_arith(qv::neg32(qv::mul32(static_cast<int32_t>(rows), height)), 1);
        uint32_t block = 0;
        for (uint32_t row = 0; row < rows; ++row) {
            int32_t x = qv::shift_right_arith(qv::mul32(static_cast<int32_t>(columns), width), 1);
            for (uint32_t column = 0; column < columns; ++column, ++block) {
                if (quad >= quads_end) qv::fatal_event("sprite_quads_overflow", kSpriteQuads[buffer]);
                ctx->set_u32(reg::t4, slot);
                ctx->set_u32(reg::a1, quad);
                ctx->set_s32(reg::t5, x);
                ctx->set_s32(reg::t6, y);
                func_802A6C10(rdram, ctx);
                ctx->set_u32(reg::t2, block);
                func_802A67C4(rdram, ctx);
                ctx->set_u32(reg::a1, quad);
                func_802A6DE8(rdram, ctx);
                quad += kSpriteQuadSize;
                x = qv::sub32(x, width);
            }
            y = qv::add32(y, height);
        }
        matrix += kSpriteMatrixSize;
        ctx->set_u32(reg::t4, slot);
        func_802A6EB8(rdram, ctx);
        sprite_list_push(rdram, sprite_list_of(rdram, slot), kSpriteMatrixPop, 0);

        const uint32_t next = frame + 1;
        if (next == qv::read_u16(rdram, def + SpriteDef::kFrames)) {
            sprite_free_slot(rdram, slot);
        } else {
            qv::write_u8(rdram, slot + SpriteSlot::kFrame, static_cast<uint8_t>(next));
        }
    }
    sprite_list_push(rdram, {gSpriteListA, kSpriteListsA[buffer] + kSpriteListRoom}, kSpriteEndList, 0);
    sprite_list_push(rdram, {gSpriteListB, kSpriteListsB[buffer] + kSpriteListRoom}, kSpriteEndList, 0);
    func_802A6748(rdram, ctx);
}

// Sprite transform, t4 = slot, t0 = its matrix: the matrix push into the
// slot's list, then scale, the turn towards the camera and the translation
// to the sprite's position, in the display-list matrix layout.
QV_GUEST_FUNCTION(0x802A68D4, func_802A68D4) {
    const uint32_t slot = ctx->u32(reg::t4);
    const uint32_t matrix = ctx->u32(reg::t0);
    func_802A6EB8(rdram, ctx);
    sprite_list_push(rdram, sprite_list_of(rdram, slot), kSpriteMatrixPush, qv::physical_address(matrix));
    const int32_t scale = qv::read_s32(rdram, slot + SpriteSlot::kScale);
    sprite_matrix_call(rdram, ctx, func_802ACC68, matrix, scale, scale, scale);

    const SpritePoint p = qv::read_u8(rdram, slot + SpriteSlot::kKind) == SpriteSlot::kKindFollow
                              ? sprite_record_position(rdram, ctx, qv::read_u8(rdram, slot + SpriteSlot::kGroup),
                                                       qv::read_u8(rdram, slot + SpriteSlot::kIndex))
                              : sprite_ballistic_step(rdram, slot);

    const int32_t camera[3] = {qv::shift_right_logical(qv::read_s32(rdram, gCameraEye.at(0)), 11),
                               qv::shift_right_logical(qv::read_s32(rdram, gCameraEye.at(1)), 11),
                               qv::shift_right_logical(qv::read_s32(rdram, gCameraEye.at(2)), 11)};
    ctx->set_s32(reg::t3, camera[0]);
    ctx->set_s32(reg::t4, camera[1]);
    ctx->set_s32(reg::t5, camera[2]);
    ctx->set_s32(reg::t6, p.x);
    ctx->set_s32(reg::t7, p.y);
    ctx->set_s32(reg::s0, p.z);
    func_802ABCDC(rdram, ctx);
    int64_t d = ctx->s32(reg::s1);
    if (d == 0) d = 1;

    // The sine of the elevation in 16.16, and its angle.
    const int64_t q = static_cast<int64_t>(static_cast<uint64_t>(int64_t{camera[1]} - p.y) << 27) /
                      static_cast<int64_t>(static_cast<uint64_t>(d) << 11);
    ctx->set_u32(reg::v1, static_cast<uint32_t>(q < 0 ? -q : q));
    func_802AD7FC(rdram, ctx);
    const uint32_t a = (ctx->u32(reg::fp) & 0xFFFF) >> 4;
    const uint32_t angle = q >= 0 ? 0xFFF - a : a;

    sprite_matrix_call(rdram, ctx, func_802ACBDC, gSpriteTempMatrix.address, static_cast<int32_t>(angle));
    sprite_matrix_multiply(rdram, ctx, matrix);
    sprite_matrix_call(rdram, ctx, func_802ACAC4, gSpriteTempMatrix.address, gCameraHeading.get(rdram));
    sprite_matrix_multiply(rdram, ctx, matrix);
    sprite_matrix_call(rdram, ctx, func_802ACA60, gSpriteTempMatrix.address, qv::shift_left(p.x, 11),
                       qv::shift_left(p.y, 11), qv::shift_left(p.z, 11));
    sprite_matrix_multiply(rdram, ctx, matrix);
    ctx->set_u32(reg::s2, matrix);
    func_802AC8CC(rdram, ctx);
}

// Quad vertices at a1, t4 = slot, t5 = x, t6 = y: corners (x, y), (x - w, y),
// (x, y + h), (x - w, y + h) with their texel corners, the sprite's colour.
QV_GUEST_FUNCTION(0x802A6C10, func_802A6C10) {
    const uint32_t slot = ctx->u32(reg::t4);
    const uint32_t vertex = ctx->u32(reg::a1);
    const uint32_t def = sprite_def(rdram, slot);
    const int32_t width = qv::read_u16(rdram, def + SpriteDef::kWidth);
    const int32_t height = qv::read_u16(rdram, def + SpriteDef::kHeight);
    const int32_t x0 = ctx->s32(reg::t5), y0 = ctx->s32(reg::t6);
    const int32_t x1 = qv::sub32(x0, width), y1 = qv::add32(y0, height);
    const int32_t s = qv::mul32(width, 32), t = qv::mul32(height, 32);
    uint32_t colour = 0;
    for (uint32_t i = 0; i < 4; ++i) colour = colour << 8 | qv::read_u8(rdram, def + SpriteDef::kColour + i);
    const int32_t corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, s, 0}, {x0, y1, 0, t}, {x1, y1, s, t}};
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t v = vertex + 16 * k;
        qv::write_s16(rdram, v + 0, static_cast<int16_t>(corners[k][0]));
        qv::write_s16(rdram, v + 2, static_cast<int16_t>(corners[k][1]));
        qv::write_s16(rdram, v + 4, 0);
        qv::write_u16(rdram, v + 6, 0);
        qv::write_s16(rdram, v + 8, static_cast<int16_t>(corners[k][2]));
        qv::write_s16(rdram, v + 10, static_cast<int16_t>(corners[k][3]));
        qv::write_u32(rdram, v + 12, colour);
    }
}

// Block fetch, t4 = slot, t2 = the block's number in the frame, t1 = the
// cursor into the frame's items: a2 = the texture address. A cache hit
// neither loads nor advances t1; a miss loads the next item there.
QV_GUEST_FUNCTION(0x802A67C4, func_802A67C4) {
    const uint32_t slot = ctx->u32(reg::t4);
    const uint32_t key = sprite_def(rdram, slot);
    const uint8_t frame = qv::read_u8(rdram, slot + SpriteSlot::kFrame);
    const uint32_t cache_start = gTextureCacheStart.get(rdram), cache_end = gTextureCacheEnd.get(rdram);
    for (uint32_t block = cache_start; block < cache_end; block += TextureCacheBlock::kSize) {
        if (qv::read_u32(rdram, block + TextureCacheBlock::kKey) == key &&
            qv::read_u8(rdram, block + TextureCacheBlock::kFrame) == frame) {
            qv::write_u16(rdram, block + TextureCacheBlock::kAge, 0);
            ctx->set_u32(reg::a2, block);
            return;
        }
    }
    uint32_t texture = 0;
    if (gTextureCacheFree.get(rdram) != 0 && sprite_cacheable(rdram, key)) {
        for (uint32_t block = cache_start; block < cache_end && texture == 0; block += TextureCacheBlock::kSize) {
            if (qv::read_u32(rdram, block + TextureCacheBlock::kKey) == 0) texture = block;
        }
        if (texture != 0) {
            gTextureCacheFree.set(rdram, static_cast<int16_t>(gTextureCacheFree.get(rdram) - 1));
            qv::write_u32(rdram, texture + TextureCacheBlock::kKey, key);
            qv::write_u8(rdram, texture + TextureCacheBlock::kFrame, frame);
            qv::write_u16(rdram, texture + TextureCacheBlock::kAge, 0);
        }
    }
    if (texture == 0) {
        const uint32_t number = qv::read_u8(rdram, slot + SpriteSlot::kBlocks + ctx->u32(reg::t2));
        texture = kSpriteUncachedBlocks[sprite_buffer(rdram)] + kSpriteBlockBytes * number;
    }
    const uint32_t items = ctx->u32(reg::t1);
    const uint32_t slot_number = (slot - SpriteSlot::kFirst) / SpriteSlot::kSize;
    {
        qv::KeepRegisters keep(ctx, RegisterSet{});
        ctx->set_u32(reg::t6, qv::read_u16(rdram, items));
        ctx->set_u32(reg::s1, texture);
        ctx->set_u32(reg::fp, gSpriteColourTables.at(kSpriteColourTableSize * slot_number));
        func_802A1074(rdram, ctx);
    }
    ctx->set_u32(reg::t1, items + 2);
    ctx->set_u32(reg::a2, texture);
}

// Block emission, t4 = slot, a1 = its quad's vertices, a2 = its texture: the
// texture load and two triangles into the slot's list.
QV_GUEST_FUNCTION(0x802A6DE8, func_802A6DE8) {
    const uint32_t slot = ctx->u32(reg::t4);
    const uint32_t vertices = ctx->u32(reg::a1), texture = ctx->u32(reg::a2);
    func_802A6EB8(rdram, ctx);
    const SpriteList list = sprite_list_of(rdram, slot);
    const uint32_t cursor = list.cursor.get(rdram);
    sprite_check_room(list, cursor, kSpriteEmitterRoom);
    const uint32_t def = sprite_def(rdram, slot);
    qv::KeepRegisters keep(ctx, RegisterSet{});
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    qv::call_guest(rdram, ctx, func_802575F4, cursor, vertices, texture,
                   uint32_t{qv::read_u16(rdram, def + SpriteDef::kFormat)},
                   uint32_t{qv::read_u16(rdram, def + SpriteDef::kWidth)},
                   uint32_t{qv::read_u16(rdram, def + SpriteDef::kHeight)},
                   uint32_t{qv::read_u8(rdram, slot + SpriteSlot::kLoadOption)});
    list.cursor.set(rdram, qv::result_u32(ctx));
}

// List selection, t4 = slot: a3 = the address of the slot's list cursor.
QV_GUEST_FUNCTION(0x802A6EB8, func_802A6EB8) {
    ctx->set_u32(reg::a3, sprite_list_of(rdram, ctx->u32(reg::t4)).cursor.address);
}

// List prologues: the render-state prologue at both cursors.
QV_GUEST_FUNCTION(0x802A6D34, func_802A6D34) {
    const uint32_t buffer = sprite_buffer(rdram);
    const SpriteList lists[2] = {{gSpriteListA, kSpriteListsA[buffer] + kSpriteListRoom},
                                 {gSpriteListB, kSpriteListsB[buffer] + kSpriteListRoom}};
    qv::KeepRegisters keep(ctx, RegisterSet{});
    for (const SpriteList& list : lists) {
        qv::call_guest(rdram, ctx, func_80257540, list.cursor.get(rdram));
        list.cursor.set(rdram, qv::result_u32(ctx));
    }
}

// Cache ageing: a keyed block unused for more than 60 builds is freed.
QV_GUEST_FUNCTION(0x802A6748, func_802A6748) {
    const uint32_t end = gTextureCacheEnd.get(rdram);
    int32_t freed = 0;
    for (uint32_t block = gTextureCacheStart.get(rdram); block < end; block += TextureCacheBlock::kSize) {
        if (qv::read_u32(rdram, block + TextureCacheBlock::kKey) == 0) continue;
        const uint32_t age = qv::read_u16(rdram, block + TextureCacheBlock::kAge) + 1u;
        qv::write_u16(rdram, block + TextureCacheBlock::kAge, static_cast<uint16_t>(age));
        if (age > kSpriteCacheMaxAge) {
            qv::write_u32(rdram, block + TextureCacheBlock::kKey, 0);
            ++freed;
        }
    }
    gTextureCacheFree.set(rdram, static_cast<int16_t>(gTextureCacheFree.get(rdram) + freed));
}
