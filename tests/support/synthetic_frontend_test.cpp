#include "tests/support/synthetic_frontend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest/guest_memory.h"
#include "host/menus/pc_settings_assets.h"
#include "host/rom/executable_overlay.h"
#include "tests/support/f3d_fixture.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/menu_assets.h"
#include "tests/support/rgba5551_texel.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sync_message_fakes.h"
#include "tests/support/synthetic_rom.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace qv::test {
namespace {

constexpr uint32_t kCodeSegment = 0x802447C0, kFrontEndSegment = 0x801E7000;

// Guest memory holding the image's code and front-end segments where the
// boot and the front end's load put them.
class SyntheticFrontEnd : public F3DTest {
protected:
    SyntheticFrontEnd() {
        seed_bytes(kCodeSegment, synthetic_code_segment());
        uint32_t at = kFrontEndSegment;
        for (int i = 2; i < 4; ++i) {
            seed_bytes(at, default_overlay_contents(i));
            at += kExecutableOverlays[i].inflated_size;
        }
        select(Kiln::UcodeFamily::F3D);
        standard_camera();
    }
};

TEST_F(SyntheticFrontEnd, TheTitleTextsAreWhereTheTablesPointAt) {
    const uint32_t window = WindowRecord::at(kSyntheticTitleWindow);
    const uint32_t first = read_u16(rdram(), window + WindowRecord::kFirstOption);
    const uint32_t option = WindowOption::at(WindowOption::kFrontEndTable, first);
    EXPECT_EQ(guest_string(read_u32(rdram(), option + WindowOption::kText)), "PRESS START");
    EXPECT_EQ(guest_string(read_u32(rdram(), WindowOption::at(WindowOption::kFrontEndTable, first + 1) +
                                                 WindowOption::kText)),
              kSyntheticTitleCaptions[0]);
    for (uint32_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(guest_string(read_u32(rdram(), 0x80208358 + 4 * n)), kSyntheticTitleTickers[n]);  // gTickerSlotNames
        EXPECT_EQ(guest_string(0x8020E3E8 + 18 * n), kSyntheticTitleCaptions[n]);
        EXPECT_EQ(read_s16(rdram(), 0x8020E3E0 + 2 * n), 106 + static_cast<int16_t>(n));  // the picture's sound
    }
    EXPECT_EQ(guest_string(0x8020EA6C), "%s");
}

// The ticker's line of a saved slot, composed from the image's formats, and
// read on by the ticker's own character advance: past its end it starts
// again with a separator between the last part and the name.
TEST_F(SyntheticFrontEnd, TheSavedSlotsTickerLineSeparatesItsEndFromItsStart) {
    struct Case {
        const char* what;
        uint8_t stage;
        std::vector<uint8_t> grades;  // of levels 0, 1, ...
        uint32_t money;
        uint8_t awards;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a new game", 0, {}, 0, 0, "GAME ABC - RANKS 0/0/0 - $0 - 0 - "},
        {"later, with the fourth rank", 12, {4, 2, 2, 1, 3}, 250, 2, "GAME ABC - RANKS 1/1/2/1 - $250 - 2 - "},
    };
    const uint32_t slot = SaveSlotRecord::at(0);
    seed_string(slot + SaveSlotRecord::kName, "ABC");
    write_u8(rdram(), gSlotStatus.at(0), 1);
    gSaveSlot.set(rdram(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_u8(rdram(), slot + SaveSlotRecord::kStoryStep, c.stage);
        for (uint32_t level = 0; level < 60; ++level) {
            const uint8_t grade = level < c.grades.size() ? c.grades[level] : 0;
            write_u8(rdram(), slot + SaveSlotRecord::kLevelGrade + level, grade);
        }
        write_u32(rdram(), slot + SaveSlotRecord::kMoneyTarget, c.money);
        write_u8(rdram(), slot + SaveSlotRecord::kRank, c.awards);
        call_guest(rdram(), ctx(), func_801E8EB8, 0u, 0u);
        EXPECT_EQ(guest_string(gTickerText.address), c.text);

        std::string read;
        for (size_t k = 0; k < 2 * c.text.size(); ++k) {
            call_guest(rdram(), ctx(), func_801E9528);
            read.push_back(static_cast<char>(ctx()->u32(reg::v0)));
        }
        EXPECT_EQ(read, c.text + c.text);
    }
}

// The ticker's icons load as its set-up loads them: the first one flipped,
// then one slot per ticker item, each a disc of its own colour.
TEST_F(SyntheticFrontEnd, TheTickerIconsLoadAsDiscsOfTheirOwnColours) {
    RomItemStore::install(synthetic_image());
    SyncMessageFakes dma;
    gHeapTop.set(rdram(), 0x80400000);
    call_guest(rdram(), ctx(), func_80272C5C, 0x802082F8u, 0u, 1u, 1u, 1u, 1.0f);
    const uint32_t first = result_u32(ctx());
    call_guest(rdram(), ctx(), func_80272C5C, 0x802082ECu, 0u, 5u, 1u, 0u, 1.0f);
    EXPECT_EQ(result_u32(ctx()), first + 1);
    for (uint32_t icon = 0; icon < 6; ++icon) {
        SCOPED_TRACE(icon);
        const uint32_t slot = first + icon;
        EXPECT_EQ(read_u8(rdram(), gSpriteFlags.at(slot)), icon == 0 ? 1 : 0);
        const uint32_t texels = read_u32(rdram(), gSpriteBandTex.at(2 * slot));
        EXPECT_EQ(read_u16(rdram(), texels + 2 * (32 * 16 + 16)), rgba5551_texel(kSyntheticTickerIconRgb[icon]));
        EXPECT_EQ(read_u16(rdram(), texels), 0) << "a clear corner";
    }
}

// The static lists the title calls: each draws its triangles and returns,
// inside its own bytes.
TEST_F(SyntheticFrontEnd, TheTitlesListsDrawTheirTrianglesAndEnd) {
    struct Case {
        const char* name;
        uint32_t list;
        size_t triangles;
    };
    for (const Case& c : {Case{"ticker panel", 0x80208400, 4}, Case{"window frame", WindowFrameMesh::kList, 14}}) {
        SCOPED_TRACE(c.name);
        faces().clear();
        // The caller's own triangle after the call shows that the list returned.
        GfxCursor caller = cursor(0x100000);
        f3d::call_list(caller, c.list);
        f3d::vertices(caller, 3, 0, guest(0x100100));
        f3d::triangle(caller, 0, 1, 2);
        f3d::end_list(caller);
        seed_vertices(0x100100, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        run(0x100000);
        EXPECT_EQ(faces().size(), 3 * (c.triangles + 1));
    }
}

// The menu overlay takes its font from the image's item store and its colours
// and panel from the code segment: the image's font, title colours and window
// frame come out as written.
TEST(SyntheticFrontEndAssets, TheMenuOverlayReadsTheImagesFontColoursAndFrame) {
    std::vector<uint8_t> code = synthetic_code_segment();
    code.resize(kMenuCodeCopyBytes);
    const PcSettingsAssets assets = build_original_pc_settings_assets(synthetic_image(), code);

    // A lit pattern cell is a 3 x 3 block from (9, 5), at intensity 14 of 15.
    struct Glyph {
        size_t index;
        uint8_t code;
    };
    for (const Glyph& glyph : {Glyph{0, '0'}, Glyph{10, 'A'}, Glyph{29, 'S'}, Glyph{50, '/'}}) {
        SCOPED_TRACE(glyph.code);
        const std::array<uint8_t, 7> rows = synthetic_glyph_rows(glyph.code);
        size_t lit = 0, expected = 0;
        for (size_t y = 0; y < kMenuFontCell; ++y) {
            for (size_t x = 0; x < kMenuFontCell; ++x) {
                const size_t ax = (glyph.index % 8) * kMenuFontCell + x, ay = (glyph.index / 8) * kMenuFontCell + y;
                const uint8_t alpha = assets.atlas[(ay * kMenuFontAtlasWidth + ax) * 4 + 3];
                const bool inside = x >= 9 && x < 24 && y >= 5 && y < 26;
                const bool on = inside && (rows[(y - 5) / 3] & (0x10 >> (x - 9) / 3)) != 0;
                ASSERT_EQ(alpha, on ? 14 * 17 : 0) << x << ", " << y;
                lit += alpha != 0;
                expected += on;
            }
        }
        EXPECT_GT(lit, 0u);
        EXPECT_EQ(lit, expected);
    }

    const auto rgb = [&](size_t n) {
        return static_cast<uint32_t>(assets.colors[n][0] << 16 | assets.colors[n][1] << 8 | assets.colors[n][2]);
    };
    EXPECT_EQ(rgb(1), kSyntheticTitleTextTopRgb);
    EXPECT_EQ(rgb(2), kSyntheticCaptionRgb);

    // The frame's corners lie on its rim; every vertex but the corners is used.
    EXPECT_EQ(assets.panel_vertices[0].x, -1000);
    EXPECT_EQ(assets.panel_vertices[15].y, 1000);
    std::array<int, 16> uses{};
    for (const auto& triangle : assets.panel_triangles) {
        for (uint8_t v : triangle) ++uses[v];
    }
    for (size_t v : {0u, 3u, 12u, 15u}) EXPECT_EQ(uses[v], 0) << v;
    for (size_t v : {5u, 6u, 9u, 10u}) EXPECT_GT(uses[v], 0) << v;
}

}  // namespace
}  // namespace qv::test
