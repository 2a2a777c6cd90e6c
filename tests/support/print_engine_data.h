// The format engine's tables in the game's data segment (the flag and size
// characters, the padding runs, the digits, the powers of ten and the texts
// of the special values), written at their guest addresses as the ROM's data
// holds them.
#pragma once

#include <cstdint>

namespace qv::test {

void write_print_engine_data(uint8_t* rdram);

}  // namespace qv::test
