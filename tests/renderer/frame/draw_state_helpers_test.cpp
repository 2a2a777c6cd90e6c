#include "renderer/frame/draw_state_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "renderer/frame/draw_call.h"

namespace Kiln {
namespace {

TEST(DrawStateHelpersTest, NamesOfTheChangeBits) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "Zero"},          {1, "UID"},        {2, "Tris"},      {5, "Scissor"},    {7, "Combine"},
        {8, "Texture"},       {9, "OtherMode"},  {11, "GeometryMode"}, {12, "PrimColor"}, {13, "EnvColor"},
        {14, "FogColor"},     {15, "FillColor"}, {16, "BlendColor"}, {18, "Lights"},   {26, "Extended"},
        {3, "Unknown"},       {6, "Unknown"},    {27, "Unknown"},  {32, "Unknown"},    {0xFFFFFFFF, "Unknown"},
    };
    for (const auto& [bit, name] : cases) EXPECT_EQ(std::string(drawStateChangeName(bit)), name) << bit;
}

TEST(DrawStateHelpersTest, MaskBitsWrapAtThirtyTwo) {
    DrawStateChangeMask mask;
    mask.clear();
    EXPECT_FALSE(mask.any());
    mask.set(DrawStateChange::UID);
    EXPECT_TRUE(mask.any());
    EXPECT_TRUE(mask.isSet(33u));  // bit 1
    EXPECT_TRUE(mask.isSet(1u));
    EXPECT_FALSE(mask.isSet(32u));
    EXPECT_TRUE(mask.isSet(DrawStateChange::UID));
}

TEST(DrawStateHelpersTest, UnscaledTextureRectangles) {
    struct Case {
        uint16_t dsdx, dtdy;
        bool unscaled;
    };
    const Case cases[] = {
        {0x0400, 0x0400, true},  {0x0400, 0xFC00, true},  {0xFC00, 0xFC00, true}, {0xFC00, 0x0400, true},
        {0x0200, 0x0400, false}, {0x0400, 0x0200, false}, {0x0000, 0x0000, false}, {0x0800, 0x0400, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUnscaledTexRect(c.dsdx, c.dtdy), c.unscaled) << std::hex << c.dsdx << " " << c.dtdy;
        DrawCall call;
        call.dsdx = static_cast<int16_t>(c.dsdx);
        call.dtdy = static_cast<int16_t>(c.dtdy);
        EXPECT_EQ(DrawCall::isUnscaledTexRect(call), c.unscaled);
    }
}

}  // namespace
}  // namespace Kiln
