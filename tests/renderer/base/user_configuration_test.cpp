#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "renderer/base/user_configuration.h"
#include "renderer/base/user_folder.h"

namespace Kiln {
namespace {

using Config = UserConfiguration;

struct ReadCase {
    const char* name;
    const char* document;
    bool succeeds;
    std::function<void(Config&)> expected;  // applied to the defaults
    const char* message;                    // the stderr text, empty when none
};

TEST(UserConfigurationTest, ReadRules) {
    const ReadCase cases[] = {
        {"unknown enum text", R"({"configuration":{"antialiasing":"MSAA16X"}})", true, [](Config&) {}, ""},
        {"enum as a number", R"({"configuration":{"filtering":1,"resolution":"Manual"}})", true,
         [](Config& c) {
             c.filtering = Config::Filtering::Nearest;
             c.resolution = Config::Resolution::Manual;
         },
         ""},
        {"absent members take defaults", R"({"configuration":{"refreshRate":"Display"}})", true,
         [](Config& c) { c.refreshRate = Config::RefreshRate::Display; }, ""},
        {"real as a string", R"({"configuration":{"resolutionMultiplier":"4"}})", false, [](Config&) {},
         "JSON parsing error: [json.exception.type_error.302] type must be number, but is string\n"},
        {"switch as a number", R"({"configuration":{"threePointFiltering":1}})", false, [](Config&) {},
         "JSON parsing error: [json.exception.type_error.302] type must be boolean, but is number\n"},
        {"boolean where an integer may be one",
         R"({"configuration":{"downsampleMultiplier":true,"refreshRateTarget":false}})", true,
         [](Config& c) { c.refreshRateTarget = 0; }, ""},
        {"boolean display buffering", R"({"configuration":{"displayBuffering":true}})", false, [](Config&) {},
         "JSON parsing error: [json.exception.type_error.302] type must be number, but is boolean\n"},
        {"boolean aspect target", R"({"configuration":{"aspectTarget":true}})", false, [](Config&) {},
         "JSON parsing error: [json.exception.type_error.302] type must be number, but is boolean\n"},
        {"real truncated for an integer", R"({"configuration":{"refreshRateTarget":-75.9,"displayBuffering":1.5}})",
         true,
         [](Config& c) {
             c.refreshRateTarget = -75;
             c.displayBuffering = 1;
         },
         ""},
        {"integer beyond 32 bits is held at the end",
         R"({"configuration":{"downsampleMultiplier":1e300,"refreshRateTarget":18446744073709551615}})", true,
         [](Config& c) {
             c.downsampleMultiplier = 2147483647;
             c.refreshRateTarget = 2147483647;
         },
         ""},
        {"Metal loads as Metal", R"({"configuration":{"graphicsAPI":"Metal"}})", true,
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Metal; }, ""},
        {"empty document", "", false, [](Config&) {}, "JSON parsing error: [json.exception.parse_error.101]"},
        {"empty object", "{}", true, [](Config&) {}, ""},
        {"root not an object", "[1]", false, [](Config&) {}, "JSON parsing error: [json.exception.type_error.306]"},
        {"configuration not an object", R"({"configuration":3})", false, [](Config&) {},
         "JSON parsing error: [json.exception.type_error.302] type must be object, but is number\n"},
        {"unknown members are ignored", R"({"configuration":{"shiny":true},"other":1})", true, [](Config&) {}, ""},
    };
    for (const ReadCase& test : cases) {
        SCOPED_TRACE(test.name);
        Config config;
        config.developerMode = true;  // a previous value never survives a read
        config.resolutionMultiplier = 7.0;
        std::istringstream input(test.document);
        testing::internal::CaptureStderr();
        const bool result = config.read(input);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, test.succeeds);
        Config expected;
        test.expected(expected);
        EXPECT_EQ(config, expected);
        if (test.message[0] == '\0') {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err.rfind(test.message, 0), 0u) << err;
        }
    }
}

TEST(UserConfigurationTest, OversizedDocumentFallsBackToDefaults) {
    std::string document = R"({"configuration":{"developerMode":true},"padding":")";
    document.append(70 * 1024, 'x');
    document += "\"}";
    std::istringstream input(document);
    Config config;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(config.read(input));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("JSON parsing error: "), std::string::npos);
    EXPECT_EQ(config, Config());
}

TEST(UserConfigurationTest, ValidationClamps) {
    struct Case {
        const char* name;
        std::function<void(Config&)> set;
        std::function<void(Config&)> expected;
    };
    const Case cases[] = {
        {"multiplier above", [](Config& c) { c.resolutionMultiplier = 40; },
         [](Config& c) { c.resolutionMultiplier = 32; }},
        {"multiplier below", [](Config& c) { c.resolutionMultiplier = -1; },
         [](Config& c) { c.resolutionMultiplier = 0; }},
        {"downsample 0", [](Config& c) { c.downsampleMultiplier = 0; }, [](Config& c) { c.downsampleMultiplier = 1; }},
        {"refresh 5", [](Config& c) { c.refreshRateTarget = 5; }, [](Config& c) { c.refreshRateTarget = 10; }},
        {"refresh 2000", [](Config& c) { c.refreshRateTarget = 2000; }, [](Config& c) { c.refreshRateTarget = 1000; }},
        {"aspect targets",
         [](Config& c) {
             c.aspectTarget = 0.01;
             c.extAspectTarget = 500;
         },
         [](Config& c) {
             c.aspectTarget = 0.10000000149011612;
             c.extAspectTarget = 100;
         }},
        {"Metal", [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Metal; },
         [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Automatic; }},
        {"enumerations out of range",
         [](Config& c) {
             c.antialiasing = static_cast<Config::Antialiasing>(9);
             c.filtering = static_cast<Config::Filtering>(-4);
             c.displayBuffering = 3;
             c.hardwareResolve = static_cast<Config::HardwareResolve>(3);
         },
         [](Config& c) {
             c.antialiasing = Config::Antialiasing::MSAA8X;
             c.filtering = Config::Filtering::Nearest;
             c.displayBuffering = 1;
             c.hardwareResolve = Config::HardwareResolve::Automatic;
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Config config;
        test.set(config);
        config.validate();
        Config expected;
        test.expected(expected);
        EXPECT_EQ(config, expected);
    }
    Config defaults;
    defaults.validate();
    EXPECT_EQ(defaults, Config());
    EXPECT_EQ(Config().aspectTarget, 1.7777777910232544);
}

TEST(UserConfigurationTest, WriteThenReadGivesTheSameConfiguration) {
    Config config;
    config.graphicsAPI = Config::GraphicsAPI::Vulkan;
    config.resolution = Config::Resolution::Manual;
    config.displayBuffering = 1;
    config.antialiasing = Config::Antialiasing::MSAA4X;
    config.resolutionMultiplier = 3.25;
    config.downsampleMultiplier = 4;
    config.filtering = Config::Filtering::Linear;
    config.aspectRatio = Config::AspectRatio::Manual;
    config.aspectTarget = 2.3703703703703702;
    config.extAspectRatio = Config::AspectRatio::Expand;
    config.extAspectTarget = 1.25;
    config.upscale2D = Config::Upscale2D::All;
    config.threePointFiltering = false;
    config.refreshRate = Config::RefreshRate::Manual;
    config.refreshRateTarget = 144;
    config.internalColorFormat = Config::InternalColorFormat::High;
    config.hardwareResolve = Config::HardwareResolve::Disabled;
    config.idleWorkActive = false;
    config.developerMode = true;

    std::ostringstream output;
    ASSERT_TRUE(config.write(output));
    const std::string text = output.str();
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.rfind("{\n    \"configuration\": {\n        \"antialiasing\": \"MSAA4X\",\n", 0), 0u) << text;
    EXPECT_NE(text.find("        \"upscale2D\": \"All\"\n    }\n}\n"), std::string::npos) << text;

    std::istringstream input(text);
    Config loaded;
    ASSERT_TRUE(loaded.read(input));
    EXPECT_EQ(loaded, config);

    std::ostringstream defaults;
    ASSERT_TRUE(Config().write(defaults));
    std::istringstream defaultsInput(defaults.str());
    Config reloaded;
    reloaded.developerMode = true;
    ASSERT_TRUE(reloaded.read(defaultsInput));
    EXPECT_EQ(reloaded, Config());
}

TEST(UserConfigurationTest, SampleCountsAndGraphicsApi) {
    EXPECT_EQ(Config::sampleCount(Config::Antialiasing::None), 1);
    EXPECT_EQ(Config::sampleCount(Config::Antialiasing::MSAA2X), 2);
    EXPECT_EQ(Config::sampleCount(Config::Antialiasing::MSAA4X), 4);
    EXPECT_EQ(Config::sampleCount(Config::Antialiasing::MSAA8X), 8);
    EXPECT_EQ(Config::sampleCount(static_cast<Config::Antialiasing>(7)), 1);
    Config config;
    config.antialiasing = Config::Antialiasing::MSAA8X;
    EXPECT_EQ(config.antialiasingSampleCount(), 8);

    EXPECT_FALSE(runsUnderWine());
    EXPECT_EQ(resolveGraphicsAPI(Config::GraphicsAPI::Automatic), Config::GraphicsAPI::Vulkan);
    EXPECT_EQ(resolveGraphicsAPI(Config::GraphicsAPI::D3D12), Config::GraphicsAPI::D3D12);
    EXPECT_EQ(resolveGraphicsAPI(Config::GraphicsAPI::Vulkan), Config::GraphicsAPI::Vulkan);
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        hadValue_ = std::getenv(name) != nullptr;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadValue_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool hadValue_ = false;
};

TEST(UserFolderTest, DataHomeThenHomeJoinedWithTheApplicationId) {
    {
        ScopedEnv data("XDG_DATA_HOME", "/tmp/xdg-data");
        EXPECT_EQ(userFolder("quarvak-feasibility"), std::filesystem::path("/tmp/xdg-data/quarvak-feasibility"));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(localApplicationDataFolder(), std::filesystem::path("/home/player/.local/share"));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(userFolder("quarvak-feasibility"),
                  std::filesystem::path("/home/player/.local/share/quarvak-feasibility"));
        EXPECT_TRUE(userFolder("../elsewhere").empty());
        EXPECT_TRUE(userFolder("a/b").empty());
        EXPECT_TRUE(userFolder("").empty());
    }
}

}  // namespace
}  // namespace Kiln
