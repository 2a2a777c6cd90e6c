#include "host/input/controls_json.h"

#include <SDL2/SDL.h>

#include <stdexcept>
#include <string>

namespace qv {
namespace {

using nlohmann::json;

bool is_integer_equal(const json& value, int64_t expected) {
    if (value.is_number_unsigned()) return expected >= 0 && value.get<uint64_t>() == static_cast<uint64_t>(expected);
    if (value.is_number_integer()) return value.get<int64_t>() == expected;
    return false;
}

InputBinding binding_from_json(const json& object) {
    if (!object.is_object()) throw std::invalid_argument("Input binding must be an object");
    int present = static_cast<int>(object.contains("key")) + static_cast<int>(object.contains("button")) +
                  static_cast<int>(object.contains("axis"));
    if (present != 1) throw std::invalid_argument("Input binding needs exactly one key, button or axis");

    InputBinding binding;
    if (object.contains("key")) {
        binding.kind = kInputKey;
        binding.code = SDL_GetScancodeFromName(object.at("key").get<std::string>().c_str());
    } else if (object.contains("button")) {
        binding.kind = kInputButton;
        binding.code = SDL_GameControllerGetButtonFromString(object.at("button").get<std::string>().c_str());
    } else {
        binding.kind = kInputAxis;
        binding.code = SDL_GameControllerGetAxisFromString(object.at("axis").get<std::string>().c_str());
    }

    binding.direction = 1;
    if (object.contains("direction")) {
        const json& direction = object.at("direction");
        if (binding.kind != kInputAxis) throw std::invalid_argument("Axis direction must be +1 or -1");
        if (is_integer_equal(direction, 1)) {
            binding.direction = 1;
        } else if (is_integer_equal(direction, -1)) {
            binding.direction = -1;
        } else {
            throw std::invalid_argument("Axis direction must be +1 or -1");
        }
    }
    validate_binding(binding);
    return binding;
}

std::vector<InputBinding> bindings_from_json(const json& list) {
    if (!list.is_array() || list.size() > kMaxBindingsPerDevice) {
        throw std::invalid_argument("Input bindings must be an array of at most four controls");
    }
    std::vector<InputBinding> result;
    for (const json& element : list) {
        InputBinding binding = binding_from_json(element);
        for (const InputBinding& earlier : result) {
            if (earlier == binding) throw std::invalid_argument("Duplicate input binding");
        }
        result.push_back(binding);
    }
    return result;
}

void read_versioned(const json& document, Controls& controls) {
    if (!is_integer_equal(document.at("schema"), 1)) throw std::invalid_argument("Unsupported controls version");
    if (!document.contains("actions")) return;
    const json& actions = document.at("actions");
    if (!actions.is_object()) throw std::invalid_argument("Control actions must be an object");
    for (int action = 0; action < kLogicalActionCount; ++action) {
        std::string name(action_portable_name(action));
        if (!actions.contains(name)) continue;
        const json& member = actions.at(name);
        if (!member.is_object()) throw std::invalid_argument("Logical action must be an object");
        if (member.contains("keyboard")) {
            replace_device_bindings(controls, action, kDeviceKeyboard, bindings_from_json(member.at("keyboard")));
        }
        if (member.contains("controller")) {
            replace_device_bindings(controls, action, kDeviceController, bindings_from_json(member.at("controller")));
        }
    }
}

// The first form of the file: one controller button name per action.
void read_legacy(const json& document, Controls& controls) {
    if (document.contains("actions")) throw std::invalid_argument("Versioned controls need a schema version");
    for (int action = 0; action < kLogicalActionCount; ++action) {
        std::string name(action_portable_name(action));
        if (!document.contains(name)) continue;
        std::string button = document.at(name).get<std::string>();
        InputBinding binding{kInputButton, SDL_GameControllerGetButtonFromString(button.c_str()), 1};
        replace_device_bindings(controls, action, kDeviceController, {binding});
    }
}

}  // namespace

Controls controls_from_json(const json& document) {
    if (!document.is_object()) throw std::invalid_argument("Controls must be an object");
    Controls controls = make_default_controls();
    if (document.contains("schema")) {
        read_versioned(document, controls);
    } else {
        read_legacy(document, controls);
    }
    return controls;
}

json binding_to_json(const InputBinding& binding) {
    validate_binding(binding);
    const char* name = nullptr;
    switch (binding.kind) {
        case kInputKey:
            name = SDL_GetScancodeName(static_cast<SDL_Scancode>(binding.code));
            break;
        case kInputButton:
            name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(binding.code));
            break;
        default:
            name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(binding.code));
            break;
    }
    if (name == nullptr || name[0] == '\0') throw std::invalid_argument("Input binding has no portable name");
    switch (binding.kind) {
        case kInputKey:
            return json{{"key", name}};
        case kInputButton:
            return json{{"button", name}};
        default:
            return json{{"axis", name}, {"direction", binding.direction}};
    }
}

json controls_to_json(const json& loaded, const Controls& controls) {
    json document = loaded.is_object() ? loaded : json::object();
    if (!document.contains("schema")) {
        for (int action = 0; action < kLogicalActionCount; ++action) {
            document.erase(std::string(action_portable_name(action)));
        }
    }
    document["schema"] = 1;
    if (!document.contains("actions")) document["actions"] = json::object();
    json& actions = document["actions"];
    for (int action = 0; action < kLogicalActionCount; ++action) {
        json& member = actions[std::string(action_portable_name(action))];
        if (!member.is_object()) member = json::object();
        json keyboard = json::array();
        json controller = json::array();
        for (const InputBinding& binding : controls.bindings[static_cast<size_t>(action)]) {
            (binding.kind == kInputKey ? keyboard : controller).push_back(binding_to_json(binding));
        }
        member["keyboard"] = std::move(keyboard);
        member["controller"] = std::move(controller);
    }
    return document;
}

}  // namespace qv
