// The reference of the benchmarks that measure a frame's display-list work:
// one plain pass over the frame's display-list words, each command's two words
// read in order and folded into a running sum, with no dispatch and no state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qv::bench {

// `commands` commands, two words each, from a generator seeded with `seed`.
std::vector<uint32_t> display_list_words(uint64_t commands, uint64_t seed);

uint64_t display_list_pass(std::span<const uint32_t> words);

}  // namespace qv::bench
