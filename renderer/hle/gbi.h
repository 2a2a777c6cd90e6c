// One microcode family's command table.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "renderer/hle/command_pointer.h"
#include "renderer/hle/ucode_family.h"

namespace Kiln {

class State;

// A command handler: the State and the walk's command pointer.
using GBIFunction = void (*)(State* state, CommandPointer& pointer);
// A reset run when a task starts with a table or a list loads its microcode.
using GBIResetFunction = void (*)(State* state);

// Option bytes of a microcode (copied from its database row on every selection).
inline constexpr uint32_t kGBIOptionNoN = 1;             // no clipping against the near plane
inline constexpr uint32_t kGBIOptionSpecial1Matrix = 3;  // 0xD5 with argument 1 recomputes the matrix

struct GBI {
    UcodeFamily family = UcodeFamily::RDPCommandsOnly;  // RDPCommandsOnly also means "not set up yet"
    GBIResetFunction resetFromTask = nullptr;
    GBIResetFunction resetFromLoad = nullptr;
    std::array<GBIFunction, 256> handlers{};  // by command id; empty slots are skipped
    std::unordered_map<GBIFlag, uint32_t> flagValues;
    std::array<uint8_t, 4> options{};
    uint8_t pointLighting = 0;

    // The family's value for a flag, 0 when it has none.
    uint32_t flagValue(GBIFlag flag) const {
        auto found = flagValues.find(flag);
        return found == flagValues.end() ? 0 : found->second;
    }
};

}  // namespace Kiln
