// Fuzz target: a texture pack's replacement database ("kiln.json" in the pack).
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "renderer/textures/replacement_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kiln::ReplacementDatabase database;
    try {
        database.read(nlohmann::json::parse(data, data + size));
    } catch (const std::exception&) {
        return 0;  // logged as a JSON error by the pack loader
    }
    database.buildHashMaps();
    for (const Kiln::ReplacementTexture& texture : database.textures) {
        database.resolveOperation(texture.path, texture.operation);
        database.resolveShift(texture.path, texture.shift);
    }
    // A database read is the database its own document gives back.
    const nlohmann::json written = database.write();
    Kiln::ReplacementDatabase reread;
    reread.read(written);
    if (reread.write() != written) std::abort();
    return 0;
}
