#include "host/persistence/settings_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using nlohmann::json;
using test::read_test_text;
using test::write_test_file;

TEST(SettingsFromJson, ChecksTypesRangesAndValuesInOrder) {
    struct Row {
        const char* text;
        const char* result;
    };
    const Row rows[] = {
        {"[]", "Settings must be an object"},
        {R"({"schema":2})", "Unsupported settings version"},
        {R"({"schema":"1"})", "schema must be an integer"},
        {R"({"scale":"3"})", "Scale must be a number"},
        {R"({"volume":50.0})", "volume must be an integer"},
        {R"({"refresh":true})", "refresh must be an integer"},
        {R"({"msaa":2147483648})", "Integer setting is out of range"},
        {R"({"msaa":-2147483649})", "Integer setting is out of range"},
        {R"({"wide":1})", "Setting must be boolean"},
        {R"({"family":0})", "Setting must be text"},
        {R"({"scale":20})", "Scale must be finite, between 1 and 9"},
        {R"({"refresh":45})", "Refresh must be original (0), 30, 60 or 120"},
        {R"({"msaa":3})", "MSAA must be 0, 2, 4 or 8"},
        {R"({"volume":-1})", "Volume must be between 0 and 100"},
        {R"({"presentation":"cubic"})", "Unknown presentation filter"},
        {R"({"texture":"Linear"})", "Unknown texture filter"},
        {R"({"family":"gamecube"})", "Unknown controller family"},
        {R"({"schema":1,"Scale":"ignored","other":[1,2]})", "(no error)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(test::error_of([&] { settings_from_json(json::parse(row.text)); }), row.result) << row.text;
    }
}

TEST(SettingsFromJson, AbsentKeysKeepDefaultsAndIntegerScalesBecomeReals) {
    EXPECT_EQ(settings_from_json(json::object()), Settings{});
    Settings settings = settings_from_json(
        json::parse(R"({"scale":2,"wide":false,"fullscreen":true,"mute":true,"refresh":0,"msaa":8,"volume":0,)"
                    R"("presentation":"pixel","texture":"linear","family":"switch"})"));
    EXPECT_EQ(settings.scale, 2.0);
    EXPECT_FALSE(settings.wide);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_TRUE(settings.mute);
    EXPECT_EQ(settings.refresh, 0);
    EXPECT_EQ(settings.msaa, 8);
    EXPECT_EQ(settings.volume, 0);
    EXPECT_EQ(settings.presentation, "pixel");
    EXPECT_EQ(settings.texture, "linear");
    EXPECT_EQ(settings.family, "switch");
}

class SettingsFileTest : public ::testing::Test {
protected:
    std::filesystem::path main_path() const { return dir / "settings.json"; }
    std::filesystem::path bak_path() const { return dir / "settings.json.bak"; }

    std::string load_error() {
        try {
            load_settings(main_path());
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "loaded";
    }

    test::TempDir dir;
};

TEST_F(SettingsFileTest, LoadFallsBackToTheBackupThenDefaultsThenFails) {
    EXPECT_EQ(load_settings(main_path()), Settings{});

    write_test_file(main_path(), std::string(R"({"scale": 20})"));
    write_test_file(bak_path(), std::string(R"({"scale": 4.5})"));
    EXPECT_EQ(load_settings(main_path()).scale, 4.5);

    std::filesystem::remove(bak_path());
    write_test_file(main_path(), std::string(R"({"schema": 2})"));
    EXPECT_EQ(load_error(), "Settings and backup are invalid; restore a valid settings.json");

    std::filesystem::remove(main_path());
    write_test_file(bak_path(), std::string("{ // comments are not JSON\n}"));
    EXPECT_EQ(load_error(), "Settings and backup are invalid; restore a valid settings.json");
}

TEST_F(SettingsFileTest, AFileOfExactly64KiBIsReadAndOneByteMoreIsNot) {
    std::string text = R"({"volume": 40})";
    text.append(65536 - text.size(), ' ');
    write_test_file(main_path(), text);
    EXPECT_EQ(load_settings(main_path()).volume, 40);
    write_test_file(main_path(), text + " ");
    EXPECT_FALSE(try_read_settings_json(main_path()));
    EXPECT_EQ(load_error(), "Settings and backup are invalid; restore a valid settings.json");
}

TEST_F(SettingsFileTest, SavingMergesOverThePreviousFileAndKeepsItAsBackup) {
    std::string previous = R"({"volume": 40, "window": {"x": 10}, "note": "mine"})";
    write_test_file(main_path(), previous);
    Settings settings;
    settings.scale = 2.0;
    settings.family = "xbox";
    save_settings(main_path(), settings);

    json written = json::parse(read_test_text(main_path()));
    EXPECT_EQ(written["window"], json::parse(R"({"x": 10})"));
    EXPECT_EQ(written["note"], "mine");
    EXPECT_EQ(written["schema"], 1);
    EXPECT_TRUE(written["scale"].is_number_float());
    EXPECT_EQ(written["volume"], 100);
    EXPECT_EQ(written["family"], "xbox");
    EXPECT_EQ(load_settings(main_path()), settings);
    EXPECT_EQ(json::parse(read_test_text(bak_path())), json::parse(previous));

    std::string text = read_test_text(main_path());
    EXPECT_EQ(text.substr(0, 4), "{\n  ");
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(SettingsFileTest, AnInvalidRecordOrAnOversizedDocumentChangesNothing) {
    write_test_file(main_path(), std::string(R"({"volume": 40})"));
    Settings settings;
    settings.msaa = 3;
    try {
        save_settings(main_path(), settings);
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "MSAA must be 0, 2, 4 or 8");
    }

    // A carried-over key that makes the result too large.
    std::string big = R"({"volume": 40, "padding": ")" + std::string(65000, 'x') + R"("})";
    write_test_file(main_path(), big);
    EXPECT_EQ(try_read_settings_json(main_path()).value()["volume"], 40);
    json huge = json::parse(big);
    huge["more"] = std::string(1000, 'y');
    EXPECT_THROW(write_settings_json(main_path(), huge), std::runtime_error);
    EXPECT_EQ(read_test_text(main_path()), big);
    EXPECT_FALSE(std::filesystem::exists(bak_path()));
}

}  // namespace
}  // namespace qv
