#include "renderer/tools/preset_draw_call.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace Kiln {
namespace {

using json = nlohmann::json;

TEST(DrawCallKeyTest, HashListsAreCutOrPaddedToEight) {
    DrawCallKey ten = DrawCallKey::fromJson(json::parse(R"({"tmemHashes": [1,2,3,4,5,6,7,8,9,10]})"));
    EXPECT_EQ(ten.tmemHashes, (std::array<uint64_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    DrawCallKey three = DrawCallKey::fromJson(json::parse(R"({"tmemHashes": [18446744073709551615, 2, 3]})"));
    EXPECT_EQ(three.tmemHashes, (std::array<uint64_t, 8>{0xFFFFFFFFFFFFFFFFull, 2, 3, 0, 0, 0, 0, 0}));
    DrawCallKey none = DrawCallKey::fromJson(json::object());
    EXPECT_EQ(none.tmemHashes, (std::array<uint64_t, 8>{}));
    EXPECT_THROW(DrawCallKey::fromJson(json::parse(R"({"tmemHashes": 5})")), json::type_error);
}

TEST(DrawCallKeyTest, TextureHashesMeanAnyTexture) {
    DrawCallKey key = DrawCallKey::fromJson(json::parse(R"({"textureHashes": false, "tmemHashes": [1, 2]})"));
    for (uint64_t hash : key.tmemHashes) EXPECT_EQ(hash, 0xFFFFFFFFFFFFFFFFull);
}

TEST(DrawCallKeyTest, CombineWinsOverItsHalves) {
    DrawCallKey key = DrawCallKey::fromJson(
        json::parse(R"({"combine": 4294967298, "combineL": 7, "combineH": 8, "otherModeH": 3, "geometryMode": 1.9})"));
    EXPECT_EQ(key.combineL, 2u);
    EXPECT_EQ(key.combineH, 1u);
    EXPECT_EQ(key.otherModeH, 3u);
    EXPECT_EQ(key.geometryMode, 1u);
    DrawCallKey halves = DrawCallKey::fromJson(json::parse(R"({"combineL": 7, "combineH": 8})"));
    EXPECT_EQ(halves.combineL, 7u);
    EXPECT_EQ(halves.combineH, 8u);
}

TEST(PresetDrawCallTest, TheFilterFormIsWrittenBackAsAFullMask) {
    PresetDrawCall preset;
    ASSERT_TRUE(preset.read(json::parse(R"({"enabled": true, "materialPresetName": "shiny",
                                            "filter": {"enabledAttributes": 256, "otherModeL": 5}})")));
    EXPECT_EQ(preset.filter.otherModeL, 5u);
    json value = json::object();
    EXPECT_TRUE(preset.write(value));
    EXPECT_EQ(value["mask"], json::parse(R"({"otherModeL": 4294967295, "otherModeH": 4294967295,
                                             "geometryMode": 4294967295, "attribute": 256})"));
    EXPECT_EQ(value["key"]["otherModeL"], 5);
    EXPECT_EQ(value["key"]["tmemHashes"].size(), 8u);
    EXPECT_FALSE(value.contains("filter"));
    EXPECT_EQ(value["materialPresetName"], "shiny");
    EXPECT_EQ(value["enabled"], true);
}

TEST(PresetDrawCallTest, NegativeEnabledAttributesWidenWithTheirSign) {
    const std::pair<const char*, uint64_t> cases[] = {
        {R"({"filter": {"enabledAttributes": -1}})", 0xFFFFFFFFFFFFFFFFull},
        {R"({"filter": {"enabledAttributes": 2147483648}})", 0xFFFFFFFF80000000ull},
        {R"({"filter": {"enabledAttributes": 4294967295}})", 0xFFFFFFFFFFFFFFFFull},
        {R"({"filter": {}})", 0},
    };
    for (const auto& [text, attribute] : cases) {
        PresetDrawCall preset;
        preset.read(json::parse(text));
        EXPECT_EQ(preset.mask.attribute, attribute) << text;
    }
}

TEST(PresetDrawCallTest, KeyAndMaskFormRoundTripsAndKeepsForeignKeys) {
    PresetDrawCall preset;
    preset.enabled = true;
    preset.filter.tmemHashes[7] = 0x0123456789ABCDEFull;
    preset.filter.combineH = 9;
    preset.mask.attribute = 0x880;
    preset.mask.geometryMode = 0x4;
    json value = {{"comment", "hand-written"}};
    preset.write(value);
    EXPECT_EQ(value["comment"], "hand-written");
    PresetDrawCall back;
    ASSERT_TRUE(back.read(value));
    EXPECT_EQ(back.filter.tmemHashes, preset.filter.tmemHashes);
    EXPECT_EQ(back.filter.combineH, 9u);
    EXPECT_EQ(back.mask.attribute, 0x880u);
    EXPECT_EQ(back.mask.geometryMode, 4u);
    // Absent key and mask read as all zero.
    ASSERT_TRUE(back.read(json::object()));
    EXPECT_EQ(back.filter.combineH, 0u);
    EXPECT_EQ(back.mask.attribute, 0u);
}

TEST(PresetDrawCallTest, AFailedKeyLeavesTheOldKey) {
    PresetDrawCall preset;
    preset.filter.combineL = 3;
    preset.mask.attribute = 1;
    EXPECT_THROW(preset.read(json::parse(R"({"key": {"combineL": 4, "otherModeL": "x"}})")), json::type_error);
    EXPECT_EQ(preset.filter.combineL, 3u);
    EXPECT_EQ(preset.mask.attribute, 1u);
    EXPECT_THROW(preset.read(json::parse(R"({"mask": {"attribute": [1]}})")), json::type_error);
    EXPECT_EQ(preset.mask.attribute, 1u);
}

}  // namespace
}  // namespace Kiln
