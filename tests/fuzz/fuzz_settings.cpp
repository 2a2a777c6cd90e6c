// Fuzz target: the reading of "settings.json".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

#include "host/persistence/json_file.h"
#include "host/persistence/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    qv::Settings settings;
    try {
        settings = qv::parse_settings_bytes(bytes);
    } catch (const std::exception&) {
        return 0;  // a clear error
    }
    // A valid file's settings survive their own round trip.
    nlohmann::json written = {{"schema", 1},
                              {"scale", settings.scale},
                              {"wide", settings.wide},
                              {"fullscreen", settings.fullscreen},
                              {"mute", settings.mute},
                              {"refresh", settings.refresh},
                              {"msaa", settings.msaa},
                              {"volume", settings.volume},
                              {"presentation", settings.presentation},
                              {"texture", settings.texture},
                              {"family", settings.family}};
    if (!(qv::parse_settings_bytes(qv::dump_json_bytes(written, "too large")) == settings)) {
        std::abort();
    }
    return 0;
}
