// Fuzz target: the reading of "eeprom.bin" in its raw and record forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

#include "host/persistence/eeprom_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::EepromImage image;
    try {
        image = qv::parse_eeprom_bytes(std::span<const uint8_t>(data, size));
    } catch (const std::exception&) {
        return 0;  // a clear error
    }
    // What is read is what its record gives back.
    auto record = qv::make_eeprom_record(image);
    if (qv::parse_eeprom_bytes(record) != image) {
        std::abort();
    }
    return 0;
}
