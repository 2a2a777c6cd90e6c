#include "renderer/debugger/draw_call_library.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <vector>

#include "renderer/debugger/draw_call_library_inspector.h"
#include "renderer/frame/draw_call.h"

namespace Kiln {
namespace {

constexpr uint64_t A = 0xA1, B = 0xB2, C = 0xC3;

DrawCallKey keyWithHashes(std::initializer_list<uint64_t> hashes) {
    DrawCallKey key;
    size_t i = 0;
    for (uint64_t hash : hashes) key.tmemHashes[i++] = hash;
    return key;
}

PresetDrawCall presetTesting(uint64_t attribute, const DrawCallKey& filter, const char* material = "m") {
    PresetDrawCall preset;
    preset.enabled = true;
    preset.filter = filter;
    preset.mask.attribute = attribute;
    preset.materialPresetName = material;
    return preset;
}

std::vector<uint32_t> indices(DrawCallLibrary::MatchRange range) {
    std::vector<uint32_t> out;
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

TEST(DrawCallKey, FromDrawCallKeepsTilePositionsAndSkipsTileCopies) {
    std::vector<DrawCallTile> tiles(5);
    tiles[1].tmemHash = A;  // tile 0 of the draw
    tiles[3].tmemHash = B;  // tile 2
    tiles[4].tmemHash = C;  // tile 3: a tile copy's id
    tiles[4].fromTileCopy = 1;
    DrawCall call;
    call.tileIndex = 1;
    call.tileCount = 4;
    call.combine = 0x1111111122222222ull;
    call.otherMode = 0x3333333344444444ull;
    call.geometryMode = 0x55;
    const DrawCallKey key = DrawCallKey::fromDrawCall(call, tiles);
    EXPECT_EQ(key.tmemHashes, (std::array<uint64_t, 8>{A, 0, B, 0, 0, 0, 0, 0}));
    EXPECT_EQ(key.combineL, 0x22222222u);
    EXPECT_EQ(key.combineH, 0x11111111u);
    EXPECT_EQ(key.otherModeL, 0x44444444u);
    EXPECT_EQ(key.otherModeH, 0x33333333u);
    EXPECT_EQ(key.geometryMode, 0x55u);
    // A range past the tile array stops at its end.
    call.tileCount = 9;
    EXPECT_EQ(DrawCallKey::fromDrawCall(call, tiles).tmemHashes[2], B);
}

TEST(PresetDrawCallMatches, TexturesCompareAsSetsUpToTheFirstZero) {
    const PresetDrawCall preset = presetTesting(1u << 8, keyWithHashes({A, B}));
    const std::pair<DrawCallKey, bool> cases[] = {
        {keyWithHashes({B, A}), true},     {keyWithHashes({A, A, B}), true}, {keyWithHashes({A, B, C}), false},
        {keyWithHashes({A, 0, B}), false}, {keyWithHashes({}), false},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(preset.matches(key), expected) << key.tmemHashes[2];
    // Without the bit textures do not matter, and no bit passes everything.
    EXPECT_TRUE(presetTesting(0, keyWithHashes({A, B})).matches(keyWithHashes({C})));
}

TEST(PresetDrawCallMatches, CombineOtherModeAndGeometryModeRules) {
    DrawCallKey filter;
    filter.combineL = 1;
    filter.combineH = 2;
    const PresetDrawCall combine = presetTesting(1u << 7, filter);
    DrawCallKey key;
    key.combineL = 1;
    key.combineH = 9;
    EXPECT_TRUE(combine.matches(key));
    key.combineL = 9;
    key.combineH = 2;
    EXPECT_TRUE(combine.matches(key));
    key.combineH = 9;
    EXPECT_FALSE(combine.matches(key));

    PresetDrawCall otherMode = presetTesting(1u << 9, DrawCallKey{});
    otherMode.mask.otherModeL = 0x00300000;
    otherMode.filter.otherModeL = 0x00100000;
    otherMode.filter.otherModeH = 0x1234;
    DrawCallKey mode;
    mode.otherModeL = 0xFFDFFFFFu;  // bit 20 set and bit 21 clear as in the filter; all else differs
    mode.otherModeH = 0xFFFF;
    EXPECT_TRUE(otherMode.matches(mode));
    mode.otherModeL ^= 0x00200000;
    EXPECT_FALSE(otherMode.matches(mode));

    PresetDrawCall geometry = presetTesting(1u << 11, DrawCallKey{});
    geometry.mask.geometryMode = 0x4;
    DrawCallKey g;
    g.geometryMode = 0x3;
    EXPECT_TRUE(geometry.matches(g));
    g.geometryMode = 0x4;
    EXPECT_FALSE(geometry.matches(g));
}

TEST(DrawCallLibrary, AKeyKeepsTheAnswerOfItsFirstSearch) {
    DrawCallLibrary library;
    MaterialPresetLibrary materials;
    materials["m"].lightScale = 2.0f;
    const DrawCallKey key = keyWithHashes({A});
    EXPECT_TRUE(indices(library.findMatches(key, materials)).empty());
    library.presets["p"] = presetTesting(0, DrawCallKey{});
    EXPECT_TRUE(indices(library.findMatches(key, materials)).empty());
    EXPECT_TRUE(library.materials.empty());
    // A new key sees the preset; two presets of one material share its copy.
    library.presets["q"] = presetTesting(0, DrawCallKey{});
    const DrawCallKey other = keyWithHashes({B});
    EXPECT_EQ(indices(library.findMatches(other, materials)), (std::vector<uint32_t>{0, 0}));
    ASSERT_EQ(library.materials.size(), 1u);
    EXPECT_EQ(library.materials[0].lightScale, 2.0f);
    materials["m"].lightScale = 5.0f;
    EXPECT_EQ(indices(library.findMatches(other, materials)), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(library.materials[0].lightScale, 2.0f);
}

TEST(DrawCallLibrary, MissingMaterialsAndDisabledPresetsGiveNothing) {
    DrawCallLibrary library;
    MaterialPresetLibrary materials;
    materials["b"] = PresetMaterial{};
    materials["a"] = PresetMaterial{};
    library.presets["1 missing"] = presetTesting(0, DrawCallKey{}, "none");
    library.presets["2 disabled"] = presetTesting(0, DrawCallKey{}, "a");
    library.presets["2 disabled"].enabled = false;
    library.presets["3"] = presetTesting(0, DrawCallKey{}, "b");
    library.presets["4"] = presetTesting(0, DrawCallKey{}, "a");
    // In name order: "b" is copied first.
    EXPECT_EQ(indices(library.findMatches(DrawCallKey{}, materials)), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(library.materialIndices.at("b"), 0u);
    EXPECT_EQ(library.materialIndices.at("a"), 1u);
    EXPECT_EQ(library.materialIndices.count("none"), 0u);

    DrawCallLibrary empty;
    EXPECT_TRUE(indices(empty.findMatches(keyWithHashes({A}), materials)).empty());
    EXPECT_TRUE(empty.materials.empty());
}

TEST(DrawCallLibrary, TheKeyHashReadsTheFieldsNotThePadding) {
    DrawCallKey first = keyWithHashes({A, B});
    first.geometryMode = 7;
    DrawCallKey second;
    std::memset(static_cast<void*>(&second), 0xEE, sizeof(second));
    second.tmemHashes = first.tmemHashes;
    second.combineL = first.combineL;
    second.combineH = first.combineH;
    second.otherModeL = first.otherModeL;
    second.otherModeH = first.otherModeH;
    second.geometryMode = first.geometryMode;
    EXPECT_EQ(DrawCallLibrary::keyHash(first), DrawCallLibrary::keyHash(second));
    second.otherModeH = 1;
    EXPECT_NE(DrawCallLibrary::keyHash(first), DrawCallLibrary::keyHash(second));
}

TEST(DrawCallLibraryInspector, StartsWithItsLabelsAndBeginsPresetsWithEveryTest) {
    ImGuiContext* context = ImGui::CreateContext();
    DrawCallLibraryInspector inspector;
    EXPECT_STREQ(inspector.newPresetLabel, "New preset name");
    EXPECT_STREQ(inspector.deletePresetLabel, "Delete preset");
    EXPECT_STREQ(inspector.windowTitle, "Draw call library");
    EXPECT_TRUE(inspector.newPreset.enabled);
    EXPECT_TRUE(inspector.newPreset.materialPresetName.empty());
    EXPECT_FALSE(inspector.newPresetRequested);

    DrawCallKey key = keyWithHashes({A});
    key.otherModeL = 3;
    inspector.beginNewPreset(key);
    EXPECT_TRUE(inspector.newPresetRequested);
    EXPECT_EQ(inspector.newPreset.filter.tmemHashes, key.tmemHashes);
    EXPECT_EQ(inspector.newPreset.mask.otherModeL, 0xFFFFFFFFu);
    EXPECT_EQ(inspector.newPreset.mask.otherModeH, 0xFFFFFFFFu);
    EXPECT_EQ(inspector.newPreset.mask.geometryMode, 0xFFFFFFFFu);
    EXPECT_EQ(inspector.newPreset.mask.attribute, 0xFFFFFFFFFFFFFFFFull);
    // Every test applies: the key it was made from passes, another does not.
    EXPECT_TRUE(inspector.newPreset.matches(key));
    key.otherModeL = 4;
    EXPECT_FALSE(inspector.newPreset.matches(key));
    ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace Kiln
