// The field conversions of the preset records' JSON objects, each coded on
// its own so that a field accepts exactly the JSON types it should: numbers
// and booleans for f32 and integer fields, only booleans for bool fields,
// only strings for strings. A wrong type raises the JSON library's type
// error, a short vector its out-of-range error. An absent key gives the
// field's default.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace Kiln::presetJson {

using json = nlohmann::json;

// The value's object; a type error for anything else.
const json& objectOf(const json& value);
// The member, or null when the object lacks the key.
const json* member(const json& object, const char* key);

bool toBool(const json& value);
float toFloat(const json& value);
// Integers wrap to the width (-1 reads as all ones); reals are truncated
// toward zero and held inside the range (NaN reads as 0).
uint32_t toU32(const json& value);
uint64_t toU64(const json& value);
int32_t toI32(const json& value);

bool readBool(const json& object, const char* key, bool otherwise);
float readFloat(const json& object, const char* key, float otherwise);
uint32_t readU32(const json& object, const char* key, uint32_t otherwise);
uint64_t readU64(const json& object, const char* key, uint64_t otherwise);
int32_t readI32(const json& object, const char* key, int32_t otherwise);
std::string readString(const json& object, const char* key, const std::string& otherwise);
// Elements 0 to N-1 of an array; more are ignored.
template <size_t N>
std::array<float, N> readFloats(const json& object, const char* key, const std::array<float, N>& otherwise) {
    const json* value = member(object, key);
    if (value == nullptr) return otherwise;
    if (!value->is_array()) {
        throw json::type_error::create(302, std::string("type must be array, but is ") + value->type_name(), value);
    }
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = toFloat(value->at(i));
    return out;
}

// Vectors are written as arrays of double-precision numbers.
template <size_t N>
json floatsToJson(const std::array<float, N>& values) {
    json array = json::array();
    for (float value : values) array.push_back(static_cast<double>(value));
    return array;
}

}  // namespace Kiln::presetJson
