#include "renderer/frame/draw_call.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using Kiln::DrawCall;

TEST(DrawCall, MaterialDefaults) {
    struct Case {
        uint32_t omL;
        float at15, at18;
        uint32_t at21;
    };
    const Case cases[] = {
        {0x30, 0.0f, 0.0f, 0xFFFFFFFFu},                // Z compare and update
        {0x30 | (3u << 10), 0.02f, 0.0f, 0xFFFFFFFFu},  // decal
        {0x00, 0.0f, 1.0f, 0},                          // no Z
    };
    for (const Case& c : cases) {
        DrawCall call;
        call.otherMode = c.omL;
        const Kiln::DrawMaterial material = DrawCall::defaultMaterial(call);
        EXPECT_EQ(std::bit_cast<float>(material.values[3]), 1.0f);
        EXPECT_EQ(std::bit_cast<float>(material.values[12]), 5.0f);
        EXPECT_EQ(std::bit_cast<float>(material.values[15]), c.at15);
        EXPECT_EQ(std::bit_cast<float>(material.values[16]), c.at15);
        EXPECT_EQ(std::bit_cast<float>(material.values[18]), c.at18);
        EXPECT_EQ(std::bit_cast<float>(material.values[20]), c.at18);
        EXPECT_EQ(material.values[21], c.at21);
    }
}

}  // namespace
