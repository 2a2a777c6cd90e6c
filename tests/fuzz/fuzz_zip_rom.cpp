// Fuzz target: taking the cartridge image out of a ZIP archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "host/rom/rom_image.h"
#include "host/rom/zip_rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > qv::kRomInputLimit) return 0;
    try {
        qv::RomBytes image = qv::extract_zip_rom(qv::RomBytes(data, data + size));
        if (image.size() != qv::kRomSize) std::abort();  // an accepted archive yields the whole image
    } catch (const std::exception&) {
        return 0;  // a clear error
    }
    return 0;
}
