#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;
using Lines = std::vector<std::string>;

constexpr uint32_t kStates = 0x80218B20;
constexpr uint32_t kTexts = 0x80218740;
constexpr uint32_t kNoteCount = 0x80218D28;
constexpr uint32_t kWindow18 = 0x802F8BDC + 18 * 28;

uint32_t item_text(uint8_t* rdram, uint32_t item) { return qv::read_u32(rdram, 0x8020C070 + 28 * item + 12); }

// The save thread's side of the note list: code 17 for note i answers with
// the test's note sizes (0: no such note) and stores the state where the
// handler would; code 14 answers with the free bytes.
class PakNotesTest : public qv::test::GuestTest {
protected:
    PakNotesTest() {
        calls.on({{"osSendMesg", 3}, {"osRecvMesg", 3}, {"sprintf", 3}, {"bcopy", 3}});
        calls.on("bcopy").real();
        calls.on("sprintf").arguments([](const uint8_t*, const GuestCpuContext* c) {
            return c->u32(qv::reg::a1) == 0x8020F38C ? 6 : 3;  // a note line: name, separator, extension, pages
        });
        calls.on("func_801F7410", 1).real();
        calls.on("func_8025B300", 1).effect([](uint8_t* r, GuestCpuContext* c) {
            uint32_t length = 0;
            for (uint32_t a = c->u32(qv::reg::a0); a != 0 && qv::read_u8(r, a) != 0; ++a) {
                if (qv::read_u8(r, a) != '*') ++length;
            }
            c->set_u32(qv::reg::v0, length);
        });
        calls.on("osSendMesg").effect([this](uint8_t* r, GuestCpuContext* c) {
            const uint32_t word = c->u32(qv::reg::a1);
            reply = 0;
            if ((word & 0xFF) == 17) {
                const uint32_t note = word >> 16 & 0xFF;
                const uint32_t state = kStates + 32 * qv::read_u32(r, kNoteCount);
                if (sizes[note] == 0) {
                    reply = 5;
                } else {
                    qv::write_u32(r, state, sizes[note]);
                    qv::write_u8(r, state + 10, exts[note]);
                    for (uint32_t k = 0; k < 3; ++k) qv::write_u8(r, state + 14 + k, static_cast<uint8_t>(1 + k));
                }
            } else if ((word & 0xFF) == 14) {
                gPakFreeBytes.set(r, 0x3A00);  // 58 pages
            }
        });
        calls.on("osRecvMesg").effect([this](uint8_t* r, GuestCpuContext* c) { qv::write_s32(r, c->u32(qv::reg::a1), reply); });
        for (uint32_t j = 0; j < 69; ++j) qv::write_u8(rdram(), 0x8020C01C + j, static_cast<uint8_t>(j == 0 ? ' ' : 'A' + j % 26));
    }

    Lines line_formats(uint32_t line) {
        Lines out;
        for (const std::string& l : calls.lines()) {
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "sprintf(0x%08X,", line);
            if (l.starts_with(prefix)) out.push_back(l);
        }
        return out;
    }

    CallRecorder calls;
    uint32_t sizes[16] = {};
    uint8_t exts[16] = {};
    int32_t reply = 0;
};

TEST_F(PakNotesTest, AnEmptyPakListsTheEmptyLine) {
    func_801F6F18(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 0u);
    EXPECT_EQ(item_text(rdram(), 37), kTexts);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow18 + 0x10), 5);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow18 + 0x18), 37);
    const Lines lines = calls.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sprintf(0x80219F90, 0x8020F3B8, 0x3A)"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sprintf(0x80219FB0, 0x8020F3C8, 0xE)"), lines.end());
    EXPECT_EQ(item_text(rdram(), 35), 0x80219F90u);
    EXPECT_EQ(item_text(rdram(), 36), 0x80219FB0u);
    EXPECT_EQ(item_text(rdram(), 10), 0x8020F3E0u);
    EXPECT_EQ(qv::read_u32(rdram(), 0x8020C070 + 28 * 10 + 16), 0x80301080u);
    EXPECT_EQ(line_formats(kTexts), Lines{"sprintf(0x80218740, 0x8020F3A8, 0x8020F3AC)"});
}

TEST_F(PakNotesTest, SixteenNotesFillTheList) {
    std::fill(std::begin(sizes), std::end(sizes), 3584);
    func_801F6F18(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 1u);
    EXPECT_EQ(qv::read_u32(rdram(), kNoteCount), 16u);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow18 + 0x10), 20);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow18 + 0x18), 44);
    for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(item_text(rdram(), 37 + n), kTexts + 40 * n);
    EXPECT_EQ(guest_string(0x802189C0 + 17 * 15), "BCD");  // the name in ASCII
}

// Notes keep their note number's line; the line is padded once below 99
// pages and once more below 9; the separator shows whether an extension is set.
TEST_F(PakNotesTest, LinesArePaddedByPageCount) {
    sizes[1] = 3 * 256;
    sizes[4] = 20 * 256;
    sizes[9] = 123 * 256;
    exts[4] = 5;
    func_801F6F18(rdram(), ctx());
    EXPECT_EQ(line_formats(kTexts + 40),
              (Lines{"sprintf(0x80218768, 0x8020F38C, 0x802189C0, 0x20, 0x80218AD0, 3)",
                     "sprintf(0x80218768, 0x8020F3A0, 0x80218768)", "sprintf(0x80218768, 0x8020F3A4, 0x80218768)"}));
    EXPECT_EQ(line_formats(kTexts + 160),
              (Lines{"sprintf(0x802187E0, 0x8020F38C, 0x802189D1, 0x2E, 0x80218AD5, 0x14)",
                     "sprintf(0x802187E0, 0x8020F3A0, 0x802187E0)"}));
    EXPECT_EQ(line_formats(kTexts + 360), Lines{"sprintf(0x802188A8, 0x8020F38C, 0x802189E2, 0x20, 0x80218ADA, 0x7B)"});
    EXPECT_EQ(item_text(rdram(), 38), kTexts + 160);
    EXPECT_EQ(qv::read_u16(rdram(), kWindow18 + 0x10), 7);
}

TEST_F(PakNotesTest, CharacterConversionBothWays) {
    seed_bytes(0x80500000, {1, 25, 68, 69, 200, 0});
    ctx()->set_u32(qv::reg::a0, 0x80500000);
    func_801F7410(rdram(), ctx());
    EXPECT_EQ(guest_string(0x80500000), "BZQ--");

    seed_string(0x80500000, "BZ?Q Z");  // '?' is not in the table; ' ' is code 0 and ends the text
    ctx()->set_u32(qv::reg::a0, 0x80500000);
    func_801F74B0(rdram(), ctx());
    EXPECT_EQ(guest_bytes(0x80500000, 6), (std::vector<uint8_t>{1, 25, 15, 16, 0, 'Z'}));
}

// A completion left in the controller queue is taken out and stays out.
TEST_F(PakNotesTest, PresenceQueryRemovesAWaitingControllerMessage) {
    qv::write_u32(rdram(), 0x80370C00, 1);
    calls.on("func_8028FCD4", 2).effect([](uint8_t* r, GuestCpuContext* c) { qv::write_u8(r, c->u32(qv::reg::a1), 1); });
    calls.on("osRecvMesg").effect([](uint8_t* r, GuestCpuContext* c) {
        qv::write_u32(r, 0x80370C00, 0);
        qv::write_u32(r, c->u32(qv::reg::a1), 0);
    });
    func_801F5FE4(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 0u);
    EXPECT_TRUE(same_calls(calls.lines(), {"osRecvMesg(0x80370BF8, 0x807EFFF8, 0)", "func_8028FCD4(0x80370BF8, 0x807EFFFC)"}));

    // No Pak: channel 0 with an error, or no Pak bit.
    for (const auto& [error, bits] : {std::pair{4u, 1}, std::pair{0u, 0}}) {
        const uint8_t pattern = static_cast<uint8_t>(bits);
        calls.on("func_8028FCD4").returns(error).effect([pattern](uint8_t* r, GuestCpuContext* c) {
            qv::write_u8(r, c->u32(qv::reg::a1), pattern);
        });
        func_801F5FE4(rdram(), ctx());
        EXPECT_EQ(qv::result_u32(ctx()), 1u);
    }
}

TEST_F(PakNotesTest, InitialisationWithoutAPakStillRestartsTheControllers) {
    calls.on({{"func_8028FCD4", 2}, {"func_8028A370"}, {"osPfsInitPak", 3}});
    gSaveFileLimit.set(rdram(), 2);
    func_801F60C8(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 1u);
    EXPECT_EQ(gSaveFileLimit.get(rdram()), 4);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8028FCD4(0x80370BF8, 0x807EFFF8)", "func_8028A370()"}));

    calls.clear();
    calls.on("func_8028FCD4").effect([](uint8_t* r, GuestCpuContext* c) { qv::write_u8(r, c->u32(qv::reg::a1), 1); });
    calls.on("osPfsInitPak").returns(4);
    func_801F60C8(rdram(), ctx());
    EXPECT_EQ(qv::result_u32(ctx()), 4u);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8028FCD4(0x80370BF8, 0x807EFFF8)", "osPfsInitPak(0x80370BF8, 0x8039B630, 0)",
                                           "func_8028A370()"}));
}

// Deleting from the list names the note by the state of its entry; an item
// outside the listed notes names none.
TEST_F(PakNotesTest, ListedNoteDeletionStaysInsideTheList) {
    calls.on("osPfsDeleteFile", 5);
    qv::write_u32(rdram(), kNoteCount, 2);
    const uint32_t state = kStates + 32;
    qv::write_u32(rdram(), state + 4, 0x4E414D45);
    qv::write_u16(rdram(), state + 8, 0x3432);
    for (const uint32_t item : {36u, 39u, 53u, 0u}) {
        ctx()->set_u32(qv::reg::a0, item);
        func_801F6210(rdram(), ctx());
        EXPECT_EQ(qv::result_u32(ctx()), 5u) << item;
    }
    EXPECT_TRUE(same_calls(calls.lines(), {}));
    ctx()->set_u32(qv::reg::a0, 38);
    func_801F6210(rdram(), ctx());
    EXPECT_TRUE(same_calls(calls.lines(), {"osPfsDeleteFile(0x8039B630, 0x3432, 0x4E414D45, 0x80218B4E, 0x80218B4A)"}));
}

}  // namespace
