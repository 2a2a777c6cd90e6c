// A level's block as the level start's data loader (func_8025615C) reads it
// from an image: the level's range of the game's level table by cartridge
// DMA, its two gzip members inflated into guest memory.
#pragma once

#include <cstdint>
#include <vector>

struct GuestCpuContext;

namespace qv::test {

// The bytes the loader leaves at `destination`, as many as its size word
// reports: empty when the level's range holds no gzip member. `image`
// becomes the image cartridge DMA reads, the inflate tables are seeded, and
// the DMA and its reply queue are synchronous stand-ins for the call.
std::vector<uint8_t> loaded_level_block(uint8_t* rdram, GuestCpuContext* ctx, const std::vector<uint8_t>& image,
                                        uint32_t level, uint32_t destination);

}  // namespace qv::test
