#include "host/persistence/settings_file.h"

#include <limits>
#include <stdexcept>

#include "core/files/atomic_write.h"
#include "host/persistence/backed_up_file.h"
#include "host/persistence/json_file.h"

namespace qv {
namespace {

constexpr const char* kTooLarge = "Settings exceed the 64 KiB limit";

const FileFormat<nlohmann::json>& settings_format() {
    static const FileFormat<nlohmann::json> format =
        json_file_format([](const nlohmann::json& value) { settings_from_json(value); },
                         "Settings and backup are invalid; restore a valid settings.json", kTooLarge);
    return format;
}

void read_boolean(const nlohmann::json& object, const char* key, bool& field) {
    auto found = object.find(key);
    if (found == object.end()) {
        return;
    }
    if (!found->is_boolean()) {
        throw std::invalid_argument("Setting must be boolean");
    }
    field = found->get<bool>();
}

void read_text(const nlohmann::json& object, const char* key, std::string& field) {
    auto found = object.find(key);
    if (found == object.end()) {
        return;
    }
    if (!found->is_string()) {
        throw std::invalid_argument("Setting must be text");
    }
    field = found->get<std::string>();
}

}  // namespace

void read_integer_setting(const nlohmann::json& object, const std::string& key, int32_t& field) {
    auto found = object.find(key);
    if (found == object.end()) {
        return;
    }
    if (found->is_number_unsigned()) {
        uint64_t value = found->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            throw std::invalid_argument("Integer setting is out of range");
        }
        field = static_cast<int32_t>(value);
        return;
    }
    if (found->is_number_integer()) {
        int64_t value = found->get<int64_t>();
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
            throw std::invalid_argument("Integer setting is out of range");
        }
        field = static_cast<int32_t>(value);
        return;
    }
    throw std::invalid_argument(key + " must be an integer");
}

Settings settings_from_json(const nlohmann::json& value) {
    if (!value.is_object()) {
        throw std::invalid_argument("Settings must be an object");
    }
    Settings settings;
    int32_t schema = 1;
    read_integer_setting(value, "schema", schema);
    if (schema != 1) {
        throw std::invalid_argument("Unsupported settings version");
    }
    if (auto scale = value.find("scale"); scale != value.end()) {
        if (!scale->is_number()) {
            throw std::invalid_argument("Scale must be a number");
        }
        settings.scale = scale->get<double>();
    }
    read_integer_setting(value, "refresh", settings.refresh);
    read_integer_setting(value, "msaa", settings.msaa);
    read_integer_setting(value, "volume", settings.volume);
    read_boolean(value, "wide", settings.wide);
    read_boolean(value, "fullscreen", settings.fullscreen);
    read_boolean(value, "mute", settings.mute);
    read_text(value, "presentation", settings.presentation);
    read_text(value, "texture", settings.texture);
    read_text(value, "family", settings.family);
    validate_settings(settings);
    return settings;
}

std::optional<nlohmann::json> try_read_settings_json(const std::filesystem::path& path) {
    return try_read_file(settings_format(), path);
}

nlohmann::json read_settings_json(const std::filesystem::path& path) {
    return load_backed_up_file(settings_format(), path);
}

Settings load_settings(const std::filesystem::path& path) { return settings_from_json(read_settings_json(path)); }

void write_settings_json(const std::filesystem::path& path, const nlohmann::json& value) {
    write_file_atomically(path, dump_json_bytes(value, kTooLarge));
}

void save_settings(const std::filesystem::path& path, const Settings& settings) {
    validate_settings(settings);
    update_backed_up_file(settings_format(), path, [&settings](const nlohmann::json& previous) {
        nlohmann::json merged = previous;
        merged["schema"] = 1;
        merged["scale"] = settings.scale;
        merged["wide"] = settings.wide;
        merged["fullscreen"] = settings.fullscreen;
        merged["mute"] = settings.mute;
        merged["refresh"] = settings.refresh;
        merged["msaa"] = settings.msaa;
        merged["volume"] = settings.volume;
        merged["presentation"] = settings.presentation;
        merged["texture"] = settings.texture;
        merged["family"] = settings.family;
        return merged;
    });
}

Settings parse_settings_bytes(std::span<const uint8_t> bytes) {
    if (bytes.size() > kJsonFileLimit) {
        throw std::runtime_error(kTooLarge);
    }
    return settings_from_json(parse_json_bytes(bytes));
}

}  // namespace qv
