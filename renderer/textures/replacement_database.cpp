#include "renderer/textures/replacement_database.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "renderer/base/log.h"
#include "renderer/textures/file_system.h"

namespace Kiln {
namespace {

using json = nlohmann::json;

constexpr const char* kOperationNames[] = {"preload", "stream", "stall", "auto"};
constexpr const char* kShiftNames[] = {"none", "half", "auto"};
constexpr const char* kAutoPathNames[] = {"kiln", "rice"};
constexpr const char* kKnownExtensions[] = {".dds", ".png"};

// A text outside the table reads as the table's first value.
template <typename Enum, size_t N>
Enum enumFromJson(const json& value, const char* const (&names)[N]) {
    const std::string text = value.get<std::string>();
    for (size_t i = 0; i < N; ++i) {
        if (text == names[i]) return static_cast<Enum>(i);
    }
    return static_cast<Enum>(0);
}

template <typename Enum, size_t N>
const char* enumName(Enum value, const char* const (&names)[N]) {
    const auto index = static_cast<uint32_t>(value);
    return index < N ? names[index] : names[0];
}

// The value's object, or the JSON library's type error.
const json::object_t& objectOf(const json& value) {
    if (!value.is_object()) {
        throw json::type_error::create(302, std::string("type must be object, but is ") + value.type_name(), &value);
    }
    return value.get_ref<const json::object_t&>();
}

const json::array_t& arrayOf(const json& value) {
    if (!value.is_array()) {
        throw json::type_error::create(302, std::string("type must be array, but is ") + value.type_name(), &value);
    }
    return value.get_ref<const json::array_t&>();
}

const json* member(const json::object_t& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

// An unsigned field. A number with a fraction or an exponent arrives as a
// double; one that a uint32_t cannot hold is refused rather than converted.
uint32_t unsignedOf(const json& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!(number > -1.0 && number < 4294967296.0)) {
            throw json::out_of_range::create(406, "number out of range for an unsigned field", &value);
        }
        return static_cast<uint32_t>(number);
    }
    return value.get<uint32_t>();
}

std::string stringOr(const json::object_t& object, const char* key, const char* otherwise = "") {
    const json* value = member(object, key);
    return value != nullptr ? value->get<std::string>() : std::string(otherwise);
}

std::string withForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A path written in a database must stay inside its pack.
ReplacementConfiguration readConfiguration(const json* value) {
    if (value == nullptr) return {};
    const json::object_t& object = objectOf(*value);
    ReplacementConfiguration config;
    const json* version = member(object, "configurationVersion");
    config.configurationVersion = version != nullptr ? unsignedOf(*version) : 1;
    const json* autoPath = member(object, "autoPath");
    config.autoPath =
        autoPath != nullptr ? enumFromJson<ReplacementAutoPath>(*autoPath, kAutoPathNames) : ReplacementAutoPath::Kiln;
    const json* operation = member(object, "defaultOperation");
    config.defaultOperation = operation != nullptr ? enumFromJson<ReplacementOperation>(*operation, kOperationNames)
                                                   : ReplacementOperation::Stream;
    const json* shift = member(object, "defaultShift");
    if (shift != nullptr) {
        config.defaultShift = enumFromJson<ReplacementShift>(*shift, kShiftNames);
    } else {
        // Before version 3 textures were not shifted unless asked.
        config.defaultShift = config.configurationVersion >= 3 ? ReplacementShift::Half : ReplacementShift::None;
    }
    const json* hashVersion = member(object, "hashVersion");
    config.hashVersion = hashVersion != nullptr ? unsignedOf(*hashVersion) : 1;
    return config;
}

ReplacementTexture readTexture(const json& value) {
    const json::object_t& object = objectOf(value);
    ReplacementTexture texture;
    texture.path = stringOr(object, "path");
    if (const json* hashes = member(object, "hashes")) {
        const json::object_t& hashObject = objectOf(*hashes);
        texture.hashes.rice = stringOr(hashObject, "rice");
        // Older packs wrote the kiln hash as "kilnv1".
        const json* kiln = member(hashObject, "kiln");
        if (kiln == nullptr) kiln = member(hashObject, "kilnv1");
        if (kiln != nullptr) texture.hashes.kiln = kiln->get<std::string>();
    }
    const json* operation = member(object, "operation");
    texture.operation = operation != nullptr ? enumFromJson<ReplacementOperation>(*operation, kOperationNames)
                                             : ReplacementOperation::Auto;
    const json* shift = member(object, "shift");
    texture.shift = shift != nullptr ? enumFromJson<ReplacementShift>(*shift, kShiftNames) : ReplacementShift::Auto;
    return texture;
}

}  // namespace

void ReplacementDatabase::read(const json& document) {
    const json::object_t& root = objectOf(document);
    ReplacementDatabase database;
    database.config = readConfiguration(member(root, "configuration"));
    if (const json* list = member(root, "textures")) {
        for (const json& value : arrayOf(*list)) database.textures.push_back(readTexture(value));
    }
    if (const json* list = member(root, "operationFilters")) {
        for (const json& value : arrayOf(*list)) {
            const json::object_t& object = objectOf(value);
            ReplacementOperationFilter filter;
            filter.wildcard = withForwardSlashes(stringOr(object, "wildcard"));
            if (const json* operation = member(object, "operation")) {
                filter.operation = enumFromJson<ReplacementOperation>(*operation, kOperationNames);
            }
            database.operationFilters.push_back(std::move(filter));
        }
    }
    if (const json* list = member(root, "shiftFilters")) {
        for (const json& value : arrayOf(*list)) {
            const json::object_t& object = objectOf(value);
            ReplacementShiftFilter filter;
            filter.wildcard = withForwardSlashes(stringOr(object, "wildcard"));
            if (const json* shift = member(object, "shift")) {
                filter.shift = enumFromJson<ReplacementShift>(*shift, kShiftNames);
            }
            database.shiftFilters.push_back(std::move(filter));
        }
    }
    if (const json* list = member(root, "extraFiles")) {
        for (const json& value : arrayOf(*list)) database.extraFiles.push_back(value.get<std::string>());
    }
    database.buildHashMaps();
    database.config.configurationVersion = 3;
    *this = std::move(database);
}

json ReplacementDatabase::write() const {
    json document = json::object();
    json& configuration = document["configuration"];
    configuration["configurationVersion"] = 3;
    configuration["autoPath"] = enumName(config.autoPath, kAutoPathNames);
    configuration["defaultOperation"] = enumName(config.defaultOperation, kOperationNames);
    configuration["defaultShift"] = enumName(config.defaultShift, kShiftNames);
    configuration["hashVersion"] = config.hashVersion;

    json& textureList = document["textures"] = json::array();
    for (const ReplacementTexture& texture : textures) {
        json entry = json::object();
        entry["path"] = texture.path;
        entry["hashes"]["kiln"] = texture.hashes.kiln;
        entry["hashes"]["rice"] = texture.hashes.rice;
        if (texture.operation != ReplacementOperation::Auto) {
            entry["operation"] = enumName(texture.operation, kOperationNames);
        }
        if (texture.shift != ReplacementShift::Auto) entry["shift"] = enumName(texture.shift, kShiftNames);
        textureList.push_back(std::move(entry));
    }
    json& operationList = document["operationFilters"] = json::array();
    for (const ReplacementOperationFilter& filter : operationFilters) {
        json entry = json::object();
        entry["wildcard"] = filter.wildcard;
        entry["operation"] = enumName(filter.operation, kOperationNames);
        operationList.push_back(std::move(entry));
    }
    json& shiftList = document["shiftFilters"] = json::array();
    for (const ReplacementShiftFilter& filter : shiftFilters) {
        json entry = json::object();
        entry["wildcard"] = filter.wildcard;
        entry["shift"] = enumName(filter.shift, kShiftNames);
        shiftList.push_back(std::move(entry));
    }
    document["extraFiles"] = extraFiles;
    return document;
}

uint32_t ReplacementDatabase::addReplacement(const ReplacementTexture& texture) {
    const uint64_t hash = stringToHash(texture.hashes.kiln);
    auto found = tableHashes.find(hash);
    if (found != tableHashes.end()) {
        textures[found->second] = texture;
        return found->second;
    }
    const auto index = static_cast<uint32_t>(textures.size());
    textures.push_back(texture);
    tableHashes[hash] = index;
    return index;
}

void ReplacementDatabase::buildHashMaps() {
    tableHashes.clear();
    for (size_t i = 0; i < textures.size(); ++i) {
        if (!textures[i].hashes.kiln.empty()) {
            tableHashes[stringToHash(textures[i].hashes.kiln)] = static_cast<uint32_t>(i);
        }
    }
}

ReplacementTexture ReplacementDatabase::getReplacement(uint64_t hash) const {
    auto found = tableHashes.find(hash);
    return found == tableHashes.end() ? ReplacementTexture{} : textures[found->second];
}

ReplacementOperation ReplacementDatabase::resolveOperation(const std::string& path,
                                                           ReplacementOperation operation) const {
    if (operation != ReplacementOperation::Auto) return operation;
    ReplacementOperation result = config.defaultOperation;
    for (const ReplacementOperationFilter& filter : operationFilters) {
        if (wildcardMatch(filter.wildcard, path)) result = filter.operation;
    }
    return result;
}

ReplacementShift ReplacementDatabase::resolveShift(const std::string& path, ReplacementShift shift) const {
    if (shift != ReplacementShift::Auto) return shift;
    ReplacementShift result = config.defaultShift;
    for (const ReplacementShiftFilter& filter : shiftFilters) {
        if (wildcardMatch(filter.wildcard, path)) result = filter.shift;
    }
    return result;
}

void ReplacementDatabase::reapplyOperationFilters(ReplacementResolvedPathMap& resolvedPaths) const {
    for (auto& [hash, resolved] : resolvedPaths) {
        resolved.operation = resolveOperation(resolved.relativePath, resolved.declaredOperation);
    }
}

void ReplacementDatabase::reapplyShiftFilters(ReplacementResolvedPathMap& resolvedPaths) const {
    for (auto& [hash, resolved] : resolvedPaths) {
        resolved.shift = resolveShift(resolved.relativePath, resolved.declaredShift);
    }
}

void ReplacementDatabase::resolvePaths(const FileSystem& fileSystem, uint32_t fileSystemIndex,
                                       ReplacementResolvedPathMap& resolvedPaths,
                                       ReplacementStreamSet& streamSet) const {
    // Images by the key automatic paths look them up with; a later file of one key wins.
    std::unordered_map<std::string, std::string> autoPaths;
    for (auto file = fileSystem.begin(), end = fileSystem.end(); file != end; ++file) {
        const std::filesystem::path path(*file);
        const std::string extension = lowercase(path.extension().string());
        if (extension != ".dds" && extension != ".png") continue;
        const std::string name = path.filename().string();
        std::string key;
        if (config.autoPath == ReplacementAutoPath::Rice) {
            const size_t hashMark = name.find('#');
            const size_t underscore = name.rfind('_');
            if (hashMark == std::string::npos || underscore == std::string::npos || hashMark > underscore) continue;
            key = lowercase(name.substr(hashMark + 1, underscore - hashMark - 1));
        } else {
            key = lowercase(name.substr(0, name.find('.')));
        }
        autoPaths[std::move(key)] = withForwardSlashes(*file);
    }

    for (const ReplacementTexture& texture : textures) {
        const uint64_t hash = stringToHash(texture.hashes.kiln);
        std::string found;
        if (!texture.path.empty()) {
            const std::string written = withForwardSlashes(texture.path);
            if (leavesPack(written)) continue;
            // The extension written does not matter: ".dds" is tried first.
            const std::string base = removeKnownExtension(written);
            for (const char* extension : kKnownExtensions) {
                const std::string normalized = fileSystem.normalizePath(base + extension);
                if (!normalized.empty() && fileSystem.exists(normalized)) {
                    found = withForwardSlashes(normalized);
                    break;
                }
            }
            if (found.empty()) continue;
        } else {
            const std::string& key =
                config.autoPath == ReplacementAutoPath::Rice ? texture.hashes.rice : texture.hashes.kiln;
            auto entry = autoPaths.find(key);
            if (entry == autoPaths.end()) continue;
            found = entry->second;
        }
        if (resolvedPaths.contains(hash)) continue;  // within one pack the first texture of a hash wins

        ReplacementResolvedPath resolved;
        resolved.fileSystemIndex = fileSystemIndex;
        resolved.hash = hash;
        resolved.operation = resolveOperation(found, texture.operation);
        resolved.declaredOperation = texture.operation;
        resolved.shift = resolveShift(found, texture.shift);
        resolved.declaredShift = texture.shift;
        if (resolved.operation == ReplacementOperation::Preload) streamSet.insert(found);
        resolved.relativePath = std::move(found);
        resolvedPaths.emplace(hash, std::move(resolved));
    }
}

bool ReplacementDatabase::leavesPack(const std::string& path) {
    const std::filesystem::path written(path);
    if (written.is_absolute() || written.has_root_directory()) return true;
    const std::filesystem::path normal = written.lexically_normal();
    return !normal.empty() && *normal.begin() == "..";
}

std::string ReplacementDatabase::hashToString(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

uint64_t ReplacementDatabase::stringToHash(std::string_view text) {
    size_t at = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) at += 2;
    uint64_t value = 0;
    bool overflow = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        uint64_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint64_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint64_t>(c - 'A' + 10);
        else break;
        if (value >> 60 != 0) overflow = true;
        value = (value << 4) | digit;
    }
    return overflow ? UINT64_MAX : value;
}

std::string ReplacementDatabase::removeKnownExtension(const std::string& path) {
    if (path.size() >= 4) {
        const std::string ending = lowercase(path.substr(path.size() - 4));
        for (const char* extension : kKnownExtensions) {
            if (ending == extension) return path.substr(0, path.size() - 4);
        }
    }
    return path;
}

bool wildcardMatch(std::string_view pattern, std::string_view path) {
    size_t i = 0, p = 0;
    size_t star = std::string_view::npos, mark = 0;
    while (i < path.size()) {
        // Plain equality comes before the star rule: a '*' facing a '*' is consumed as a character.
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == path[i])) {
            ++p;
            ++i;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = i;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool writeReplacementDatabase(const ReplacementDatabase& database, std::ostream& stream) {
    try {
        stream << database.write().dump(4) << '\n' << std::flush;
    } catch (const std::exception& error) {
        logMessage("JSON writing error: %s\n", error.what());
        return false;
    }
    return !stream.fail();
}

}  // namespace Kiln
