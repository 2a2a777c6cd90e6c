#include <gtest/gtest.h>

#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"

namespace {

using qv::test::GfxRows;
using qv::test::same_list;

constexpr uint32_t kList = 0x80100000;

class RenderModePresetsTest : public qv::test::GuestTest {};

TEST_F(RenderModePresetsTest, EachPresetWritesItsCommandsWordForWord) {
    struct Case {
        const char* name;
        GuestFunction* preset;
        GfxRows rows;
    };
    const Case cases[] = {
        {"texture rectangles", func_80274868,
         {{0xE7000000, 0}, {0xB6000000, 0xFFFFFFFF}, {0xBB000000, 0}, {0xBA001301, 0}, {0xBA001402, 0},
          {0xB900031D, 0x0F0A4000}, {0xBA000C02, 0x2000}}},
        {"vertex quads", func_80274998,
         {{0xE7000000, 0}, {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00000204}, {0xBB000001, 0xFFFFFFFF}, {0xBA001402, 0},
          {0xB900031D, 0x0F0A4000}}},
        {"perspective restore", func_80274AA4, {{0xE7000000, 0}, {0xBA001301, 0x00080000}}},
        {"sync only", func_80274B08, {{0xE7000000, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::call_guest(rdram(), ctx(), c.preset, kList);
        EXPECT_TRUE(same_list(rdram(), kList, qv::result_u32(ctx()), c.rows));
    }
}

}  // namespace
