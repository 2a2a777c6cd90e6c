#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "core/hooks/ticker_icon_patches.h"
#include "host/entry/program_state.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"
#include "translated/libc/print_field.h"

namespace {

using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kTexts = 0x80780000;

// Synthetic ticker formats and texts at the game's addresses (each fits the
// room before the next one), and one saved slot 0: name "ALEXANDRA" with no
// terminator inside its eight bytes, stage 12, 40 awards, value 500.
class SlotTickerTextTest : public qv::test::GuestTest {
protected:
    SlotTickerTextTest() {
        qv::program_state().published_wide = false;
        qv::ticker_icon_state = {};
        seed_string(qv::print::kLowerDigits, "0123456789abcdef");  // the format engine's digits (game data)
        seed_string(0x8020EA6C, "%s");
        seed_string(0x8020EA70, "%s%s %s:");
        seed_string(0x8020EA88, "%s%d,");
        seed_string(0x8020EA94, "%s%d;");
        seed_string(0x8020EAA0, "%s$%d;");
        seed_string(0x8020EAAC, "%s%dA");
        seed_string(0x8020EAB4, "%s%s");
        seed_string(0x8020EAC0, "!N");
        seed_string(0x8020EAEC, "EMPTY");
        seed_string(0x8020EAFC, "NO");
        seed_words(0x80208378, {text("P0"), text("P1")});
        seed_words(0x80208358, {text("FILE A"), text("FILE B"), text("FILE C"), text("FILE D")});
        qv::write_u32(rdram(), 0x802081C0 + 8 * 30, text("GOLD"));
        qv::write_u32(rdram(), 0x802081C0 + 8 * 40, text("PAST"));
        seed_halves(gTextSkipCodes.at(4), {' ', 0x120});
        seed_halves(gTickerEndCode.address, {0x7F, 0x17F});
        const uint32_t r = SaveSlotRecord::at(0);
        seed_string(r, "ALEXANDRA");
        qv::write_u8(rdram(), r + SaveSlotRecord::kRank, 40);
        qv::write_u32(rdram(), r + SaveSlotRecord::kMoneyTarget, 500);
        qv::write_u8(rdram(), r + SaveSlotRecord::kStoryStep, 12);
        qv::write_u8(rdram(), gSlotStatus.at(0), 1);
        // Ranks: one level at 4, two at 2, one at 1 (flagged: it counts for 3 too),
        // one at 3 (level 38, flagged but never counted twice), and a flagged
        // level at rank 5 that counts for 3 only.
        const uint8_t grades[] = {4, 2, 2, 1, 5};
        for (uint32_t j = 0; j < 5; ++j) qv::write_u8(rdram(), r + SaveSlotRecord::kLevelGrade + j, grades[j]);
        qv::write_u8(rdram(), r + SaveSlotRecord::kLevelGrade + 38, 3);
        qv::write_u8(rdram(), LevelInfoRecord::at(4) + LevelInfoRecord::kKind, 0x81);
        qv::write_u8(rdram(), LevelInfoRecord::at(38) + LevelInfoRecord::kKind, 0x80);
        qv::write_u8(rdram(), LevelInfoRecord::at(3) + LevelInfoRecord::kKind, 0x01);
        calls.on("func_8029A7E4", 4);
    }
    ~SlotTickerTextTest() override {
        qv::program_state().published_wide = false;
        qv::ticker_icon_state = {};
    }
    uint32_t text(const std::string& characters) {
        const uint32_t at = next_;
        seed_string(at, characters);
        next_ += static_cast<uint32_t>(characters.size()) + 1;
        return at;
    }
    void compose(uint32_t slot, uint32_t fast = 0) { qv::call_guest(rdram(), ctx(), func_801E8EB8, slot, fast); }
    std::vector<int32_t> starts() {
        std::vector<int32_t> s{gTickerIconStart0.get(rdram())};
        for (uint32_t i = 1; i <= 4; ++i) s.push_back(qv::read_s32(rdram(), gTickerIconStart.at(i)));
        return s;
    }

    uint32_t next_ = kTexts;
    CallRecorder calls;
};

TEST_F(SlotTickerTextTest, ComposesTheSlotSummaryWithTheItemStarts) {
    struct Case {
        const char* what;
        uint8_t stage, eeprom;
        uint32_t state_lo, play_slot, pending_hi;
        std::string text;
        std::vector<int32_t> starts;
    };
    const std::vector<Case> cases = {
        {"stage 12", 12, 0, 0, 0, 0, "P0ALEXAND GOLD:1,3,2,1;$500;40A", {28, 21, 19, 17, 15}},
        {"stage 11: no rank-4 item", 11, 0, 0, 0, 0, "P0ALEXAND GOLD:3,2,1;$500;40A", {26, 19, 17, 15, -1}},
        {"value left out", 12, 1, 0, 0, 0, "P0ALEXAND GOLD:1,3,2,1;40A", {23, 21, 19, 17, 15}},
        {"another slot's screen", 12, 1, 0, 2, 0, "P1ALEXAND GOLD:1,3,2,1;40A", {23, 21, 19, 17, 15}},
        {"file screen state", 12, 1, 0x8000, 2, 0, "P0ALEXAND GOLD:1,3,2,1;40A", {23, 21, 19, 17, 15}},
        {"with the note", 12, 1, 0, 0, 0x400, "P0ALEXAND GOLD:1,3,2,1;40A!N", {23, 21, 19, 17, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kStoryStep, c.stage);
        gSaveToEeprom.set(rdram(), c.eeprom);
        gGameStateLo.set(rdram(), c.state_lo);
        gPlaySlot.set(rdram(), static_cast<uint8_t>(c.play_slot));
        gGameStatePendingHi.set(rdram(), c.pending_hi);
        gTickerMode.set(rdram(), 1);
        compose(0);
        EXPECT_EQ(guest_string(gTickerText.address), c.text);
        EXPECT_EQ(starts(), c.starts);
        EXPECT_EQ(gTickerLength.get(rdram()), static_cast<int16_t>(c.text.size()));
        EXPECT_EQ(gTickerMode.get(rdram()), 0);
        EXPECT_EQ(gTickerGlyphWidth.get(rdram()), 12);
        EXPECT_EQ(gTickerFastCount.get(rdram()), 22);
        EXPECT_EQ(gTickerReadIndex.get(rdram()), -1);
        EXPECT_EQ(gTickerTargetSpeed.get(rdram()), 8.0f);
        EXPECT_EQ(gTickerCodeText.get(rdram()), 0u);
    }
    const std::vector<uint16_t> counts{0, 1, 2, 3, 1, 0};
    for (uint32_t r = 0; r < 6; ++r) EXPECT_EQ(qv::read_u16(rdram(), gRankCounts.at(r)), counts[r]) << r;
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(SlotTickerTextTest, SlotFourAnUnsavedSlotAndTheTitleRequestGetTheirFixedTexts) {
    struct Case {
        const char* what;
        uint32_t slot, fast;
        uint8_t status;
        uint32_t pending_hi;
        std::string text;
        int16_t fast_count;
        float target;
    };
    const std::vector<Case> cases = {
        {"slot 4", 4, 0, 1, 0, "NO", 36, 12.0f},
        {"not saved", 0, 0, 2, 0, "EMPTY", 22, 8.0f},
        {"fast", 0, 1, 2, 0, "EMPTY", 22, 12.0f},
        {"title requested", 1, 0, 1, 0x10000, "FILE B", 22, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::write_u8(rdram(), gSlotStatus.at(0), c.status);
        gGameStatePendingHi.set(rdram(), c.pending_hi);
        gTickerIconStart0.set(rdram(), 5);
        compose(c.slot, c.fast);
        EXPECT_EQ(guest_string(gTickerText.address), c.text);
        EXPECT_EQ(starts(), (std::vector<int32_t>{-1, -1, -1, -1, -1}));
        EXPECT_EQ(gTickerFastCount.get(rdram()), c.fast_count);
        EXPECT_EQ(gTickerTargetSpeed.get(rdram()), c.target);
    }
}

TEST_F(SlotTickerTextTest, AnAwardCountPastTheTableUsesItsLastEntry) {
    compose(0);
    EXPECT_EQ(guest_string(gTickerText.address).substr(0, 15), "P0ALEXAND GOLD:");
}

TEST_F(SlotTickerTextTest, AnUnterminatedNameEndsAfterSevenCharacters) {
    compose(0);
    EXPECT_EQ(guest_string(gTickerText.address).substr(2, 8), "ALEXAND ");
    EXPECT_EQ(guest_string(SaveSlotRecord::at(0)), "ALEXANDRA");
}

TEST_F(SlotTickerTextTest, ATooLongTextIsCutAt255CharactersAndReported) {
    const uint32_t guard = gTickerText.at(256);
    qv::write_u8(rdram(), guard, 0x5A);
    seed_words(0x80208358, {text(std::string(300, 'W'))});
    gGameStatePendingHi.set(rdram(), 0x10000);
    compose(0);
    EXPECT_EQ(guest_string(gTickerText.address), std::string(255, 'W'));
    EXPECT_EQ(qv::read_u8(rdram(), guard), 0x5A);
    EXPECT_EQ(gTickerLength.get(rdram()), 255);
    EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_8029A7E4", {0x8020EB00, 0x8020EB2C, 0x8020EB48, 400})}));
}

TEST_F(SlotTickerTextTest, TheFullSetUpRegistersTheIconsBuildsTheCameraAndRestarts) {
    seed_floats(0x8020ECDC, {2000.0f});
    calls.on("func_80272C5C", 6).returns({7, 9});
    calls.on("guPerspective", 7);
    calls.on("guLookAt", 10);
    calls.on("guTranslate", 4);
    gSaveSlot.set(rdram(), 2);
    gTickerFade.set(rdram(), 99);
    qv::call_guest(rdram(), ctx(), func_801E8C40, 0x104u);  // low byte 4
    std::vector<std::string> golden = {
        call_line("func_80272C5C", {0x802082F8, 0, 1, 1, 1, bits(1.0f)}),
        call_line("func_80272C5C", {0x802082EC, 0, 5, 1, 0, bits(1.0f)}),
    };
    for (const uint32_t buffer : {0x803156F8u, 0x80336B90u}) {
        golden.push_back(call_line("guPerspective", {buffer + 0x80, 0x8021591C, bits(45.0f), 0x3FAAAAAB, bits(10.0f),
                                                     bits(2000.0f), bits(1.0f)}));
        golden.push_back(call_line("guLookAt", {buffer + 0x180, 0, bits(277.0f), bits(480.0f), 0, bits(189.0f),
                                                bits(200.0f), 0, 0, bits(1.0f)}));
        golden.push_back(call_line("guTranslate", {buffer + 0x5C0, 0, bits(88.0f), 0}));
    }
    EXPECT_TRUE(same_calls(calls.lines(), golden));
    EXPECT_EQ(gSaveSlot.get(rdram()), 4);
    EXPECT_EQ(gTickerIconImage0.get(rdram()), 7);
    EXPECT_EQ(gTickerIconImages.get(rdram()), 9);
    EXPECT_EQ(gTickerFade.get(rdram()), 0);
    EXPECT_EQ(guest_string(gTickerText.address), "NO");
    EXPECT_TRUE(qv::ticker_icon_state.enabled);
}

TEST_F(SlotTickerTextTest, ARestartFillsTheLineForThePictureWidth) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        qv::program_state().published_wide = wide;
        for (uint32_t i = 0; i < 44; ++i) qv::write_u16(rdram(), gTickerSlots.at(i), 'Q');
        gTickerScroll.set(rdram(), 7);
        gTickerSpeed.set(rdram(), 8.0f);
        qv::call_guest(rdram(), ctx(), func_801E8DCC, 0u);
        const uint32_t end = wide ? 36 : 27;
        for (uint32_t i = 0; i < end; ++i) EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(i)), ' ') << i;
        EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(end)), 0x7F);
        EXPECT_EQ(qv::read_u16(rdram(), gTickerSlots.at(end + 1)), 'Q');
        EXPECT_EQ(gTickerScroll.get(rdram()), 0);
        EXPECT_EQ(gTickerSpeed.get(rdram()), 3.0f);
        EXPECT_EQ(gTickerIconTravel0.get(rdram()), 9999);
        for (uint32_t k = 1; k <= 4; ++k) EXPECT_EQ(qv::read_s32(rdram(), gTickerIconTravel.at(k)), 9999);
        EXPECT_TRUE(qv::ticker_icon_state.enabled);
        EXPECT_EQ(qv::ticker_icon_state.end_slot, static_cast<int32_t>(end));
        EXPECT_EQ(qv::ticker_icon_state.base, wide ? 54 : 0);
    }
}

}  // namespace
