#include "renderer/base/user_configuration.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include "renderer/base/log.h"

namespace Kiln {

namespace {

using json = nlohmann::json;
using Config = UserConfiguration;

// JSON inputs are capped in size like every other document the program reads.
constexpr size_t kMaxDocumentBytes = 64 * 1024;


// An enumerator's text; a value outside the table writes the first text.
template <class Enum, size_t N>
json enumToJson(Enum value, const std::array<const char*, N>& texts) {
    const auto index = static_cast<int32_t>(value);
    return json(index >= 0 && static_cast<size_t>(index) < N ? texts[index] : texts[0]);
}

// Any value that is not one of the texts gives the first enumerator.
template <class Enum, size_t N>
Enum enumFromJson(const json& value, const std::array<const char*, N>& texts) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        for (size_t i = 0; i < N; ++i) {
            if (text == texts[i]) return static_cast<Enum>(i);
        }
    }
    return static_cast<Enum>(0);
}

[[noreturn]] void throwTypeError(const json& value, const char* expected) {
    throw json::type_error::create(302, std::string("type must be ") + expected + ", but is " + value.type_name(),
                                   &value);
}

// An integer field: any JSON number (a real truncated toward zero), a boolean
// only where allowed. Values beyond 32 bits are held at the nearest end, so
// validation clamps them like any other out-of-range value.
int32_t integerFromJson(const json& value, bool acceptBoolean) {
    constexpr auto kMin = std::numeric_limits<int32_t>::min();
    constexpr auto kMax = std::numeric_limits<int32_t>::max();
    if (value.is_boolean() && acceptBoolean) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        return number > static_cast<uint64_t>(kMax) ? kMax : static_cast<int32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        return number < kMin ? kMin : number > kMax ? kMax : static_cast<int32_t>(number);
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        return number < kMin ? kMin : number > kMax ? kMax : static_cast<int32_t>(number);
    }
    throwTypeError(value, "number");
}

double realFromJson(const json& value) {
    if (!value.is_number()) throwTypeError(value, "number");
    return value.get<double>();
}

bool switchFromJson(const json& value) {
    if (!value.is_boolean()) throwTypeError(value, "boolean");
    return value.get<bool>();
}

// Each member that is present replaces the field; an absent one leaves the default.
const json* member(const json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

template <class Enum, size_t N>
void readEnum(const json& object, const char* key, Enum& field, const std::array<const char*, N>& texts) {
    if (const json* value = member(object, key)) field = enumFromJson<Enum>(*value, texts);
}
void readInteger(const json& object, const char* key, int32_t& field, bool acceptBoolean) {
    if (const json* value = member(object, key)) field = integerFromJson(*value, acceptBoolean);
}
void readReal(const json& object, const char* key, double& field) {
    if (const json* value = member(object, key)) field = realFromJson(*value);
}
void readSwitch(const json& object, const char* key, bool& field) {
    if (const json* value = member(object, key)) field = switchFromJson(*value);
}

Config configurationFromJson(const json& object) {
    if (!object.is_object()) throwTypeError(object, "object");
    Config config;
    readEnum(object, "antialiasing", config.antialiasing, kAntialiasingNames);
    readEnum(object, "aspectRatio", config.aspectRatio, kAspectRatioNames);
    readReal(object, "aspectTarget", config.aspectTarget);
    readSwitch(object, "developerMode", config.developerMode);
    readInteger(object, "displayBuffering", config.displayBuffering, false);
    readInteger(object, "downsampleMultiplier", config.downsampleMultiplier, true);
    readEnum(object, "extAspectRatio", config.extAspectRatio, kAspectRatioNames);
    readReal(object, "extAspectTarget", config.extAspectTarget);
    readEnum(object, "filtering", config.filtering, kFilteringNames);
    readEnum(object, "graphicsAPI", config.graphicsAPI, kGraphicsAPINames);
    readEnum(object, "hardwareResolve", config.hardwareResolve, kHardwareResolveNames);
    readSwitch(object, "idleWorkActive", config.idleWorkActive);
    readEnum(object, "internalColorFormat", config.internalColorFormat, kInternalColorFormatNames);
    readEnum(object, "refreshRate", config.refreshRate, kRefreshRateNames);
    readInteger(object, "refreshRateTarget", config.refreshRateTarget, true);
    readEnum(object, "resolution", config.resolution, kResolutionNames);
    readReal(object, "resolutionMultiplier", config.resolutionMultiplier);
    readSwitch(object, "threePointFiltering", config.threePointFiltering);
    readEnum(object, "upscale2D", config.upscale2D, kUpscale2DNames);
    return config;
}

template <class Enum>
void clampEnum(Enum& value, int32_t largest) {
    const auto index = static_cast<int32_t>(value);
    value = static_cast<Enum>(index < 0 ? 0 : index > largest ? largest : index);
}

template <class T>
void clampValue(T& value, T low, T high) {
    value = value < low ? low : value > high ? high : value;
}

}  // namespace

bool UserConfiguration::read(std::istream& stream) {
    std::string text;
    text.reserve(4096);
    std::istreambuf_iterator<char> it(stream), end;
    while (it != end && text.size() <= kMaxDocumentBytes) text.push_back(*it++);
    if (stream.bad()) {
        *this = UserConfiguration();
        return false;
    }
    try {
        if (text.size() > kMaxDocumentBytes) {
            throw json::other_error::create(501, "document is larger than 64 KiB", nullptr);
        }
        const json root = json::parse(text);
        const json configuration = root.value("configuration", json::object());
        *this = configurationFromJson(configuration);
    } catch (const json::exception& error) {
        Kiln::logMessage("JSON parsing error: %s\n", error.what());
        *this = UserConfiguration();
        return false;
    }
    return true;
}

bool UserConfiguration::write(std::ostream& stream) const {
    json configuration = {
        {"antialiasing", enumToJson(antialiasing, kAntialiasingNames)},
        {"aspectRatio", enumToJson(aspectRatio, kAspectRatioNames)},
        {"aspectTarget", aspectTarget},
        {"developerMode", developerMode},
        {"displayBuffering", displayBuffering},
        {"downsampleMultiplier", downsampleMultiplier},
        {"extAspectRatio", enumToJson(extAspectRatio, kAspectRatioNames)},
        {"extAspectTarget", extAspectTarget},
        {"filtering", enumToJson(filtering, kFilteringNames)},
        {"graphicsAPI", enumToJson(graphicsAPI, kGraphicsAPINames)},
        {"hardwareResolve", enumToJson(hardwareResolve, kHardwareResolveNames)},
        {"idleWorkActive", idleWorkActive},
        {"internalColorFormat", enumToJson(internalColorFormat, kInternalColorFormatNames)},
        {"refreshRate", enumToJson(refreshRate, kRefreshRateNames)},
        {"refreshRateTarget", refreshRateTarget},
        {"resolution", enumToJson(resolution, kResolutionNames)},
        {"resolutionMultiplier", resolutionMultiplier},
        {"threePointFiltering", threePointFiltering},
        {"upscale2D", enumToJson(upscale2D, kUpscale2DNames)},
    };
    const json root = {{"configuration", configuration}};
    stream << root.dump(4) << '\n';
    return !stream.bad();
}

void UserConfiguration::validate() {
    clampEnum(graphicsAPI, 3);
    clampEnum(resolution, 2);
    clampValue(displayBuffering, 0, 1);
    clampEnum(antialiasing, 3);
    clampEnum(filtering, 2);
    clampEnum(aspectRatio, 2);
    clampEnum(extAspectRatio, 2);
    clampEnum(upscale2D, 2);
    clampEnum(refreshRate, 2);
    clampEnum(internalColorFormat, 2);
    clampEnum(hardwareResolve, 2);
    clampValue(resolutionMultiplier, 0.0, 32.0);
    clampValue(downsampleMultiplier, 1, 32);
    clampValue(aspectTarget, kMinimumAspectTarget, 100.0);
    clampValue(extAspectTarget, kMinimumAspectTarget, 100.0);
    clampValue(refreshRateTarget, 10, 1000);
    if (graphicsAPI == GraphicsAPI::Metal) graphicsAPI = GraphicsAPI::Automatic;
}

int UserConfiguration::sampleCount(Antialiasing antialiasing) {
    switch (antialiasing) {
        case Antialiasing::MSAA2X:
            return 2;
        case Antialiasing::MSAA4X:
            return 4;
        case Antialiasing::MSAA8X:
            return 8;
        default:
            return 1;
    }
}

bool runsUnderWine() {
    // Wine runs Windows programs; this build is a native program, so it never is one.
    static const bool underWine = false;
    return underWine;
}

UserConfiguration::GraphicsAPI resolveGraphicsAPI(UserConfiguration::GraphicsAPI api) {
    // Vulkan is the only back end of this build, under Wine or not.
    if (api == UserConfiguration::GraphicsAPI::Automatic) return UserConfiguration::GraphicsAPI::Vulkan;
    return api;
}

}  // namespace Kiln
