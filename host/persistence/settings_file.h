// "settings.json": the PC settings with a ".bak" twin. Keys that are not
// settings keys are ignored on reading and carried over on writing.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "host/settings/settings.h"

namespace qv {

// The file's settings (defaults for absent keys), through the ".bak" rule;
// throws "Settings and backup are invalid; restore a valid settings.json".
Settings load_settings(const std::filesystem::path& path);

// Validates the record, keeps what a load returns now as ".bak" and writes the
// record merged over it.
void save_settings(const std::filesystem::path& path, const Settings& settings);

// A JSON object to validated settings; throws std::invalid_argument or
// std::runtime_error with the first failing rule's message.
Settings settings_from_json(const nlohmann::json& value);

// The integer under the key into `field`; an absent key leaves it alone.
void read_integer_setting(const nlohmann::json& object, const std::string& key, int32_t& field);

// The parsed document of a usable file (at most 64 KiB, valid JSON, valid
// settings), or nothing.
std::optional<nlohmann::json> try_read_settings_json(const std::filesystem::path& path);

// The document through the ".bak" rule; an empty object when neither exists.
nlohmann::json read_settings_json(const std::filesystem::path& path);

// Writes the document atomically; "Settings exceed the 64 KiB limit" when its
// text is larger.
void write_settings_json(const std::filesystem::path& path, const nlohmann::json& value);

// Parses a file's bytes as settings.json would be read (for the fuzz target).
Settings parse_settings_bytes(std::span<const uint8_t> bytes);

}  // namespace qv
