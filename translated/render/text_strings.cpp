// The game's routines over its two string forms: byte strings ending with 0,
// in which "*" is a marker that takes no room, and halfword strings of 16-bit
// codes ending with 0xFFE, in which 0x1000 is the marker and 0x1002 the space.
#include "core/guest/guest_toolkit.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint8_t kByteMarker = '*';
constexpr uint16_t kEnd = 0xFFE;
constexpr uint16_t kMarker = 0x1000;
constexpr uint16_t kSpace = 0x1002;
constexpr uint16_t kInsertText = 0x1003;
constexpr uint16_t kInsertNumber = 0x1004;
constexpr uint32_t kNumberFormat = 0x80308F1C;  // the game's number format for sprintf
constexpr uint32_t kMaxByteResult = 255;
// gHalfwordStringBuffer has room for 20 codes before the replay sign's slot
// byte: 19 codes and the terminator.
constexpr uint32_t kMaxHalfwordResult = 19;

uint16_t code_at(const uint8_t* rdram, uint32_t string, uint32_t i) { return qv::read_u16(rdram, string + 2 * i); }

int32_t visible_length(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* routine, uint32_t string) {
    qv::call_guest(rdram, ctx, routine, string);
    return qv::result_s32(ctx);
}

// The code of one byte of a byte string in the halfword font. The digits 1 to
// 4 take c - 0x20 and the others c - 0x27, so that "1" and "8", "2" and "9"
// share codes: the font's own layout.
uint16_t halfword_code(uint8_t c) {
    switch (c) {
    case ' ': return kSpace;
    case '.': return 0x3C;
    case '/': return 0x3D;
    case ':': return 0x3E;
    case '1': case '2': case '3': case '4': return static_cast<uint16_t>(c - 0x20);
    default: return static_cast<uint16_t>(c - 0x27);
    }
}

}  // namespace

// a0 = byte string or 0: v0 = its length without the "*" markers.
QV_GUEST_FUNCTION(0x8025B300, func_8025B300) {
    const uint32_t string = ctx->u32(qv::reg::a0);
    int32_t length = 0;
    for (uint32_t p = string; string != 0 && qv::read_u8(rdram, p) != 0; ++p) {
        if (qv::read_u8(rdram, p) != kByteMarker) ++length;
    }
    qv::return_s32(ctx, length);
}

// a0 = halfword string or 0: v0 = its codes before 0xFFE without the 0x1000 markers.
QV_GUEST_FUNCTION(0x8025B370, func_8025B370) {
    const uint32_t string = ctx->u32(qv::reg::a0);
    int32_t length = 0;
    for (uint32_t i = 0; string != 0 && code_at(rdram, string, i) != kEnd; ++i) {
        if (code_at(rdram, string, i) != kMarker) ++length;
    }
    qv::return_s32(ctx, length);
}

// a0, a1 = byte strings: v0 = 0 when both have the same visible length n and
// the same first n bytes, else 1 (markers in different places may compare equal).
QV_GUEST_FUNCTION(0x8025B3F0, func_8025B3F0) {
    const uint32_t a = ctx->u32(qv::reg::a0);
    const uint32_t b = ctx->u32(qv::reg::a1);
    const int32_t length = visible_length(rdram, ctx, func_8025B300, a);
    uint32_t differ = length != visible_length(rdram, ctx, func_8025B300, b) ? 1 : 0;
    for (int32_t i = 0; differ == 0 && i < length; ++i) {
        if (qv::read_u8(rdram, a + static_cast<uint32_t>(i)) != qv::read_u8(rdram, b + static_cast<uint32_t>(i))) differ = 1;
    }
    qv::return_u32(ctx, differ);
}

// a0 = halfword string ending with 0: v0 = gByteStringBuffer holding the low
// byte of each code, at most 255 of them, and a 0 byte.
QV_GUEST_FUNCTION(0x8025B558, func_8025B558) {
    const uint32_t string = ctx->u32(qv::reg::a0);
    uint32_t i = 0;
    for (; i < kMaxByteResult && code_at(rdram, string, i) != 0; ++i) {
        qv::write_u8(rdram, gByteStringBuffer.at(i), static_cast<uint8_t>(code_at(rdram, string, i)));
    }
    qv::write_u8(rdram, gByteStringBuffer.at(i), 0);
    qv::return_u32(ctx, gByteStringBuffer.address);
}

// a0 = destination, a1 = template, a2 = halfword string, a3 = number: v0 = a0,
// holding the template with 0x1003 replaced by the string and 0x1004 by the
// number's digits (each text byte c as the code c - 0x20), ending with 0xFFE.
// An empty template gives the empty string.
QV_GUEST_FUNCTION(0x8025B5D4, func_8025B5D4) {
    const uint32_t destination = ctx->u32(qv::reg::a0);
    const uint32_t templ = ctx->u32(qv::reg::a1);
    const uint32_t insert = ctx->u32(qv::reg::a2);
    const uint32_t number = ctx->u32(qv::reg::a3);
    qv::GuestStackFrame frame(rdram, ctx, 0x38);
    const uint32_t digits = frame.at(0x20);  // 12 bytes: 11 characters and the 0
    uint32_t out = destination;
    auto put = [&](uint16_t code) {
        qv::write_u16(rdram, out, code);
        out += 2;
    };
    const bool empty = code_at(rdram, templ, 0) == kEnd;
    for (uint32_t t = 0; !empty; ++t) {
        const uint16_t code = code_at(rdram, templ, t);
        if (code == kInsertText) {
            for (uint32_t i = 0; code_at(rdram, insert, i) != kEnd; ++i) put(code_at(rdram, insert, i));
        } else if (code == kInsertNumber) {
            qv::call_guest(rdram, ctx, sprintf, digits, kNumberFormat, number);
            for (uint32_t p = digits; qv::read_u8(rdram, p) != 0; ++p) put(static_cast<uint16_t>(qv::read_u8(rdram, p) - 0x20));
        } else {
            put(code);
        }
        if (code_at(rdram, templ, t + 1) == kEnd) break;
    }
    put(kEnd);
    qv::return_u32(ctx, destination);
}

// a0 = byte string: v0 = gHalfwordStringBuffer holding one code per visible
// character (the codes of the string's first bytes, markers among them) and
// 0xFFE; at most 19 codes, which the buffer holds before the next global.
QV_GUEST_FUNCTION(0x8025B7AC, func_8025B7AC) {
    const uint32_t string = ctx->u32(qv::reg::a0);
    uint32_t i = 0;
    for (; i < kMaxHalfwordResult && static_cast<int32_t>(i) < visible_length(rdram, ctx, func_8025B300, string); ++i) {
        qv::write_u16(rdram, gHalfwordStringBuffer.at(i), halfword_code(qv::read_u8(rdram, string + i)));
    }
    qv::write_u16(rdram, gHalfwordStringBuffer.at(i), kEnd);
    qv::return_u32(ctx, gHalfwordStringBuffer.address);
}

// a0 = halfword string, a1 = halfword string: appends a1's first codes, as many
// as it has visible codes, at the index of a0 equal to a0's visible length.
QV_GUEST_FUNCTION(0x8025B918, func_8025B918) {
    const uint32_t destination = ctx->u32(qv::reg::a0);
    const uint32_t source = ctx->u32(qv::reg::a1);
    uint32_t j = static_cast<uint32_t>(visible_length(rdram, ctx, func_8025B370, destination));
    for (uint32_t i = 0; static_cast<int32_t>(i) < visible_length(rdram, ctx, func_8025B370, source); ++i, ++j) {
        qv::write_u16(rdram, destination + 2 * j, code_at(rdram, source, i));
    }
    qv::write_u16(rdram, destination + 2 * j, kEnd);
}
