#include "bench/display_list_pass.h"

#include <random>

namespace qv::bench {

std::vector<uint32_t> display_list_words(uint64_t commands, uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::vector<uint32_t> words(commands * 2);
    for (uint32_t& word : words) word = static_cast<uint32_t>(generator());
    return words;
}

uint64_t display_list_pass(std::span<const uint32_t> words) {
    uint64_t sum = 0;
    for (size_t i = 0; i + 1 < words.size(); i += 2) sum = sum * 31 + (words[i] >> 24) + words[i + 1];
    return sum;
}

}  // namespace qv::bench
