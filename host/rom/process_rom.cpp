#include "host/rom/process_rom.h"

namespace qv {
namespace {

RomBytes& rom_storage() {
    static RomBytes rom;
    return rom;
}

}  // namespace

void set_process_rom(RomBytes rom) { rom_storage() = std::move(rom); }

std::span<const uint8_t> process_rom() { return rom_storage(); }

}  // namespace qv
