#include "renderer/tools/preset_json.h"

#include <cmath>
#include <limits>

namespace Kiln::presetJson {

namespace {

[[noreturn]] void throwTypeError(const json& value, const char* expected) {
    throw json::type_error::create(302, std::string("type must be ") + expected + ", but is " + value.type_name(),
                                   &value);
}

// A real truncated toward zero and held inside [low, high]; NaN gives 0.
template <class T>
T fromReal(double real, double low, double high) {
    if (std::isnan(real)) return 0;
    const double truncated = std::trunc(real);
    if (truncated <= low) return std::numeric_limits<T>::min();
    if (truncated >= high) return std::numeric_limits<T>::max();
    return static_cast<T>(truncated);
}

}  // namespace

const json& objectOf(const json& value) {
    if (!value.is_object()) throwTypeError(value, "object");
    return value;
}

const json* member(const json& object, const char* key) {
    const auto found = objectOf(object).find(key);
    return found == object.end() ? nullptr : &*found;
}

bool toBool(const json& value) {
    if (!value.is_boolean()) throwTypeError(value, "boolean");
    return value.get<bool>();
}

float toFloat(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    if (value.is_number_unsigned()) return static_cast<float>(value.get<uint64_t>());
    if (value.is_number_integer()) return static_cast<float>(value.get<int64_t>());
    if (value.is_number_float()) return static_cast<float>(value.get<double>());
    throwTypeError(value, "number");
}

uint64_t toU64(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer()) return static_cast<uint64_t>(value.get<int64_t>());
    if (value.is_number_float()) return fromReal<uint64_t>(value.get<double>(), 0.0, 18446744073709551615.0);
    throwTypeError(value, "number");
}

uint32_t toU32(const json& value) {
    if (value.is_number_float()) return fromReal<uint32_t>(value.get<double>(), 0.0, 4294967295.0);
    return static_cast<uint32_t>(toU64(value));
}

int32_t toI32(const json& value) {
    if (value.is_number_float()) return fromReal<int32_t>(value.get<double>(), -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(static_cast<uint32_t>(toU64(value)));
}

namespace {

// The converted member, or the default when the object lacks the key.
template <class T>
T readField(const json& object, const char* key, T otherwise, T (*convert)(const json&)) {
    const json* value = member(object, key);
    return value != nullptr ? convert(*value) : otherwise;
}

}  // namespace

bool readBool(const json& object, const char* key, bool otherwise) { return readField(object, key, otherwise, toBool); }
float readFloat(const json& object, const char* key, float otherwise) {
    return readField(object, key, otherwise, toFloat);
}
uint32_t readU32(const json& object, const char* key, uint32_t otherwise) {
    return readField(object, key, otherwise, toU32);
}
uint64_t readU64(const json& object, const char* key, uint64_t otherwise) {
    return readField(object, key, otherwise, toU64);
}
int32_t readI32(const json& object, const char* key, int32_t otherwise) {
    return readField(object, key, otherwise, toI32);
}

std::string readString(const json& object, const char* key, const std::string& otherwise) {
    const json* value = member(object, key);
    if (value == nullptr) return otherwise;
    if (!value->is_string()) throwTypeError(*value, "string");
    return value->get<std::string>();
}

}  // namespace Kiln::presetJson
