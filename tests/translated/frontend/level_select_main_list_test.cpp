#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "host/entry/program_state.h"
#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/texture_rect_patch_recorder.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kBuffer = 0x803156F8;  // frame index 0
constexpr uint32_t kStart = kBuffer + 0x48B0;
constexpr uint32_t kLengthWord = 0x80358078;
constexpr uint32_t kStatic = 0x80290000;
constexpr uint32_t kColourImage = 0x003DA800;
constexpr uint32_t kLevel = 17;
constexpr uint32_t kCaption1 = 0x80500000, kCaption2 = 0x80500040;
constexpr uint32_t kSpriteBase = 10;

// The item sprite's two halves as the sprite draw writes them: the load of
// its texture, the render tile's set-up and size, and the rectangle.
GfxRows sprite_half(uint32_t s) {
    return {{0xFD100000, 0x80600000}, {0xF5100000, 0x07058200}, {0xE6000000, 0},
            {0xF3000000, 0x073FF100}, {0xE7000000, 0},          {0xF5102000, 0x00058200},
            {0xF2000000, 0x000FC07C}, {0xE43E81F0, 0x003D8170}, {0xB3000000, s << 16 | 0x0800},
            {0xB2000000, 0x04000400}};
}
GfxRows sprite() { return sprite_half(0) + sprite_half(0x20); }

uint32_t write_rows(uint8_t* rdram, uint32_t at, const GfxRows& rows) {
    for (const qv::test::GfxRow& row : rows) at = qv::write_gfx_command(rdram, at, row.w0, row.w1);
    return at;
}

// Level 17 in slot 1, the menu sprites from slot 10 (two-image sprites
// whose flag is 1), every vehicle's sprite present in the table. The
// sub-builders each write one marker command (the sprite draw its two
// halves); the patch runs for real behind its recorder.
class LevelSelectMainListTest : public qv::test::GuestTest {
protected:
    // The main list's frame: the list word at +0x48, the word the text step clears at +0x4C.
    static constexpr uint32_t kListWord = kStackTop - 0x50 + 0x48;
    static constexpr uint32_t kClearedWord = kListWord + 4;

    LevelSelectMainListTest() : patch_calls(calls) {
        gStaticListBlock.set(rdram(), kStatic);
        qv::write_u32(rdram(), gColorImages.at(0), kColourImage);
        gLevelSelectCaptionLevel.set(rdram(), kLevel);
        qv::write_u32(rdram(), LevelMenuRecord::at(kLevel) + LevelMenuRecord::kCaption, kCaption1);
        qv::write_u32(rdram(), LevelMenuRecord::at(kLevel) + LevelMenuRecord::kCaption + 4, kCaption2);
        gCurrentSlotRecord.set(rdram(), SaveSlotRecord::at(1));
        gMenuSpriteBase.set(rdram(), kSpriteBase);
        for (uint32_t i = 0; i < 19; ++i) qv::write_u16(rdram(), gMenuSprites.at(i), static_cast<uint16_t>(0x100 + i));
        for (uint32_t image = 0; image < 64; ++image) {
            qv::write_u8(rdram(), gSpriteBands.at(image), 2);
            qv::write_u8(rdram(), gSpriteFlags.at(image), 1);
        }
        vehicles(0, 1, 0);
        qv::program_state().published_scale = 2.0;

        calls.on("osVirtualToPhysical", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, c->u32(qv::reg::a0) & 0x1FFFFFFF);
        });
        marker("func_801FE5D0", 1, 0xE7000001);
        marker("func_801F3450", 2, 0xE7000002);
        marker("func_80274868", 1, 0xE7000004);
        marker("func_80274AA4", 1, 0xE7000005);
        calls.on({{"func_80259450"}, {"func_80259DC8", 18}});
        calls.on("func_8024C404", 3).effect([](uint8_t* ram, GuestCpuContext* c) {
            qv::write_u32(ram, c->u32(qv::reg::a2), 0);
            c->set_u32(qv::reg::v0, c->u32(qv::reg::a0));
        });
        calls.on("func_80259C24", 3).effect([](uint8_t* ram, GuestCpuContext* c) {
            const uint32_t word = c->u32(qv::reg::a0);
            qv::write_u32(ram, word, qv::write_gfx_command(ram, qv::read_u32(ram, word), 0xE7000003, 0));
        });
        calls.on("func_80272ED8", 7).effect([](uint8_t* ram, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, write_rows(ram, c->u32(qv::reg::a0), sprite()));
        });
    }
    ~LevelSelectMainListTest() override { qv::program_state().published_scale = 3.0; }

    // A builder that appends (w0, 0) and returns the next position.
    void marker(const char* name, int words, uint32_t w0) {
        calls.on(name, words).effect([w0](uint8_t* ram, GuestCpuContext* c) {
            c->set_u32(qv::reg::v0, qv::write_gfx_command(ram, c->u32(qv::reg::a0), w0, 0));
        });
    }
    // The level's vehicle mask and kind, and the slot's boarded vehicles.
    void vehicles(uint32_t mask, uint8_t kind, uint32_t boarded) {
        qv::write_u32(rdram(), LevelInfoRecord::at(kLevel) + LevelInfoRecord::kVehicleMask, mask);
        qv::write_u8(rdram(), LevelInfoRecord::at(kLevel) + LevelInfoRecord::kKind, kind);
        qv::write_u32(rdram(), SaveSlotRecord::at(1) + SaveSlotRecord::kVehiclesBoarded, boarded);
    }
    uint32_t build() {
        calls.clear();
        qv::call_guest(rdram(), ctx(), func_801F9258, kStart, kBuffer, kLengthWord);
        return qv::result_u32(ctx());
    }
    struct Drawn {
        uint32_t type;
        int32_t x, y;
    };
    static std::string sprite_line(uint32_t at, Drawn d, uint32_t alpha) {
        return call_line("func_80272ED8", {at, kSpriteBase + d.type, static_cast<uint32_t>(d.x),
                                           static_cast<uint32_t>(d.y), alpha, 0, bits(0.8125f)});
    }

    CallRecorder calls;
    qv::test::TextureRectPatchRecorder patch_calls;
};

TEST_F(LevelSelectMainListTest, TheListsCommandsAndCallsByPanelAlpha) {
    struct Case {
        int16_t alpha;
        uint32_t caption_y, caption_height;
        int32_t right, left;
    };
    for (const Case& c : {Case{255, 18, 28, 246, 22}, Case{0, 32, 0, 288, -20}, Case{128, 25, 14, 267, 1}}) {
        SCOPED_TRACE(c.alpha);
        gLevelSelectPanelAlpha.set(rdram(), c.alpha);
        vehicles(1u << 0 | 1u << 2 | 1u << 3, 1, 0);
        const uint32_t end = build();

        const uint32_t a = static_cast<uint32_t>(c.alpha);
        const uint32_t field = kStart + 8 * 12, scene = field + 8, text = scene + 8, sprites = text + 16;
        Lines golden = {
            call_line("osVirtualToPhysical", {kBuffer}),
            call_line("osVirtualToPhysical", {kStatic}),
            call_line("func_801FE5D0", {field}),
            call_line("func_801F3450", {scene, kBuffer}),
            "func_80259450()",
            call_line("func_80259DC8", {kBuffer, kCaption1, kCaption2, 0, 160, 0, c.caption_y, 24, c.caption_height, 1,
                                        255, 255, 255, a, 0, 0, 255, a}),
            call_line("func_8024C404", {text, kBuffer, kClearedWord}),
            call_line("func_80259C24", {kListWord, kBuffer, kClearedWord}),
            call_line("func_80274868", {text + 8}),
        };
        const Drawn drawn[] = {{0, c.right, 174}, {2, c.left, 174}, {3, c.right, 130}};
        uint32_t at = sprites;
        for (const Drawn& d : drawn) {
            golden.push_back(sprite_line(at, d, a));
            golden.push_back(call_line("patch_frontend_texture_rects", {at, at + 160, 1}));
            at += 160;
        }
        golden.push_back(call_line("func_80274AA4", {at}));
        EXPECT_TRUE(same_calls(calls.lines(), golden));

        const GfxRows head = {{0xBC000006, 0},
                              {0xBC000806, kBuffer & 0x1FFFFFFF},
                              {0xBC000406, kStatic & 0x1FFFFFFF},
                              {0x06000000, 0x01000038},
                              {0x06000000, 0x01000010},
                              {0xFF10013F, kColourImage},
                              {0xBA001402, 0x00300000},
                              {0xF7000000, 0x00010001},
                              {0xF64FC3BC, 0},
                              {0xE7000000, 0},
                              {0xBA001701, 0x00800000},
                              {0xBA000602, 0x00000080},
                              {0xE7000001, 0},
                              {0xE7000002, 0},
                              {0xE7000003, 0},
                              {0xE7000004, 0}};
        EXPECT_TRUE(qv::test::same_list(rdram(), kStart, sprites, head));
        EXPECT_TRUE(qv::test::same_list(rdram(), at, end, {{0xE7000005, 0}, {0xB8000000, 0}}));
        EXPECT_EQ(end, at + 16);
        EXPECT_EQ(qv::read_u32(rdram(), kLengthWord), (end - kStart) / 8);  // through G_ENDDL
    }
}

TEST_F(LevelSelectMainListTest, VehiclesNotShownTakeNoPlaceAndANinthEndsTheColumns) {
    gLevelSelectPanelAlpha.set(rdram(), 255);
    struct Case {
        const char* what;
        uint32_t mask;
        uint8_t kind;
        uint32_t boarded;
        uint32_t missing_sprite;  // a type whose table entry is 0, 19 for none
        std::vector<Drawn> drawn;
    };
    const uint32_t all = (1u << 19) - 1;
    const std::vector<Case> cases = {
        {"every vehicle of a kind-1 level: the ninth at y -2 ends it",
         all,
         1,
         0,
         19,
         {{0, 246, 174},
          {1, 22, 174},
          {2, 246, 130},
          {3, 22, 130},
          {4, 246, 86},
          {5, 22, 86},
          {6, 246, 42},
          {7, 22, 42},
          {8, 246, -2}}},
        {"only the boarded ones of another kind",
         1u << 1 | 1u << 4 | 1u << 5 | 1u << 18,
         2,
         1u << 1 | 1u << 5 | 1u << 18 | 1u << 9,
         19,
         {{1, 246, 174}, {5, 22, 174}, {18, 246, 130}}},
        {"none without a sprite", 1u << 2 | 1u << 7 | 1u << 8, 1, 0, 7, {{2, 246, 174}, {8, 22, 174}}},
        {"none allowed", 0, 1, all, 19, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vehicles(c.mask, c.kind, c.boarded);
        for (uint32_t i = 0; i < 19; ++i) {
            qv::write_u16(rdram(), gMenuSprites.at(i), i == c.missing_sprite ? 0 : static_cast<uint16_t>(0x100 + i));
        }
        build();
        Lines golden;
        uint32_t at = kStart + 8 * 16;
        for (const Drawn& d : c.drawn) {
            golden.push_back(sprite_line(at, d, 255));
            at += 160;
        }
        EXPECT_TRUE(same_calls(calls.lines_of("func_80272ED8"), golden));
    }
}

TEST_F(LevelSelectMainListTest, ThePatchRunsEnabledForTheMenuSpritesAboveScaleOne) {
    gLevelSelectPanelAlpha.set(rdram(), 255);
    vehicles(1u << 4, 1, 0);  // image 14 unless the base moves
    struct Case {
        const char* what;
        double scale;
        uint8_t base, bands, flag;
        bool enabled;
    };
    const Case cases[] = {
        {"scale 2", 2.0, kSpriteBase, 2, 1, true},
        {"scale 1", 1.0, kSpriteBase, 2, 1, false},
        {"scale 0.5", 0.5, kSpriteBase, 2, 1, false},
        {"image 64", 2.0, 60, 2, 1, false},
        {"image 63", 2.0, 59, 2, 1, true},
        {"one image", 2.0, kSpriteBase, 1, 1, false},
        {"another flag", 2.0, kSpriteBase, 2, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::program_state().published_scale = c.scale;
        gMenuSpriteBase.set(rdram(), c.base);
        const uint32_t image = c.base + 4u;
        if (image < 64) {
            qv::write_u8(rdram(), gSpriteBands.at(image), c.bands);
            qv::write_u8(rdram(), gSpriteFlags.at(image), c.flag);
        }
        build();
        const uint32_t at = kStart + 8 * 16;
        EXPECT_EQ(calls.lines_of("patch_frontend_texture_rects"),
                  Lines{call_line("patch_frontend_texture_rects", {at, at + 160, c.enabled ? 1u : 0u})});
        GfxRows expected = sprite();
        if (c.enabled) {
            expected[5].w1 = 0x00054200;
            expected[8].w1 = 0x00000400;
            expected[15].w1 = 0x00054200;
            expected[18].w1 = 0x00200400;
        }
        EXPECT_TRUE(qv::test::same_list(rdram(), at, at + 160, expected));
        qv::write_u8(rdram(), gSpriteBands.at(14), 2);
        qv::write_u8(rdram(), gSpriteFlags.at(14), 1);
    }
}

}  // namespace
