// Text and facts about a draw call's combiner and blender for the debugger:
// one formula per combiner cycle for colour and alpha, and how the blender
// set-up runs (cycles that only pass a value through, numerators that can
// overflow, framebuffer reads, and whether the blend is emulated simply or
// approximated). Pure functions.
#pragma once

#include <cstdint>
#include <string>

namespace Kiln {

// The combine words: `first` holds the upper 24 bits of the combine
// command, `second` its lower word.
struct CombineWords {
    uint32_t first = 0;
    uint32_t second = 0;
};

std::string colorCombinerFormula(CombineWords combine, uint32_t cycle);
std::string alphaCombinerFormula(CombineWords combine, uint32_t cycle);

// Input numbers to names; an unknown number gives "C_UNKNOWN" / "A_UNKNOWN".
const char* colorCombinerInputName(uint32_t input);
const char* alphaCombinerInputName(uint32_t input);
// Field values to input numbers.
uint32_t colorCombinerSubA(uint32_t value);
uint32_t colorCombinerSubB(uint32_t value);
uint32_t colorCombinerMul(uint32_t value);
uint32_t colorCombinerAdd(uint32_t value);
uint32_t alphaCombinerMul(uint32_t value);

// The four blender inputs of one cycle from other mode low: P and M (0 the
// combiner or blender output, 1 framebuffer colour, 2 blend colour, 3 fog
// colour), A (0 combiner alpha, 1 fog alpha, 2 shade alpha, 3 zero) and B
// (0 one minus A, 1 framebuffer alpha, 2 one, 3 zero).
struct BlenderInputs {
    uint32_t p = 0;
    uint32_t a = 0;
    uint32_t m = 0;
    uint32_t b = 0;

    static BlenderInputs ofCycle(uint32_t otherModeL, uint32_t cycle);
};

struct BlenderCycleDescription {
    bool passthrough = false;
    bool numeratorCanOverflow = false;
    bool usesFramebufferColor = false;
};

struct BlenderDescription {
    BlenderCycleDescription cycles[2];
    bool simpleEmulation = false;
    uint32_t approximation = 0;  // 0 none, 1 or 2
};

// Blender cycles the cycle type runs (other mode high bits 20-21): 2 for
// two-cycle, 1 for one-cycle, 0 for copy and fill.
uint32_t blenderCyclesUsed(uint64_t otherMode);
// The cycles that blend: all used ones with force blend (other mode low bit
// 14), else one fewer.
uint32_t blenderCyclesComputed(uint64_t otherMode);
// From the 64-bit other mode: low word other mode low, high word other mode high.
BlenderDescription describeBlender(uint64_t otherMode);

}  // namespace Kiln
