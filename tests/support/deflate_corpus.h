// Data to compress for the DEFLATE decoder's tests and its benchmark, a
// stand-in for the game's level data: text-like runs, repeats at many
// distances and incompressible stretches. The same size and seed always give
// the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::test {

std::vector<uint8_t> deflate_corpus(size_t size, uint32_t seed);

}  // namespace qv::test
