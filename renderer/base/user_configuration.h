// The renderer's persistent configuration: defaults, the JSON form kept as
// the object "configuration" of "kiln.json", and clamping into range.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>

namespace Kiln {

struct UserConfiguration {
    enum class GraphicsAPI : int32_t { D3D12, Vulkan, Metal, Automatic };
    enum class Resolution : int32_t { Original, WindowIntegerScale, Manual };
    enum class Antialiasing : int32_t { None, MSAA2X, MSAA4X, MSAA8X };
    enum class Filtering : int32_t { Nearest, Linear, AntiAliasedPixelScaling };
    enum class AspectRatio : int32_t { Original, Expand, Manual };
    enum class Upscale2D : int32_t { Original, ScaledOnly, All };
    enum class RefreshRate : int32_t { Original, Display, Manual };
    enum class InternalColorFormat : int32_t { Standard, High, Automatic };
    enum class HardwareResolve : int32_t { Disabled, Enabled, Automatic };

    // 16:9 and 0.1 as single-precision values.
    static constexpr double kDefaultAspectTarget = static_cast<double>(16.0f / 9.0f);
    static constexpr double kMinimumAspectTarget = static_cast<double>(0.1f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    int32_t displayBuffering = 0;  // 1 asks for three swap-chain textures, 0 for two
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0;
    int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    double aspectTarget = kDefaultAspectTarget;
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = kDefaultAspectTarget;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    int32_t refreshRateTarget = 60;
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    bool idleWorkActive = true;  // keeps the GPU busy between frames
    bool developerMode = false;  // the inspector and the developer keys

    // Loads "kiln.json" from the stream. On a malformed document prints
    // "JSON parsing error: ..." on stderr, takes the defaults and returns false.
    bool read(std::istream& stream);
    // Writes "kiln.json" (indentation 4, final newline).
    bool write(std::ostream& stream) const;
    // Clamps every field into its range; Metal becomes Automatic.
    void validate();

    int antialiasingSampleCount() const { return sampleCount(antialiasing); }
    static int sampleCount(Antialiasing antialiasing);

    bool operator==(const UserConfiguration&) const = default;
};

// The API that `Automatic` stands for on this platform; other values unchanged.
// The enumerators' names as "kiln.json" writes them, by value (the game
// editor lists them too).
inline constexpr std::array<const char*, 4> kGraphicsAPINames{"D3D12", "Vulkan", "Metal", "Automatic"};
inline constexpr std::array<const char*, 3> kResolutionNames{"Original", "WindowIntegerScale", "Manual"};
inline constexpr std::array<const char*, 4> kAntialiasingNames{"None", "MSAA2X", "MSAA4X", "MSAA8X"};
inline constexpr std::array<const char*, 3> kFilteringNames{"Nearest", "Linear", "AntiAliasedPixelScaling"};
inline constexpr std::array<const char*, 3> kAspectRatioNames{"Original", "Expand", "Manual"};
inline constexpr std::array<const char*, 3> kUpscale2DNames{"Original", "ScaledOnly", "All"};
inline constexpr std::array<const char*, 3> kRefreshRateNames{"Original", "Display", "Manual"};
inline constexpr std::array<const char*, 3> kInternalColorFormatNames{"Standard", "High", "Automatic"};
inline constexpr std::array<const char*, 3> kHardwareResolveNames{"Disabled", "Enabled", "Automatic"};

UserConfiguration::GraphicsAPI resolveGraphicsAPI(UserConfiguration::GraphicsAPI api);

// Whether the process runs under Wine (asked once, then cached).
bool runsUnderWine();

}  // namespace Kiln
