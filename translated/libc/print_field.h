// `PrintField`: the guest record of one conversion of the format engine, a
// local of _Printf that the field formatter and the number conversions share
// by pointer. Fields are big-endian guest words at fixed offsets.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"

namespace qv::print {

// Flag bits, as the guest flag table gives them for ' ', '+', '-', '#', '0'.
inline constexpr int32_t kFlagSpace = 0x01;      // a space before a non-negative signed value
inline constexpr int32_t kFlagPlus = 0x02;       // a plus sign before a non-negative signed value
inline constexpr int32_t kFlagMinus = 0x04;      // left-justify
inline constexpr int32_t kFlagAlternate = 0x08;  // alternate form
inline constexpr int32_t kFlagZero = 0x10;       // pad with zeros

// Guest data the engine reads (the game's data segment, loaded from the ROM).
inline constexpr uint32_t kQualifierChars = 0x8030DE20;      // "hlL"
inline constexpr uint32_t kFlagChars = 0x8030DE24;           // the five flag characters
inline constexpr GuestVar<int32_t> kFlagBits{0x8030DE2C};    // the bit of each flag character, then 0
inline constexpr uint32_t kSpaces = 0x803077A0;              // 32 spaces
inline constexpr uint32_t kZeros = 0x803077C4;               // 32 '0' characters
inline constexpr int32_t kPadRun = 32;                       // bytes in each padding run
inline constexpr uint32_t kLowerDigits = 0x80307B50;         // 0-9, a-f
inline constexpr uint32_t kUpperDigits = 0x80307B64;         // 0-9, A-F
inline constexpr GuestVar<double> kPowersOfTen{0x8030E2F0};  // 10^(2^i), i = 0..8
inline constexpr uint32_t kNanText = 0x8030E338;
inline constexpr uint32_t kInfText = 0x8030E33C;
inline constexpr uint32_t kZeroDigitText = 0x8030E340;  // "0"
inline constexpr GuestVar<double> kTenToTheEighth{0x8030E348};

class PrintField {
public:
    // Field offsets.
    static constexpr uint32_t value = 0x00;  // 64-bit integer or the double's bits
    static constexpr uint32_t text = 0x08;
    static constexpr uint32_t prefixLen = 0x0C;
    static constexpr uint32_t prefixZeros = 0x10;
    static constexpr uint32_t textLen = 0x14;
    static constexpr uint32_t textZeros = 0x18;
    static constexpr uint32_t tailLen = 0x1C;
    static constexpr uint32_t tailZeros = 0x20;
    static constexpr uint32_t prec = 0x24;
    static constexpr uint32_t width = 0x28;
    static constexpr uint32_t nchar = 0x2C;
    static constexpr uint32_t flags = 0x30;
    static constexpr uint32_t qual = 0x34;
    static constexpr uint32_t kSize = 0x38;

    PrintField(uint8_t* rdram, uint32_t address) : rdram_(rdram), address_(address) {}

    uint32_t address() const { return address_; }

    int32_t get(uint32_t field) const { return read_s32(rdram_, address_ + field); }
    void set(uint32_t field, int32_t v) const { write_s32(rdram_, address_ + field, v); }
    void add(uint32_t field, int32_t delta) const { set(field, add32(get(field), delta)); }
    bool has_flag(int32_t flag) const { return (get(flags) & flag) != 0; }

    uint32_t text_address() const { return read_u32(rdram_, address_ + text); }
    void set_text_address(uint32_t guest_address) const { write_u32(rdram_, address_ + text, guest_address); }

    uint8_t qualifier() const { return read_u8(rdram_, address_ + qual); }
    void set_qualifier(uint8_t q) const { write_u8(rdram_, address_ + qual, q); }

    uint64_t integer() const { return read_u64(rdram_, address_ + value); }
    void set_integer(uint64_t v) const { write_u64(rdram_, address_ + value, v); }
    double real() const { return read_f64(rdram_, address_ + value); }
    void set_real(double v) const { write_f64(rdram_, address_ + value, v); }

    // Appends one byte to the field's text and counts it in textLen.
    void append_text(uint8_t c) const {
        write_u8(rdram_, text_address() + static_cast<uint32_t>(get(textLen)), c);
        add(textLen, 1);
    }

private:
    uint8_t* rdram_;
    uint32_t address_;
};

}  // namespace qv::print
