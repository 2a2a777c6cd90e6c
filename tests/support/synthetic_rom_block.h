// A piece of game data in the synthetic image: where it lies and how many
// bytes the game reads of it.
#pragma once

#include <cstdint>

namespace qv::test {

struct SyntheticRomBlock {
    uint32_t rom;
    uint32_t stored_length;
};

}  // namespace qv::test
