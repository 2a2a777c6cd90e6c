#include "host/rom/process_rom.h"

namespace qv {
namespace {

std::vector<uint8_t>& rom_storage() {
    static std::vector<uint8_t> rom;
    return rom;
}

}  // namespace

void set_process_rom(std::vector<uint8_t> rom) { rom_storage() = std::move(rom); }

std::span<const uint8_t> process_rom() { return rom_storage(); }

}  // namespace qv
