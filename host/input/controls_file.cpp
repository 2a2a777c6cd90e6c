#include "host/input/controls_file.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/input/controls_json.h"
#include "host/persistence/backed_up_file.h"
#include "host/persistence/json_file.h"

namespace qv {
namespace {

// A usable file: its document and its exact text. A save copies the text
// itself to the backup, so the backup is the file as the player left it.
struct ControlsDocument {
    nlohmann::json document;
    std::vector<uint8_t> text;
};

constexpr const char* kTooLarge = "Controls exceed the 64 KiB limit";

const FileFormat<ControlsDocument>& controls_file_format() {
    static const FileFormat<ControlsDocument> format{
        kControlsFileLimit,
        [](std::span<const uint8_t> bytes) {
            ControlsDocument file{parse_json_bytes(bytes), {bytes.begin(), bytes.end()}};
            controls_from_json(file.document);
            return file;
        },
        [](const ControlsDocument& file) { return file.text; },
        [] {
            return ControlsDocument{nlohmann::json::object(), {}};
        },
        "Controls and backup are invalid; restore a valid controls.json",
    };
    return format;
}

}  // namespace

Controls load_controls(const std::filesystem::path& path) {
    return controls_from_json(load_backed_up_file(controls_file_format(), path).document);
}

void save_controls(const std::filesystem::path& path, const Controls& controls) {
    update_backed_up_file(controls_file_format(), path, [&controls](const ControlsDocument& loaded) {
        ControlsDocument updated;
        updated.document = controls_to_json(loaded.document, controls);
        updated.text = dump_json_bytes(updated.document, kTooLarge);
        controls_from_json(updated.document);
        return updated;
    });
}

}  // namespace qv
