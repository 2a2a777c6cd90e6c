#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/input/glyph_sprites.h"

namespace qv {
namespace {

TEST(GlyphSprites, NumbersAndNamesFollowTheFixedOrder) {
    struct Case {
        uint32_t sprite;
        const char* name;
    };
    const Case cases[] = {
        {0, "xbox_a"},           {11, "xbox_r3"},        {12, "playstation_cross"},
        {24, "switch_b"},        {36, "generic_1"},      {47, "generic_r3"},
        {48, "xbox_lb"},         {55, "playstation_l1"}, {61, "playstation_touchpad"},
        {62, "switch_l"},        {69, "switch_capture"}, {70, "generic_l"},
        {78, "generic_r_click"}, {79, "key_a"},          {104, "key_z"},
        {105, "key_0"},          {115, "key_up"},        {130, "key_fn"},
        {131, "key_tilde"},      {142, "key_insert"},    {152, "key_num7"},
        {161, "key_num0"},       {167, "key_numenter"},  {168, "key_blank"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyph_sprite_name(c.sprite), c.name) << c.sprite;
        EXPECT_EQ(find_glyph_sprite(c.name), c.sprite) << c.name;
    }
    EXPECT_EQ(glyph_sprite_name(169), "");
    EXPECT_EQ(glyph_sprite_name(0xFFFFFFFF), "");
}

TEST(GlyphSprites, EveryNameIsUniqueAndFoundAgain) {
    std::set<std::string_view> names;
    for (uint32_t sprite = 0; sprite < kGlyphSpriteCount; ++sprite) {
        std::string_view name = glyph_sprite_name(sprite);
        EXPECT_FALSE(name.empty()) << sprite;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(find_glyph_sprite(name), sprite) << name;
    }
    for (const char* unknown : {"", "xbox", "key_", "KEY_A", "key_a ", "playstation_home", "key_f1", "zzz"}) {
        EXPECT_EQ(find_glyph_sprite(unknown), std::nullopt) << unknown;
    }
}

// The generated pictures: each draws something and no two are the same, so a
// picture that lost its legend or a generator step that drew nothing shows.
TEST(GlyphSprites, EveryPictureDrawsSomethingAndDiffersFromTheOthers) {
    std::set<std::vector<uint32_t>> pictures;
    for (uint32_t sprite = 0; sprite < kGlyphSpriteCount; ++sprite) {
        GlyphSpriteImage image = glyph_sprite_image(sprite);
        size_t drawn = 0;
        for (uint32_t pixel : image) drawn += (pixel & 0xFF) != 0;
        EXPECT_GT(drawn, 64u) << glyph_sprite_name(sprite);
        EXPECT_TRUE(pictures.insert(std::vector<uint32_t>(image.begin(), image.end())).second)
            << glyph_sprite_name(sprite) << " looks like another sprite";
    }
    EXPECT_THROW(glyph_sprite_image(169), std::out_of_range);
}

}  // namespace
}  // namespace qv
