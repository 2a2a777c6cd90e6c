// JSON user files ("settings.json", "controls.json"): at most 64 KiB, parsed
// strictly (no comments), written with an indent of 2 and a final newline,
// and kept with a ".bak" twin like every user file.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/persistence/backed_up_file.h"

namespace qv {

inline constexpr size_t kJsonFileLimit = 65536;

// Parses the bytes as one JSON document; throws nlohmann::json's errors.
nlohmann::json parse_json_bytes(std::span<const uint8_t> bytes);

// The document's text (sorted keys, indent 2, UTF-8, one final newline);
// throws std::runtime_error(too_large_message) above 64 KiB.
std::vector<uint8_t> dump_json_bytes(const nlohmann::json& value, const std::string& too_large_message);

// The backed-up file format of a JSON document. A document is usable when it
// parses and `check` accepts it (check throws otherwise); the fresh value is
// an empty object.
FileFormat<nlohmann::json> json_file_format(std::function<void(const nlohmann::json&)> check,
                                            std::string invalid_message, std::string too_large_message);

}  // namespace qv
