#include "host/persistence/json_file.h"

#include <stdexcept>
#include <utility>

namespace qv {

nlohmann::json parse_json_bytes(std::span<const uint8_t> bytes) {
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
}

std::vector<uint8_t> dump_json_bytes(const nlohmann::json& value, const std::string& too_large_message) {
    std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    text += '\n';
    if (text.size() > kJsonFileLimit) {
        throw std::runtime_error(too_large_message);
    }
    return {text.begin(), text.end()};
}

FileFormat<nlohmann::json> json_file_format(std::function<void(const nlohmann::json&)> check,
                                            std::string invalid_message, std::string too_large_message) {
    FileFormat<nlohmann::json> format;
    format.max_bytes = kJsonFileLimit;
    format.parse = [check = std::move(check)](std::span<const uint8_t> bytes) {
        nlohmann::json value = parse_json_bytes(bytes);
        check(value);
        return value;
    };
    format.serialize = [too_large_message = std::move(too_large_message)](const nlohmann::json& value) {
        return dump_json_bytes(value, too_large_message);
    };
    format.fresh = [] { return nlohmann::json::object(); };
    format.invalid_message = std::move(invalid_message);
    return format;
}

}  // namespace qv
