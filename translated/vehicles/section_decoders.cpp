// The two entry points through which compressed game data is expanded: the
// LZSS bit-stream decoder (the ROM loader's block method) and the wrapper
// that hands a gzip member to the inflate routine through two fixed pointer
// words. Both advance their source and destination pointers past what they
// used, so several members can be expanded one after another.
//
// LZSS stream: bits are read most significant first. A flag bit 1 is followed
// by an 8-bit literal; a flag bit 0 by an n-bit window position p, where p = 0
// ends the stream, and otherwise by a (16 - n)-bit length k: k + 3 bytes are
// copied from window positions p, p + 1, ... (modulo the window). Every
// output byte also goes into the window at the current position, which starts
// at 1 and is not cleared first. After the end marker the source is rounded
// up to an even address.
#include "core/guest/guest_toolkit.h"

namespace {

using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::s0;
using qv::reg::s4;
using qv::reg::s5;
using qv::reg::s6;
using qv::reg::s7;
using qv::reg::t3;
using qv::reg::t4;
using qv::reg::v0;

constexpr qv::GuestVar<uint32_t> gInflateSource{0x803F7830};
constexpr qv::GuestVar<uint32_t> gInflateDest{0x803F7834};

constexpr uint32_t kLzssFirstBit = 0x80;
constexpr uint32_t kLzssMinimumCopy = 3;
constexpr uint32_t kLzssFieldBits = 16;

// The bit reader's three registers: the mask of the next bit, the byte it
// comes from and the source address of the next byte.
struct LzssBitReader {
    uint32_t bit_mask;
    uint32_t byte;
    uint32_t source;

    // A field whose top bit is `top`: one stream bit per mask bit, top down.
    uint32_t field(const uint8_t* rdram, uint32_t top) {
        uint32_t value = 0;
        for (uint32_t bit = top; bit != 0; bit >>= 1) {
            if (bit_mask == kLzssFirstBit) byte = qv::read_u8(rdram, source++);
            if ((byte & bit_mask) != 0) value |= bit;
            bit_mask >>= 1;
            if (bit_mask == 0) bit_mask = kLzssFirstBit;
        }
        return value;
    }
};

// The top bit of a field `width` bits wide; 0 reads nothing.
constexpr uint32_t lzss_field_top(uint32_t width) { return width == 0 || width > 32 ? 0 : 1u << (width - 1); }

}  // namespace

// a3 = the field's top bit, t4 = the current bit mask, t3 = the current byte,
// a0 = the source: v0 = the field; t4, t3 and a0 advanced.
QV_GUEST_FUNCTION(0x802C42CC, func_802C42CC) {
    LzssBitReader reader{ctx->u32(t4), ctx->u32(t3), ctx->u32(a0)};
    ctx->set_u32(v0, reader.field(rdram, ctx->u32(a3)));
    ctx->set_u32(t4, reader.bit_mask);
    ctx->set_u32(t3, reader.byte);
    ctx->set_u32(a0, reader.source);
}

// a0 = source, a1 = destination, a2 = window (2^n bytes), a3 = n: expands one
// stream; a0 = the source after it (even), a1 = the destination end. Leaves
// s0 = n, s4 = the window position, s5 = the window mask, s6 = the last
// position field, s7 = the last length field, a3 = the last field's top bit
// and the reader's v0, t3, t4 as the loop leaves them.
QV_GUEST_FUNCTION(0x802C41C0, func_802C41C0) {
    const uint32_t window = ctx->u32(a2);
    const uint32_t bits = ctx->u32(a3);
    const uint32_t window_mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t position_top = lzss_field_top(bits);
    const uint32_t length_top = bits >= kLzssFieldBits ? 0 : lzss_field_top(kLzssFieldBits - bits);
    LzssBitReader reader{kLzssFirstBit, 0, ctx->u32(a0)};
    uint32_t destination = ctx->u32(a1);
    uint32_t w = 1;
    uint32_t position = 0;
    uint32_t length = 0;
    uint32_t last_top = 1;
    uint32_t field = 0;
    auto put = [&](uint8_t c) {
        qv::write_u8(rdram, destination++, c);
        qv::write_u8(rdram, window + w, c);
        w = (w + 1) & window_mask;
    };
    for (;;) {
        last_top = 1;
        field = reader.field(rdram, last_top);
        if (field != 0) {
            last_top = 0x80;
            field = reader.field(rdram, last_top);
            put(static_cast<uint8_t>(field));
            continue;
        }
        last_top = position_top;
        position = field = reader.field(rdram, last_top);
        if (position == 0) break;
        last_top = length_top;
        length = field = reader.field(rdram, last_top);
        for (uint32_t j = 0; j < length + kLzssMinimumCopy; ++j) {
            put(qv::read_u8(rdram, window + ((position + j) & window_mask)));
        }
    }
    if ((reader.source & 1) != 0) reader.source += 1;
    ctx->set_u32(a0, reader.source);
    ctx->set_u32(a1, destination);
    ctx->set_u32(a3, last_top);
    ctx->set_u32(v0, field);
    ctx->set_u32(t3, reader.byte);
    ctx->set_u32(t4, reader.bit_mask);
    ctx->set_u32(s0, bits);
    ctx->set_u32(s4, w);
    ctx->set_u32(s5, window_mask);
    ctx->set_u32(s6, position);
    ctx->set_u32(s7, length);
}

// a0, a1 = guest addresses of the source and destination pointer words,
// a2 = the window, a3 = its bit count: expands one stream and advances both
// words; a0 and a1 return their new values. Keeps s0..s7, gp and fp.
QV_GUEST_FUNCTION(0x802C4070, func_802C4070) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({a0, a1, a3, v0, t3, t4}));
    const uint32_t source_word = ctx->u32(a0);
    const uint32_t destination_word = ctx->u32(a1);
    ctx->set_u32(a0, qv::read_u32(rdram, source_word));
    ctx->set_u32(a1, qv::read_u32(rdram, destination_word));
    func_802C41C0(rdram, ctx);
    qv::write_u32(rdram, source_word, ctx->u32(a0));
    qv::write_u32(rdram, destination_word, ctx->u32(a1));
}

// a0 = source, a1 = destination, a2 = the inflate routine's work value:
// inflates one gzip member through the two pointer words; a0, a1 = the
// pointers after it. Keeps s0..s7, gp, fp and a2.
QV_GUEST_FUNCTION(0x802C4108, func_802C4108) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({a0, a1}));
    gInflateSource.set(rdram, ctx->u32(a0));
    gInflateDest.set(rdram, ctx->u32(a1));
    qv::call_guest(rdram, ctx, func_8025C230, gInflateSource.address, gInflateDest.address, ctx->u32(a2));
    ctx->set_u32(a0, gInflateSource.get(rdram));
    ctx->set_u32(a1, gInflateDest.get(rdram));
}
