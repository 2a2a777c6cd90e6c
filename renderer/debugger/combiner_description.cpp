#include "renderer/debugger/combiner_description.h"

#include <string>

namespace Kiln {

namespace {

constexpr uint32_t kColorZero = 20;
constexpr uint32_t kColorOne = 19;
constexpr uint32_t kAlphaOne = 8;
constexpr uint32_t kAlphaZero = 9;

uint32_t bits(uint32_t word, uint32_t low, uint32_t count) { return (word >> low) & ((1u << count) - 1); }

// A, B, C and D of one cycle as raw field values.
struct CombinerFields {
    uint32_t a, b, c, d;
};

CombinerFields colorFields(CombineWords w, uint32_t cycle) {
    if (cycle == 0) return {bits(w.first, 20, 4), bits(w.second, 28, 4), bits(w.first, 15, 5), bits(w.second, 15, 3)};
    return {bits(w.first, 5, 4), bits(w.second, 24, 4), bits(w.first, 0, 5), bits(w.second, 6, 3)};
}

CombinerFields alphaFields(CombineWords w, uint32_t cycle) {
    if (cycle == 0) return {bits(w.first, 12, 3), bits(w.second, 12, 3), bits(w.first, 9, 3), bits(w.second, 9, 3)};
    return {bits(w.second, 21, 3), bits(w.second, 3, 3), bits(w.second, 18, 3), bits(w.second, 0, 3)};
}

// A, B and D of the alpha combiner.
uint32_t alphaCombinerSubAddInput(uint32_t value) {
    if (value <= 5) return value;
    return value == 6 ? kAlphaOne : kAlphaZero;
}

std::string formula(const char* (*name)(uint32_t), uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                    const CombinerFields& raw) {
    return std::string("(") + name(a) + "(" + std::to_string(raw.a) + ") - " + name(b) + "(" + std::to_string(raw.b) +
           ")) * " + name(c) + "(" + std::to_string(raw.c) + ") + " + name(d) + "(" + std::to_string(raw.d) + ")";
}

}  // namespace

const char* colorCombinerInputName(uint32_t input) {
    static const char* const kNames[] = {
        "C_COMBINED",        "C_TEXEL0",     "C_TEXEL1",     "C_PRIMITIVE",    "C_SHADE",
        "C_ENVIRONMENT",     "C_KEY_CENTER", "C_KEY_SCALE",  "C_COMBINED_ALPHA", "C_TEXEL0_ALPHA",
        "C_TEXEL1_ALPHA",    "C_PRIMITIVE_ALPHA", "C_SHADE_ALPHA", "C_ENV_ALPHA", "C_LOD_FRACTION",
        "C_PRIM_LOD_FRAC",   "C_NOISE",      "C_K4",         "C_K5",           "C_ONE",
        "C_ZERO",
    };
    return input < sizeof(kNames) / sizeof(kNames[0]) ? kNames[input] : "C_UNKNOWN";
}

const char* alphaCombinerInputName(uint32_t input) {
    static const char* const kNames[] = {"A_COMBINED",    "A_TEXEL0",       "A_TEXEL1",        "A_PRIMITIVE", "A_SHADE",
                                         "A_ENVIRONMENT", "A_LOD_FRACTION", "A_PRIM_LOD_FRAC", "A_ONE",       "A_ZERO"};
    return input < sizeof(kNames) / sizeof(kNames[0]) ? kNames[input] : "A_UNKNOWN";
}

uint32_t colorCombinerSubA(uint32_t value) {
    if (value <= 5) return value;
    if (value == 6) return kColorOne;
    return value == 7 ? 16 : kColorZero;
}

uint32_t colorCombinerSubB(uint32_t value) {
    if (value <= 6) return value;
    return value == 7 ? 17 : kColorZero;
}

uint32_t colorCombinerMul(uint32_t value) {
    if (value <= 5) return value;
    if (value <= 14) return value + 1;
    return value == 15 ? 18 : kColorZero;
}

uint32_t colorCombinerAdd(uint32_t value) {
    if (value <= 5) return value;
    return value == 6 ? kColorOne : kColorZero;
}

uint32_t alphaCombinerMul(uint32_t value) {
    if (value == 0) return 6;
    if (value <= 5) return value;
    return value == 6 ? 7 : kAlphaZero;
}

std::string colorCombinerFormula(CombineWords combine, uint32_t cycle) {
    const CombinerFields f = colorFields(combine, cycle);
    return formula(colorCombinerInputName, colorCombinerSubA(f.a), colorCombinerSubB(f.b), colorCombinerMul(f.c),
                   colorCombinerAdd(f.d), f);
}

std::string alphaCombinerFormula(CombineWords combine, uint32_t cycle) {
    const CombinerFields f = alphaFields(combine, cycle);
    return formula(alphaCombinerInputName, alphaCombinerSubAddInput(f.a), alphaCombinerSubAddInput(f.b),
                   alphaCombinerMul(f.c), alphaCombinerSubAddInput(f.d), f);
}

BlenderInputs BlenderInputs::ofCycle(uint32_t otherModeL, uint32_t cycle) {
    const uint32_t shift = cycle == 0 ? 18 : 16;
    return {bits(otherModeL, shift + 12, 2), bits(otherModeL, shift + 8, 2), bits(otherModeL, shift + 4, 2),
            bits(otherModeL, shift, 2)};
}

uint32_t blenderCyclesUsed(uint64_t otherMode) {
    switch (bits(static_cast<uint32_t>(otherMode >> 32), 20, 2)) {
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            return 0;
    }
}

uint32_t blenderCyclesComputed(uint64_t otherMode) {
    const uint32_t used = blenderCyclesUsed(otherMode);
    if (used == 0) return 0;
    const bool forceBlend = bits(static_cast<uint32_t>(otherMode), 14, 1) != 0;
    return forceBlend ? used : used - 1;
}

BlenderDescription describeBlender(uint64_t otherMode) {
    BlenderDescription d;
    const uint32_t otherModeL = static_cast<uint32_t>(otherMode);
    const uint32_t computed = blenderCyclesComputed(otherMode);
    const BlenderInputs in[2] = {BlenderInputs::ofCycle(otherModeL, 0), BlenderInputs::ofCycle(otherModeL, 1)};
    for (uint32_t c = 0; c < computed; ++c) {
        const BlenderInputs& i = in[c];
        BlenderCycleDescription& cycle = d.cycles[c];
        cycle.passthrough = i.a == 3 || i.b == 3 || (i.p == i.m && i.b == 0);
        if (!cycle.passthrough) cycle.numeratorCanOverflow = i.b != 0;
        cycle.usesFramebufferColor = i.p == 1 || i.m == 1;
    }

    d.simpleEmulation = true;
    const BlenderCycleDescription& c0 = d.cycles[0];
    const BlenderCycleDescription& c1 = d.cycles[1];
    bool approximate = false;
    if (c0.numeratorCanOverflow && c0.usesFramebufferColor) {
        d.simpleEmulation = false;
        approximate = computed == 2;
    } else if (computed == 2 && ((c0.usesFramebufferColor && !c0.passthrough) ||
                                 (c1.numeratorCanOverflow && c1.usesFramebufferColor))) {
        d.simpleEmulation = false;
        approximate = true;
    }
    if (!approximate) return d;

    const BlenderInputs& i0 = in[0];
    const BlenderInputs& i1 = in[1];
    const bool overFramebuffer = i0.m == 1 && i0.b == 0 && i1.p == 0 && i1.m == 1 && i1.b == 0;
    if (overFramebuffer && i0.p == 0 && i0.a == 0 && i1.a == 0) {
        d.approximation = 1;
    } else if (overFramebuffer && i0.p != 1) {
        d.approximation = 2;
    }
    return d;
}

}  // namespace Kiln
