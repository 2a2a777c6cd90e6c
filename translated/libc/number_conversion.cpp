// The format engine's number conversions: integer digits (_Litob), floating
// digits (_Ldtob with _Ldunscale) and the layout of floating digits (_Genld).
// Each fills the `PrintField` whose address comes in a0; the text goes where
// the field's `text` points.
#include "core/guest/guest_toolkit.h"
#include "translated/libc/print_field.h"

using qv::print::PrintField;

namespace {

// _Litob's frame: outgoing argument words (lldiv takes its divisor on the
// stack), lldiv's result record and the 24-byte digit buffer.
constexpr uint32_t kLitobFrameSize = 0x40;
constexpr uint32_t kLitobQuotientOffset = 0x18;
constexpr uint32_t kLitobBufferOffset = 0x28;
constexpr uint32_t kLitobBufferSize = 24;

// _Ldtob's frame: outgoing argument words (_Genld takes its exponent on the
// stack), the exponent _Ldunscale writes, ldiv's result record and the
// 32-byte digit buffer.
constexpr uint32_t kLdtobFrameSize = 0x48;
constexpr uint32_t kLdtobExponentOffset = 0x18;
constexpr uint32_t kLdtobQuotientOffset = 0x20;
constexpr uint32_t kLdtobBufferOffset = 0x28;

constexpr int32_t kMaxDigits = 19;  // decimal digits generated at most
constexpr int32_t kDigitsPerChunk = 8;

// _Ldunscale's classes.
constexpr int32_t kFinite = -1;
constexpr int32_t kNotANumber = 2;

bool is_general(uint8_t conversion) { return conversion == 'g' || conversion == 'G'; }

void copy_bytes(uint8_t* rdram, GuestCpuContext* ctx, uint32_t to, uint32_t from, int32_t count) {
    if (count > 0) qv::call_guest(rdram, ctx, memcpy, to, from, static_cast<uint32_t>(count));
}

uint32_t offset_by(uint32_t address, int32_t count) { return address + static_cast<uint32_t>(count); }

}  // namespace

// a0 `PrintField` (value, prec, flags, width, prefix counts), a1 conversion.
QV_GUEST_FUNCTION(0x802E2EC0, _Litob) {
    const PrintField field(rdram, ctx->u32(qv::reg::a0));
    const uint8_t conversion = static_cast<uint8_t>(ctx->u32(qv::reg::a1));
    qv::GuestStackFrame frame(rdram, ctx, kLitobFrameSize);
    const uint32_t quotient_record = frame.at(kLitobQuotientOffset);
    const uint32_t buffer = frame.at(kLitobBufferOffset);

    const uint32_t digit_set = conversion == 'X' ? qv::print::kUpperDigits : qv::print::kLowerDigits;
    uint64_t base = 10;
    if (conversion == 'o') base = 8;
    else if (conversion == 'x' || conversion == 'X') base = 16;

    uint64_t value = field.integer();
    if ((conversion == 'd' || conversion == 'i') && static_cast<int64_t>(value) < 0) value = 0 - value;
    const int32_t prec = field.get(PrintField::prec);

    // The first digit and division are unsigned, so values of 2^63 and above convert.
    uint32_t first = kLitobBufferSize;  // digits are built from the end of the buffer
    if (value != 0 || prec != 0) {
        qv::call_guest(rdram, ctx, __ull_rem, value, base);
        uint32_t digit = static_cast<uint32_t>(qv::result_u64(ctx));
        qv::write_u8(rdram, buffer + --first, qv::read_u8(rdram, digit_set + digit));
    }
    qv::call_guest(rdram, ctx, __ull_div, value, base);
    value = qv::result_u64(ctx);

    while (static_cast<int64_t>(value) > 0 && first > 0) {
        qv::call_guest(rdram, ctx, lldiv, quotient_record, static_cast<int64_t>(value), static_cast<int64_t>(base));
        value = qv::read_u64(rdram, quotient_record);
        uint32_t digit = static_cast<uint32_t>(qv::read_u64(rdram, quotient_record + 8));
        qv::write_u8(rdram, buffer + --first, qv::read_u8(rdram, digit_set + digit));
    }

    const int32_t count = static_cast<int32_t>(kLitobBufferSize - first);
    field.set(PrintField::textLen, count);
    copy_bytes(rdram, ctx, field.text_address(), buffer + first, count);
    if (count < prec) field.set(PrintField::prefixZeros, prec - count);

    if (prec < 0 &&
        (field.get(PrintField::flags) & (qv::print::kFlagZero | qv::print::kFlagMinus)) == qv::print::kFlagZero) {
        int32_t owed = field.get(PrintField::width) - field.get(PrintField::prefixLen) -
                       field.get(PrintField::prefixZeros) - count;
        if (owed > 0) field.add(PrintField::prefixZeros, owed);
    }
}

// a0 address of a 16-bit exponent out, a1 `PrintField`. Returns -1 for a finite
// non-zero value (rewritten in place with biased exponent 0x3FF), 0 for zero or
// a subnormal value, 1 for infinity, 2 for not-a-number.
QV_GUEST_FUNCTION(0x802E37C0, _Ldunscale) {
    const uint32_t exponent_out = ctx->u32(qv::reg::a0);
    const PrintField field(rdram, ctx->u32(qv::reg::a1));
    const uint32_t head_address = field.address() + PrintField::value;
    const uint16_t head = qv::read_u16(rdram, head_address);  // sign, exponent, top fraction bits
    const int32_t biased = (head & 0x7FF0) >> 4;

    if (biased == 0x7FF) {
        qv::write_s16(rdram, exponent_out, 0);
        bool fraction = (head & 0x000F) != 0 || qv::read_u16(rdram, head_address + 2) != 0 ||
                        qv::read_u32(rdram, head_address + 4) != 0;
        qv::return_s32(ctx, fraction ? kNotANumber : 1);
        return;
    }
    if (biased > 0) {
        qv::write_u16(rdram, head_address, static_cast<uint16_t>((head & ~0x7FF0u) | (0x3FFu << 4)));
        qv::write_s16(rdram, exponent_out, static_cast<int16_t>(biased - 0x3FE));
        qv::return_s32(ctx, kFinite);
        return;
    }
    qv::write_s16(rdram, exponent_out, 0);
    qv::return_s32(ctx, 0);
}

// a0 `PrintField` (a double in value), a1 conversion 'e', 'E', 'f', 'g' or 'G'.
QV_GUEST_FUNCTION(0x802E31C0, _Ldtob) {
    const PrintField field(rdram, ctx->u32(qv::reg::a0));
    const uint8_t conversion = static_cast<uint8_t>(ctx->u32(qv::reg::a1));
    qv::GuestStackFrame frame(rdram, ctx, kLdtobFrameSize);
    const uint32_t exponent_out = frame.at(kLdtobExponentOffset);
    const uint32_t quotient_record = frame.at(kLdtobQuotientOffset);
    const uint32_t buffer = frame.at(kLdtobBufferOffset);

    // 1. A copy of the value (_Ldunscale rewrites the record's) and the precision.
    double value = field.real();
    if (field.get(PrintField::prec) < 0) field.set(PrintField::prec, 6);
    else if (field.get(PrintField::prec) == 0 && is_general(conversion)) field.set(PrintField::prec, 1);
    const int32_t prec = field.get(PrintField::prec);

    // 2. Infinity and not-a-number print as their three-character texts.
    qv::call_guest(rdram, ctx, _Ldunscale, exponent_out, field.address());
    const int32_t kind = qv::result_s32(ctx);
    if (kind > 0) {
        uint32_t name = kind == kNotANumber ? qv::print::kNanText : qv::print::kInfText;
        copy_bytes(rdram, ctx, field.text_address(), name, 3);
        field.set(PrintField::textLen, 3);
        return;
    }

    // 3. Zero (and a subnormal value) has no significant digit.
    uint32_t digits = buffer;
    int32_t nsig = 0;
    int32_t xexp = 0;
    if (kind == kFinite) {
        // 4. The decimal exponent estimated from the binary one (30103 / 100000 for log10 2).
        if (value < 0) value = -value;
        xexp = qv::read_s16(rdram, exponent_out) * 30103 / 100000 - 4;

        // 5. Scale by powers of ten to below 10^8.
        if (xexp < 0) {
            int32_t n = (3 - xexp) & ~3;
            xexp = -n;
            for (uint32_t i = 0; n > 0; n >>= 1, ++i) {
                if (n & 1) value *= qv::read_f64(rdram, qv::print::kPowersOfTen.at(i));
            }
        } else if (xexp > 0) {
            double factor = 1.0;
            xexp &= ~3;
            for (int32_t n = xexp, i = 0; n > 0; n >>= 1, ++i) {
                if (n & 1) factor *= qv::read_f64(rdram, qv::print::kPowersOfTen.at(static_cast<uint32_t>(i)));
            }
            value /= factor;
        }

        // 6-7. Eight digits at a time after a spare '0' that takes a carry.
        int32_t gen = prec + (conversion == 'f' ? xexp + 10 : 6);
        if (gen > kMaxDigits) gen = kMaxDigits;
        uint32_t end = buffer;
        qv::write_u8(rdram, end++, '0');
        while (gen > 0 && value > 0) {
            int32_t lo = qv::trunc_w(value);
            gen -= kDigitsPerChunk;
            if (gen > 0) value = (value - lo) * qv::print::kTenToTheEighth.get(rdram);
            uint32_t at = end + kDigitsPerChunk;
            for (int32_t j = 0; j < kDigitsPerChunk; ++j) {
                uint8_t digit = '0';
                if (lo > 0) {
                    qv::call_guest(rdram, ctx, ldiv, quotient_record, lo, 10);
                    lo = qv::read_s32(rdram, quotient_record);
                    digit = static_cast<uint8_t>('0' + qv::read_s32(rdram, quotient_record + 4));
                }
                qv::write_u8(rdram, --at, digit);
            }
            end += kDigitsPerChunk;
        }

        // 8. Skip leading zeros; the first buffered digit has exponent xexp + 7.
        gen = static_cast<int32_t>(end - (buffer + 1));
        digits = buffer + 1;
        xexp += 7;
        while (gen > 0 && qv::read_u8(rdram, digits) == '0') {
            ++digits;
            --gen;
            --xexp;
        }

        // 9. The significant digits wanted.
        nsig = prec + (conversion == 'f' ? xexp + 1 : (conversion == 'e' || conversion == 'E') ? 1 : 0);
        if (gen < nsig) nsig = gen;

        // 10. Round at the last kept digit.
        if (nsig > 0) {
            uint8_t drop = nsig < gen && qv::read_u8(rdram, offset_by(digits, nsig)) >= '5' ? '9' : '0';
            int32_t n = nsig;
            while (qv::read_u8(rdram, offset_by(digits, --n)) == drop) --nsig;  // the spare '0' stops it
            if (drop == '9') {
                uint32_t last = offset_by(digits, n);
                qv::write_u8(rdram, last, static_cast<uint8_t>(qv::read_u8(rdram, last) + 1));
            }
            if (n < 0) {
                --digits;
                ++nsig;
                ++xexp;
            }
        }
    }

    // 11. Lay the digits out.
    qv::call_guest(rdram, ctx, _Genld, field.address(), static_cast<uint32_t>(conversion), digits, nsig, xexp);
}

// a0 `PrintField`, a1 conversion, a2 digits, a3 significant-digit count (16-bit),
// sp+16 decimal exponent of the first digit (16-bit, low half of the word).
QV_GUEST_FUNCTION(0x802E38A0, _Genld) {
    const PrintField field(rdram, ctx->u32(qv::reg::a0));
    uint8_t conversion = static_cast<uint8_t>(ctx->u32(qv::reg::a1));
    uint32_t digits = ctx->u32(qv::reg::a2);
    int32_t nsig = static_cast<int16_t>(ctx->u32(qv::reg::a3));
    int32_t xexp = qv::read_s16(rdram, ctx->u32(qv::reg::sp) + 16 + 2);

    const uint32_t text = field.text_address();
    const bool alternate = field.has_flag(qv::print::kFlagAlternate);
    int32_t prec = field.get(PrintField::prec);
    auto text_end = [&] { return offset_by(text, field.get(PrintField::textLen)); };

    // 1. No significant digit: the one-digit text "0".
    if (nsig <= 0) {
        nsig = 1;
        digits = qv::print::kZeroDigitText;
    }

    if (conversion == 'f' || (is_general(conversion) && -4 <= xexp && xexp < prec)) {
        // 3. Fixed style; xexp becomes the count of digits before the point.
        ++xexp;
        if (is_general(conversion)) {
            if (!alternate && nsig < prec) prec = nsig;
            prec -= xexp;
            if (prec < 0) prec = 0;
        }
        if (xexp <= 0) {
            field.append_text('0');
            if (prec > 0 || alternate) field.append_text('.');
            if (prec < -xexp) xexp = -prec;
            field.set(PrintField::textZeros, -xexp);
            prec += xexp;
            if (prec < nsig) nsig = prec;
            copy_bytes(rdram, ctx, text_end(), digits, nsig);
            field.set(PrintField::tailLen, nsig);
            field.set(PrintField::tailZeros, prec - nsig);
        } else if (nsig < xexp) {
            copy_bytes(rdram, ctx, text_end(), digits, nsig);
            field.add(PrintField::textLen, nsig);
            field.set(PrintField::textZeros, xexp - nsig);
            if (prec > 0 || alternate) {
                qv::write_u8(rdram, text_end(), '.');
                field.set(PrintField::tailLen, 1);
            }
            field.set(PrintField::tailZeros, prec);
        } else {
            copy_bytes(rdram, ctx, text_end(), digits, xexp);
            field.add(PrintField::textLen, xexp);
            nsig -= xexp;
            if (prec > 0 || alternate) field.append_text('.');
            if (prec < nsig) nsig = prec;
            copy_bytes(rdram, ctx, text_end(), offset_by(digits, xexp), nsig);
            field.add(PrintField::textLen, nsig);
            field.set(PrintField::textZeros, prec - nsig);
        }
    } else {
        // 4. Exponential style.
        if (is_general(conversion)) {
            if (!alternate && nsig < prec) prec = nsig;
            if (--prec < 0) prec = 0;
            conversion = conversion == 'g' ? 'e' : 'E';
        }
        field.append_text(qv::read_u8(rdram, digits));
        if (prec > 0 || alternate) field.append_text('.');
        if (prec > 0) {
            int32_t more = nsig - 1;
            if (prec < more) more = prec;
            copy_bytes(rdram, ctx, text_end(), digits + 1, more);
            field.add(PrintField::textLen, more);
            field.set(PrintField::textZeros, prec - more);
        }

        const uint32_t exponent = text_end();
        uint32_t at = exponent;
        qv::write_u8(rdram, at++, conversion);
        if (xexp >= 0) {
            qv::write_u8(rdram, at++, '+');
        } else {
            qv::write_u8(rdram, at++, '-');
            xexp = -xexp;
        }
        if (xexp >= 100) {
            if (xexp >= 1000) {
                qv::write_u8(rdram, at++, static_cast<uint8_t>('0' + xexp / 1000));
                xexp %= 1000;
            }
            qv::write_u8(rdram, at++, static_cast<uint8_t>('0' + xexp / 100));
            xexp %= 100;
        }
        qv::write_u8(rdram, at++, static_cast<uint8_t>('0' + xexp / 10));
        qv::write_u8(rdram, at++, static_cast<uint8_t>('0' + xexp % 10));
        field.set(PrintField::tailLen, static_cast<int32_t>(at - exponent));
    }
    field.set(PrintField::prec, prec);

    // 5. Zero padding up to the width.
    if ((field.get(PrintField::flags) & (qv::print::kFlagZero | qv::print::kFlagMinus)) == qv::print::kFlagZero) {
        int32_t laid_out = field.get(PrintField::prefixLen) + field.get(PrintField::textLen) +
                           field.get(PrintField::textZeros) + field.get(PrintField::tailLen) +
                           field.get(PrintField::tailZeros);
        if (laid_out < field.get(PrintField::width)) {
            field.set(PrintField::prefixZeros, field.get(PrintField::width) - laid_out);
        }
    }
}
