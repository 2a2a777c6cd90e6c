#include "tests/support/print_engine_data.h"

#include <string_view>

#include "core/guest/guest_memory.h"
#include "translated/libc/print_field.h"

namespace qv::test {
namespace {

// The characters, without a terminator.
void write_characters(uint8_t* rdram, uint32_t address, std::string_view text) {
    for (char c : text) write_u8(rdram, address++, static_cast<uint8_t>(c));
}

}  // namespace

void write_print_engine_data(uint8_t* rdram) {
    namespace P = ::qv::print;
    write_characters(rdram, P::kQualifierChars, std::string_view("hlL", 4));
    write_characters(rdram, P::kFlagChars, std::string_view(" +-#0", 6));
    const uint32_t bits[] = {P::kFlagSpace, P::kFlagPlus, P::kFlagMinus, P::kFlagAlternate, P::kFlagZero, 0};
    for (uint32_t i = 0; i < 6; ++i) write_u32(rdram, P::kFlagBits.at(i), bits[i]);
    for (int32_t i = 0; i < P::kPadRun; ++i) {
        write_u8(rdram, P::kSpaces + static_cast<uint32_t>(i), ' ');
        write_u8(rdram, P::kZeros + static_cast<uint32_t>(i), '0');
    }
    write_characters(rdram, P::kLowerDigits, "0123456789abcdef");
    write_characters(rdram, P::kUpperDigits, "0123456789ABCDEF");
    double power = 10.0;
    for (uint32_t i = 0; i < 9; ++i) {  // 10^(2^i)
        write_f64(rdram, P::kPowersOfTen.at(i), power);
        power *= power;
    }
    write_characters(rdram, P::kNanText, "NaN");
    write_characters(rdram, P::kInfText, "Inf");
    write_characters(rdram, P::kZeroDigitText, std::string_view("0", 2));
    write_f64(rdram, P::kTenToTheEighth.address, 1e8);
}

}  // namespace qv::test
