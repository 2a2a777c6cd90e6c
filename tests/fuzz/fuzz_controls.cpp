// Fuzz target: the reading of "controls.json".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

#include "host/input/controls.h"
#include "host/input/controls_file.h"
#include "host/input/controls_json.h"
#include "host/persistence/json_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > qv::kControlsFileLimit) return 0;  // refused by size before parsing
    nlohmann::json document;
    qv::Controls controls;
    try {
        document = qv::parse_json_bytes(std::span<const uint8_t>(data, size));
        controls = qv::controls_from_json(document);
    } catch (const std::exception&) {
        return 0;  // a clear error
    }
    // Valid controls survive being written into their own document: each device's
    // bindings in their order (the order across devices is not kept).
    nlohmann::json written;
    try {
        written = qv::controls_to_json(document, controls);
    } catch (const std::exception&) {
        return 0;  // a binding without a portable name
    }
    const qv::Controls reread = qv::controls_from_json(written);
    for (int action = 0; action < qv::kLogicalActionCount; ++action) {
        for (int device : {qv::kDeviceKeyboard, qv::kDeviceController}) {
            if (qv::device_bindings(reread, action, device) != qv::device_bindings(controls, action, device)) {
                std::abort();
            }
        }
    }
    return 0;
}
