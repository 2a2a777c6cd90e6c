// The packed texture decompressor: a dispatcher that copies a packed stream
// into a fixed work area and decodes it back over the place it came from with
// one of seven methods, and the step that decodes the next descriptor of the
// deferred-decode queue. Unlike compiled code these routines keep almost every
// register of their caller, and the texture loaders rely on that.
//
// Streams the game's data never holds are decoded without leaving guest
// memory: a trailing odd byte is not a token and is ignored, a packed length
// above the work area's 4096 bytes decodes nothing (result 0, work area
// untouched), and units are moved byte by byte, so a copy start that is not a
// multiple of the unit size copies the bytes it names. A copy that reaches
// below guest memory ends the program with "guest_bounds", as any stray access does.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

constexpr qv::GuestVar<uint32_t> gDecompressWork{0x803C3250};
constexpr uint32_t kDecompressWorkSize = 4096;

// Writes a unit of 2 or 4 bytes, most significant byte first.
void put_unit(uint8_t* rdram, uint32_t address, uint32_t value, uint32_t unit) {
    for (uint32_t i = 0; i < unit; ++i)
        qv::write_u8(rdram, address + i, static_cast<uint8_t>(value >> (8 * (unit - 1 - i))));
}

uint32_t bits(uint32_t token, int low, int high) { return (token >> low) & ((1u << (high - low + 1)) - 1); }

// The token loop shared by methods 1 to 6: a0 = tokens, a1 = bytes left,
// a3 = output, t4 = colour table. Only a3 changes (the routine keeps a0, a1,
// a2 and its temporaries in its own frame).
template <class Literal>
void unpack_tokens(uint8_t* rdram, GuestCpuContext* ctx, uint32_t unit, Literal literal) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a3}));
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t palette = ctx->u32(qv::reg::t4);
    uint32_t input = ctx->u32(qv::reg::a0);
    uint32_t remaining = ctx->u32(qv::reg::a1);
    uint32_t output = ctx->u32(qv::reg::a3);
    while (remaining >= 2) {
        const uint32_t token = qv::read_u16(rdram, input);
        input += 2;
        remaining -= 2;
        if (token & 0x8000) {
            // Copy n units from f bytes back (2f for the 4-byte methods), one at a time.
            uint32_t count = bits(token, 0, 4);
            uint32_t source = output - bits(token, 5, 14) * (unit / 2);
            for (; count > 0; --count) {
                for (uint32_t i = 0; i < unit; ++i) qv::write_u8(rdram, output + i, qv::read_u8(rdram, source + i));
                source += unit;
                output += unit;
            }
        } else {
            const uint32_t out_unit = unit == 2 ? 2u : 4u;
            put_unit(rdram, output, literal(rdram, palette, token), out_unit);
            output += out_unit;
        }
    }
    ctx->set_u32(qv::reg::a3, output);
}

uint32_t colour_entry(const uint8_t* rdram, uint32_t palette, uint32_t index) {
    return qv::read_u16(rdram, palette + 2 * index);
}

}  // namespace

// Method 0: stored data, whole 8-byte groups only.
QV_GUEST_FUNCTION(0x802A5E10, func_802A5E10) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a3}));
    const uint32_t input = ctx->u32(qv::reg::a0);
    const uint32_t length = ctx->u32(qv::reg::a1) & ~7u;
    uint32_t output = ctx->u32(qv::reg::a3);
    for (uint32_t offset = 0; offset < length; offset += 8, output += 8) {
        for (uint32_t i = 0; i < 8; ++i) qv::write_u8(rdram, output + i, qv::read_u8(rdram, input + offset + i));
    }
    ctx->set_u32(qv::reg::a3, output);
}

// Method 1: a 5-5-5-1 texel whose lowest green bit is 0.
QV_GUEST_FUNCTION(0x802A5AE0, func_802A5AE0) {
    unpack_tokens(rdram, ctx, 2, [](const uint8_t*, uint32_t, uint32_t t) { return ((t & 0x7FC0) << 1) | (t & 0x3F); });
}

// Method 2: an 8-8-8-8 texel, 4 bits per colour channel and 3 of alpha.
QV_GUEST_FUNCTION(0x802A5B90, func_802A5B90) {
    unpack_tokens(rdram, ctx, 4, [](const uint8_t*, uint32_t, uint32_t t) {
        return (bits(t, 11, 14) << 28) | (bits(t, 7, 10) << 20) | (bits(t, 3, 6) << 12) | (bits(t, 0, 2) << 5);
    });
}

// Method 3: two 8-bit texels with 7 significant bits.
QV_GUEST_FUNCTION(0x802A5A2C, func_802A5A2C) {
    unpack_tokens(rdram, ctx, 2,
                  [](const uint8_t*, uint32_t, uint32_t t) { return (bits(t, 8, 14) << 9) | (bits(t, 0, 6) << 1); });
}

// Method 4: two 5-5-5-1 texels from a 128-entry colour table.
QV_GUEST_FUNCTION(0x802A5C5C, func_802A5C5C) {
    unpack_tokens(rdram, ctx, 4, [](const uint8_t* r, uint32_t palette, uint32_t t) {
        uint32_t first = ((colour_entry(r, palette, bits(t, 9, 14)) << 1) | bits(t, 8, 8)) & 0xFFFF;
        uint32_t second = ((colour_entry(r, palette, bits(t, 1, 7)) << 1) | bits(t, 0, 0)) & 0xFFFF;
        return (first << 16) | second;
    });
}

// Method 5: an 8-8-8-8 texel from a 2048-entry colour table and 4 bits of alpha.
QV_GUEST_FUNCTION(0x802A5D34, func_802A5D34) {
    unpack_tokens(rdram, ctx, 4, [](const uint8_t* r, uint32_t palette, uint32_t t) {
        uint32_t c = colour_entry(r, palette, bits(t, 4, 14));
        return (bits(c, 10, 14) << 27) | (bits(c, 5, 9) << 19) | (bits(c, 0, 4) << 11) | (bits(t, 0, 3) << 4);
    });
}

// Method 6: four 4-bit texels with 3 significant bits.
QV_GUEST_FUNCTION(0x802A5958, func_802A5958) {
    unpack_tokens(rdram, ctx, 2, [](const uint8_t*, uint32_t, uint32_t t) {
        uint32_t first = (bits(t, 11, 13) << 5) | (bits(t, 8, 10) << 1);
        uint32_t second = (bits(t, 3, 5) << 5) | (bits(t, 0, 2) << 1);
        return (first << 8) | second;
    });
}

// Decodes the descriptor at a0 in place; v0 = the bytes written. Changes only
// v0, at and t1 (0 on return).
QV_GUEST_FUNCTION(0x802A57DC, func_802A57DC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::at, qv::reg::t1}));
    qv::GuestStackFrame frame(rdram, ctx, 56);
    const int saved[] = {qv::reg::ra, qv::reg::a0, qv::reg::a1, qv::reg::a2, qv::reg::a3, qv::reg::t0, qv::reg::t4};
    for (uint32_t i = 0; i < 7; ++i) frame.save_register(saved[i], 8 * i);

    const uint32_t descriptor = ctx->u32(qv::reg::a0);
    const uint32_t address = qv::read_u32(rdram, descriptor + DecodeDescriptor::kAddress);
    const uint32_t packed_length = qv::read_u32(rdram, descriptor + DecodeDescriptor::kPackedLength);
    const uint32_t method = qv::read_u32(rdram, descriptor + DecodeDescriptor::kMethod);
    const uint32_t palette = qv::read_u32(rdram, descriptor + DecodeDescriptor::kColourTable);
    ctx->set_u32(qv::reg::t1, 0);
    if (packed_length > kDecompressWorkSize) {
        qv::return_u32(ctx, 0);
        return;
    }

    // The packed stream moves out of the way so the image can replace it.
    const uint32_t work = gDecompressWork.address;
    const uint32_t whole = packed_length & ~7u;
    for (uint32_t offset = 0; offset < whole; offset += 8) {
        for (uint32_t i = 0; i < 8; ++i)
            qv::write_u8(rdram, work + offset + i, qv::read_u8(rdram, address + offset + i));
    }
    for (uint32_t offset = whole; offset < packed_length; offset += 2) {
        for (uint32_t i = 0; i < 2 && offset + i < packed_length; ++i) {
            qv::write_u8(rdram, work + offset + i, qv::read_u8(rdram, address + offset + i));
        }
    }

    ctx->set_u32(qv::reg::a0, work);
    ctx->set_u32(qv::reg::a1, packed_length);
    ctx->set_u32(qv::reg::a2, method);
    ctx->set_u32(qv::reg::a3, address);
    ctx->set_u32(qv::reg::t4, palette);
    switch (method) {  // tested in the order 0, 1, 2, 4, 5, 3, 6
        case 0:
            func_802A5E10(rdram, ctx);
            break;
        case 1:
            func_802A5AE0(rdram, ctx);
            break;
        case 2:
            func_802A5B90(rdram, ctx);
            break;
        case 4:
            func_802A5C5C(rdram, ctx);
            break;
        case 5:
            func_802A5D34(rdram, ctx);
            break;
        case 3:
            func_802A5A2C(rdram, ctx);
            break;
        case 6:
            func_802A5958(rdram, ctx);
            break;
        default:
            break;
    }
    qv::return_u32(ctx, ctx->u32(qv::reg::a3) - address);
}

// Decodes the next descriptor of the deferred queue and advances the head.
// Leaves v1 = the head's address and a0 = the new head.
QV_GUEST_FUNCTION(0x802A57AC, func_802A57AC) {
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    const uint32_t head = gDecodeQueueRead.get(rdram);
    ctx->set_u32(qv::reg::a0, head);
    func_802A57DC(rdram, ctx);
    ctx->set_u32(qv::reg::v1, gDecodeQueueRead.address);
    ctx->set_u32(qv::reg::a0, head + 16);
    gDecodeQueueRead.set(rdram, head + 16);
}
