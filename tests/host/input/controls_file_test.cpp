#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "host/input/controls.h"
#include "host/input/controls_file.h"
#include "host/input/controls_json.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using nlohmann::json;

class ControlsFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir_ / "controls.json"; }
    std::filesystem::path backup() const { return dir_ / "controls.json.bak"; }
    json read_json(const std::filesystem::path& path) const { return json::parse(test::read_test_text(path)); }

    std::string load_error() const {
        try {
            load_controls(file());
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "loaded";
    }

    test::TempDir dir_;
};

// Equal bindings per device; a loaded record lists the keyboard first.
void expect_same_bindings(const Controls& actual, const Controls& expected) {
    for (int action = 0; action < kLogicalActionCount; ++action) {
        for (int device : {kDeviceKeyboard, kDeviceController}) {
            EXPECT_EQ(device_bindings(actual, action, device), device_bindings(expected, action, device))
                << action << " " << device;
        }
    }
}

Controls confirm_on_space() {
    Controls controls = make_default_controls();
    replace_device_bindings(controls, kActionConfirm, kDeviceKeyboard, {{kInputKey, SDL_SCANCODE_SPACE, 1}});
    return controls;
}

TEST_F(ControlsFileTest, NoFilesLoadDefaultsAndTheFirstSaveWritesNoBackup) {
    expect_same_bindings(load_controls(file()), make_default_controls());
    save_controls(file(), confirm_on_space());
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"controls.json"});
    expect_same_bindings(load_controls(file()), confirm_on_space());
}

TEST_F(ControlsFileTest, WritesTheVersionedFormInSortedOrder) {
    save_controls(file(), make_default_controls());
    std::string text = test::read_test_text(file());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.rfind("{\n  \"actions\": {\n    \"back\": {\n      \"controller\": [\n        {\n"
                         "          \"button\": \"b\"\n        }\n      ],\n      \"keyboard\": [\n        {\n"
                         "          \"key\": \"X\"\n",
                         0),
              0u)
        << text;
    json document = json::parse(text);
    EXPECT_EQ(document["schema"], 1);
    EXPECT_EQ(document["actions"]["trigger"]["controller"],
              (json::array({{{"axis", "lefttrigger"}, {"direction", 1}}, {{"button", "y"}}})));
    EXPECT_EQ(document["actions"]["start"]["keyboard"], (json::array({{{"key", "Return"}}})));
}

TEST_F(ControlsFileTest, SaveKeepsUnknownMembersAndBacksUpTheExactText) {
    std::string original = "{\"schema\":1,\"mine\":[1,2],\"actions\":{\"back\":{\"note\":\"x\"},\"other\":{}}}";
    test::write_test_file(file(), original);
    save_controls(file(), confirm_on_space());
    EXPECT_EQ(test::read_test_text(backup()), original);
    json document = read_json(file());
    EXPECT_EQ(document["mine"], json::array({1, 2}));
    EXPECT_EQ(document["actions"]["back"]["note"], "x");
    EXPECT_EQ(document["actions"]["other"], json::object());
    EXPECT_EQ(document["actions"]["confirm"]["keyboard"], (json::array({{{"key", "Space"}}})));
}

TEST_F(ControlsFileTest, LegacyFileBecomesVersionedWithoutItsLegacyMembers) {
    test::write_test_file(file(), std::string("{\"confirm\": \"x\", \"volume\": 3}"));
    Controls controls = load_controls(file());
    std::vector<InputBinding> confirm = {{kInputKey, SDL_SCANCODE_Z, 1}, {kInputButton, SDL_CONTROLLER_BUTTON_X, 1}};
    EXPECT_EQ(controls.bindings[kActionConfirm], confirm);
    save_controls(file(), controls);
    json document = read_json(file());
    EXPECT_FALSE(document.contains("confirm"));
    EXPECT_EQ(document["volume"], 3);
    EXPECT_EQ(document["actions"]["confirm"]["controller"], (json::array({{{"button", "x"}}})));
    expect_same_bindings(load_controls(file()), controls);
}

TEST_F(ControlsFileTest, FallsBackToAGoodBackupAndFailsWhenBothAreBad) {
    test::write_test_file(file(), std::string("{\"schema\": 1.0}"));
    test::write_test_file(backup(), std::string("{\"schema\": 1, \"actions\": {\"confirm\": {\"keyboard\": "
                                                "[{\"key\": \"Space\"}]}}}"));
    expect_same_bindings(load_controls(file()), confirm_on_space());

    // The next save rewrites the file from memory and refreshes the backup with its own text.
    std::string backup_text = test::read_test_text(backup());
    save_controls(file(), make_default_controls());
    EXPECT_EQ(test::read_test_text(backup()), backup_text);
    expect_same_bindings(load_controls(file()), make_default_controls());

    test::write_test_file(file(), std::string("{\"schema\": 2}"));
    test::write_test_file(backup(), std::string("{ // comment\n}"));
    EXPECT_EQ(load_error(), "Controls and backup are invalid; restore a valid controls.json");
    EXPECT_THROW(save_controls(file(), make_default_controls()), std::runtime_error);
    EXPECT_EQ(test::read_test_text(file()), "{\"schema\": 2}");

    std::filesystem::remove(file());
    EXPECT_EQ(load_error(), "Controls and backup are invalid; restore a valid controls.json");
}

TEST_F(ControlsFileTest, ReadsAtMost64KiB) {
    auto padded = [](size_t size) {
        std::string text = "{\"schema\":1}";
        text.append(size - text.size(), ' ');
        return text;
    };
    test::write_test_file(file(), padded(65536));
    EXPECT_EQ(load_error(), "loaded");
    test::write_test_file(file(), padded(65537));
    EXPECT_EQ(load_error(), "Controls and backup are invalid; restore a valid controls.json");
}

TEST_F(ControlsFileTest, RefusesToWriteMoreThan64KiB) {
    test::write_test_file(file(), json{{"schema", 1}, {"filler", std::string(65000, 'x')}}.dump());
    EXPECT_EQ(load_error(), "loaded");
    try {
        save_controls(file(), make_default_controls());
        FAIL() << "saved";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Controls exceed the 64 KiB limit");
    }
    EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(ControlsFileTest, NamelessKeyCannotBeSavedAndChangesNothing) {
    save_controls(file(), make_default_controls());
    std::string before = test::read_test_text(file());
    Controls controls = make_default_controls();
    replace_device_bindings(controls, kActionConfirm, kDeviceKeyboard, {{kInputKey, 170, 1}});
    EXPECT_THROW(save_controls(file(), controls), std::invalid_argument);
    EXPECT_EQ(test::read_test_text(file()), before);
    EXPECT_FALSE(std::filesystem::exists(backup()));
}

}  // namespace
}  // namespace qv
