// The format engine: sprintf and its output routine, _Printf, and the field
// formatter that turns one conversion's argument into a laid-out field.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/libc/print_field.h"

using qv::print::PrintField;

namespace {

constexpr uint32_t kProutSprintf = 0x802D6ACC;

// _Printf's frame: the outgoing argument words, the `PrintField`, the 32-byte
// prefix buffer and the argument-list pointer that the field formatter updates.
constexpr uint32_t kPrintfFrameSize = 0x70;
constexpr uint32_t kFieldOffset = 0x10;
constexpr uint32_t kPrefixBufferOffset = kFieldOffset + PrintField::kSize;  // 0x48, 32 bytes
constexpr uint32_t kArgListOffset = kPrefixBufferOffset + 32;               // 0x68

constexpr uint32_t kSprintfFrameSize = 0x20;

constexpr int32_t kMaxWidthBeforeDigit = 999;  // a digit is added only below this

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// Takes the next word argument: the list pointer is rounded up to 4.
uint32_t next_word_argument(uint8_t* rdram, uint32_t arg_list_address) {
    uint32_t ap = (qv::read_u32(rdram, arg_list_address) + 3) & ~3u;
    qv::write_u32(rdram, arg_list_address, ap + 4);
    return qv::read_u32(rdram, ap);
}

// Takes the next 64-bit integer or double: the list pointer is rounded up to 8.
uint64_t next_doubleword_argument(uint8_t* rdram, uint32_t arg_list_address) {
    uint32_t ap = (qv::read_u32(rdram, arg_list_address) + 7) & ~7u;
    qv::write_u32(rdram, arg_list_address, ap + 8);
    return qv::read_u64(rdram, ap);
}

// The output side of one _Printf call: the routine (through the lookup), its
// state pointer, and the count kept in the field's `nchar`.
class PrintOutput {
public:
    PrintOutput(uint8_t* rdram, GuestCpuContext* ctx, uint32_t routine, uint32_t state, const PrintField& field)
        : rdram_(rdram), ctx_(ctx), routine_(routine), state_(state), field_(field) {}

    // Emits a run; false when the output routine failed (returned 0).
    bool emit(uint32_t run, int32_t length) {
        if (length <= 0) return true;
        qv::call_guest_indirect(rdram_, ctx_, routine_, state_, run, length);
        state_ = qv::result_u32(ctx_);
        if (state_ == 0) return false;
        field_.add(PrintField::nchar, length);
        return true;
    }

    // Emits count bytes of a 32-byte padding run, in pieces of at most 32.
    bool pad(uint32_t run, int32_t count) {
        while (count > 0) {
            int32_t piece = std::min(count, qv::print::kPadRun);
            if (!emit(run, piece)) return false;
            count -= piece;
        }
        return true;
    }

    int32_t count() const { return field_.get(PrintField::nchar); }

private:
    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t routine_;
    uint32_t state_;
    const PrintField& field_;
};

// Reads a decimal width or precision: a digit counts only while the value so far is below 999.
int32_t read_decimal(const uint8_t* rdram, uint32_t& format) {
    int32_t number = 0;
    for (uint8_t c = qv::read_u8(rdram, format); is_digit(c); c = qv::read_u8(rdram, ++format)) {
        if (number < kMaxWidthBeforeDigit) number = number * 10 + (c - '0');
    }
    return number;
}

// Whether c is in the zero-terminated guest set at `set`, by strchr; the
// terminator never counts, so the engine stops at the end of the format.
uint32_t find_in_set(uint8_t* rdram, GuestCpuContext* ctx, uint32_t set, uint8_t c) {
    if (c == 0) return 0;
    qv::call_guest(rdram, ctx, strchr, set, static_cast<uint32_t>(c));
    return qv::result_u32(ctx);
}

void put_prefix_byte(uint8_t* rdram, const PrintField& field, uint32_t prefix, uint8_t c) {
    qv::write_u8(rdram, prefix + static_cast<uint32_t>(field.get(PrintField::prefixLen)), c);
    field.add(PrintField::prefixLen, 1);
}

// The sign prefix of a signed conversion: '-', or '+' with flag 0x02, or ' ' with 0x01.
void put_sign(uint8_t* rdram, const PrintField& field, uint32_t prefix, bool negative) {
    uint8_t sign = 0;
    if (negative) sign = '-';
    else if (field.has_flag(qv::print::kFlagPlus)) sign = '+';
    else if (field.has_flag(qv::print::kFlagSpace)) sign = ' ';
    if (sign != 0) put_prefix_byte(rdram, field, prefix, sign);
}

// The field's text follows the prefix in the same buffer.
void text_after_prefix(const PrintField& field, uint32_t prefix) {
    field.set_text_address(prefix + static_cast<uint32_t>(field.get(PrintField::prefixLen)));
}

}  // namespace

// a0 destination, a1 format, a2/a3 and the stack: the arguments. Returns the
// count written, without the terminator.
QV_GUEST_FUNCTION(0x802D6A60, sprintf) {
    uint32_t destination = ctx->u32(qv::reg::a0);
    uint32_t format = ctx->u32(qv::reg::a1);
    // a2 and a3 go to their home slots so that every variadic argument lies in one run.
    uint32_t entry_sp = ctx->u32(qv::reg::sp);
    qv::write_u32(rdram, entry_sp + 8, ctx->u32(qv::reg::a2));
    qv::write_u32(rdram, entry_sp + 12, ctx->u32(qv::reg::a3));
    uint32_t arg_list = entry_sp + 8;

    qv::GuestStackFrame frame(rdram, ctx, kSprintfFrameSize);
    qv::call_guest(rdram, ctx, _Printf, kProutSprintf, destination, format, arg_list);
    int32_t written = qv::result_s32(ctx);
    if (written >= 0) qv::write_u8(rdram, destination + static_cast<uint32_t>(written), 0);
    qv::return_s32(ctx, written);
}

// sprintf's output routine: a0 destination, a1 run, a2 count; returns destination + count.
QV_GUEST_FUNCTION(0x802D6ACC, proutSprintf) {
    uint32_t destination = ctx->u32(qv::reg::a0);
    uint32_t source = ctx->u32(qv::reg::a1);
    uint32_t count = ctx->u32(qv::reg::a2);
    qv::call_guest(rdram, ctx, memcpy, destination, source, count);
    qv::return_u32(ctx, destination + count);
}

// a0 output routine, a1 its state, a2 format, a3 argument-list pointer; returns
// the count emitted.
QV_GUEST_FUNCTION(0x802DCBB0, _Printf) {
    uint32_t routine = ctx->u32(qv::reg::a0);
    uint32_t state = ctx->u32(qv::reg::a1);
    uint32_t format = ctx->u32(qv::reg::a2);
    uint32_t arg_list = ctx->u32(qv::reg::a3);

    qv::GuestStackFrame frame(rdram, ctx, kPrintfFrameSize);
    const PrintField field(rdram, frame.at(kFieldOffset));
    const uint32_t prefix = frame.at(kPrefixBufferOffset);
    const uint32_t arg_list_address = frame.at(kArgListOffset);
    qv::write_u32(rdram, arg_list_address, arg_list);
    field.set(PrintField::nchar, 0);
    PrintOutput out(rdram, ctx, routine, state, field);

    for (;;) {
        // 1. The bytes up to the next '%' or the terminator, as one run.
        uint32_t run_end = format;
        uint8_t c = qv::read_u8(rdram, run_end);
        while (c != '%' && c != 0) c = qv::read_u8(rdram, ++run_end);
        if (!out.emit(format, static_cast<int32_t>(run_end - format))) break;
        if (c == 0) break;
        format = run_end + 1;

        // 2. Flags, each looked up in the guest tables.
        field.set(PrintField::flags, 0);
        for (uint32_t at; (at = find_in_set(rdram, ctx, qv::print::kFlagChars, qv::read_u8(rdram, format))) != 0;
             ++format) {
            int32_t bit = qv::read_s32(rdram, qv::print::kFlagBits.at(at - qv::print::kFlagChars));
            field.set(PrintField::flags, field.get(PrintField::flags) | bit);
        }

        // 3. Width.
        if (qv::read_u8(rdram, format) == '*') {
            int32_t width = static_cast<int32_t>(next_word_argument(rdram, arg_list_address));
            if (width < 0) {
                width = qv::neg32(width);
                field.set(PrintField::flags, field.get(PrintField::flags) | qv::print::kFlagMinus);
            }
            field.set(PrintField::width, width);
            ++format;
        } else {
            field.set(PrintField::width, read_decimal(rdram, format));
        }

        // 4. Precision: -1 when none is given.
        if (qv::read_u8(rdram, format) != '.') {
            field.set(PrintField::prec, -1);
        } else if (qv::read_u8(rdram, ++format) == '*') {
            field.set(PrintField::prec, static_cast<int32_t>(next_word_argument(rdram, arg_list_address)));
            ++format;
        } else {
            field.set(PrintField::prec, read_decimal(rdram, format));
        }

        // 5. Size qualifier; "ll" is kept as 'L'.
        uint8_t qualifier = qv::read_u8(rdram, format);
        if (find_in_set(rdram, ctx, qv::print::kQualifierChars, qualifier) != 0) {
            ++format;
            if (qualifier == 'l' && qv::read_u8(rdram, format) == 'l') {
                qualifier = 'L';
                ++format;
            }
        } else {
            qualifier = 0;
        }
        field.set_qualifier(qualifier);

        // A '%' that the terminator cuts short prints nothing and ends the format.
        uint8_t conversion = qv::read_u8(rdram, format);
        if (conversion == 0) break;

        // 6. The field formatter fills the record.
        qv::call_guest(rdram, ctx, func_802DD3DC, field.address(), arg_list_address, static_cast<uint32_t>(conversion),
                       prefix);

        // 7. What remains of the width is owed as padding spaces.
        int32_t laid_out = field.get(PrintField::prefixLen) + field.get(PrintField::prefixZeros) +
                           field.get(PrintField::textLen) + field.get(PrintField::textZeros) +
                           field.get(PrintField::tailLen) + field.get(PrintField::tailZeros);
        field.add(PrintField::width, qv::neg32(laid_out));

        // 8. The field's pieces in order.
        const bool left = field.has_flag(qv::print::kFlagMinus);
        const uint32_t text = field.text_address();
        const int32_t text_len = field.get(PrintField::textLen);
        bool ok = (left || out.pad(qv::print::kSpaces, field.get(PrintField::width))) &&
                  out.emit(prefix, field.get(PrintField::prefixLen)) &&
                  out.pad(qv::print::kZeros, field.get(PrintField::prefixZeros)) && out.emit(text, text_len) &&
                  out.pad(qv::print::kZeros, field.get(PrintField::textZeros)) &&
                  out.emit(text + static_cast<uint32_t>(text_len), field.get(PrintField::tailLen)) &&
                  out.pad(qv::print::kZeros, field.get(PrintField::tailZeros)) &&
                  (!left || out.pad(qv::print::kSpaces, field.get(PrintField::width)));
        if (!ok) break;

        // 10. Go on after the conversion character.
        ++format;
    }
    qv::return_s32(ctx, out.count());
}

// a0 `PrintField`, a1 address of the argument-list pointer, a2 conversion
// character, a3 prefix buffer.
QV_GUEST_FUNCTION(0x802DD3DC, func_802DD3DC) {
    const PrintField field(rdram, ctx->u32(qv::reg::a0));
    const uint32_t arg_list_address = ctx->u32(qv::reg::a1);
    const uint8_t conversion = static_cast<uint8_t>(ctx->u32(qv::reg::a2));
    const uint32_t prefix = ctx->u32(qv::reg::a3);
    const uint8_t qualifier = field.qualifier();

    for (uint32_t count : {PrintField::prefixLen, PrintField::prefixZeros, PrintField::textLen, PrintField::textZeros,
                           PrintField::tailLen, PrintField::tailZeros}) {
        field.set(count, 0);
    }

    switch (conversion) {
        case 'c':
            put_prefix_byte(rdram, field, prefix, static_cast<uint8_t>(next_word_argument(rdram, arg_list_address)));
            break;

        case 'd':
        case 'i': {
            int64_t value;
            if (qualifier == 'L') {
                value = static_cast<int64_t>(next_doubleword_argument(rdram, arg_list_address));
            } else {
                value = static_cast<int32_t>(next_word_argument(rdram, arg_list_address));
                if (qualifier == 'h') value = static_cast<int16_t>(value);
            }
            field.set_integer(static_cast<uint64_t>(value));
            put_sign(rdram, field, prefix, value < 0);
            text_after_prefix(field, prefix);
            qv::call_guest(rdram, ctx, _Litob, field.address(), static_cast<uint32_t>(conversion));
            break;
        }

        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            uint64_t value;
            if (qualifier == 'L') {
                value = next_doubleword_argument(rdram, arg_list_address);
            } else {
                value = next_word_argument(rdram, arg_list_address);
                if (qualifier == 'h') value &= 0xFFFF;
            }
            field.set_integer(value);
            if (field.has_flag(qv::print::kFlagAlternate)) {
                put_prefix_byte(rdram, field, prefix, '0');
                if (conversion == 'x' || conversion == 'X') put_prefix_byte(rdram, field, prefix, conversion);
            }
            text_after_prefix(field, prefix);
            qv::call_guest(rdram, ctx, _Litob, field.address(), static_cast<uint32_t>(conversion));
            break;
        }

        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            uint64_t bits = next_doubleword_argument(rdram, arg_list_address);
            field.set_integer(bits);
            put_sign(rdram, field, prefix, (bits >> 63) != 0);  // also -0 and a negative not-a-number
            text_after_prefix(field, prefix);
            qv::call_guest(rdram, ctx, _Ldtob, field.address(), static_cast<uint32_t>(conversion));
            break;
        }

        case 'n': {
            uint32_t target = next_word_argument(rdram, arg_list_address);
            int32_t nchar = field.get(PrintField::nchar);
            if (qualifier == 'h') qv::write_s16(rdram, target, static_cast<int16_t>(nchar));
            else if (qualifier == 'L') qv::write_s64(rdram, target, nchar);
            else qv::write_s32(rdram, target, nchar);
            break;
        }

        case 'p': {
            // A guest address sign-extends: 0x80000000 and above print with eight leading 'f's.
            int64_t pointer = static_cast<int32_t>(next_word_argument(rdram, arg_list_address));
            field.set_integer(static_cast<uint64_t>(pointer));
            text_after_prefix(field, prefix);
            qv::call_guest(rdram, ctx, _Litob, field.address(), static_cast<uint32_t>('x'));
            break;
        }

        case 's': {
            uint32_t string = next_word_argument(rdram, arg_list_address);
            field.set_text_address(string);
            qv::call_guest(rdram, ctx, strlen, string);
            int32_t length = qv::result_s32(ctx);
            int32_t prec = field.get(PrintField::prec);
            if (prec >= 0 && prec < length) length = prec;
            field.set(PrintField::textLen, length);
            break;
        }

        default:  // '%' and every other character stand for themselves
            put_prefix_byte(rdram, field, prefix, conversion);
            break;
    }
}
