// The verified cartridge image that cartridge DMA reads, set once at start-up.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

void set_process_rom(std::vector<uint8_t> rom);

// Empty until start-up has verified the image.
std::span<const uint8_t> process_rom();

}  // namespace qv
