// Fuzz target: the reading of "controller-pak.bin".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>

#include "host/persistence/controller_pak_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::PakNoteSlots slots;
    try {
        slots = qv::parse_controller_pak(std::span<const uint8_t>(data, size));
    } catch (const std::exception&) {
        return 0;  // a clear error
    }
    // The format has one spelling per Pak: a valid file is rewritten byte for byte.
    std::vector<uint8_t> written = qv::serialize_controller_pak(slots);
    if (written.size() != size || std::memcmp(written.data(), data, size) != 0) {
        std::abort();
    }
    if (qv::pak_free_bytes(slots) < 0) {
        std::abort();
    }
    return 0;
}
