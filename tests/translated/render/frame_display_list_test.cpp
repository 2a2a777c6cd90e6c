#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/level_path_callees.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"

namespace qv {
namespace {

using test::call_line;
using test::CallRecorder;
using test::GfxRow;
using test::GfxRows;
using test::same_calls;

// What the fixture seeds: virtual addresses, so that the physical form shows.
constexpr uint32_t kStaticLists = 0x80450000;
constexpr uint32_t kDepth = 0x003A0000;
constexpr uint32_t kColor[2] = {0x003B0000, 0x003C0000};
constexpr uint32_t kListsA[2] = {0x80460000, 0x80461000}, kListsB[2] = {0x80462000, 0x80463000};
constexpr uint32_t kListsC[2] = {0x80464000, 0x80465000}, kListsD[2] = {0x80466000, 0x80467000};
constexpr uint32_t kLevelLists[4] = {0x08000100, 0x08000200, 0x08000300, 0x08000400};
constexpr uint32_t kSegment8 = 0x80470000;
constexpr uint32_t kSegment10[2] = {0x80480000, 0x80490000};
constexpr uint32_t kSpriteA[2] = {0x003C5770, 0x003C6370}, kSpriteB[2] = {0x003C6F70, 0x003C7B70};
constexpr uint16_t kPerspNormBefore = 0x1234;
constexpr int16_t kHeading = 0x345, kPitch = -0x12;
constexpr uint32_t kCountWord = 0x80358078;
constexpr uint32_t kMask = 0x1FFFFFFF;

// The rows the draw entries' fakes append, one per call, to show where each
// one's commands land and that the builder goes on after them.
GfxRow marker(uint32_t id) { return {0xEE000000 | id, 0}; }
constexpr uint32_t kMarkBackdrop = 0x01, kMarkPickups = 0x05, kMarkStatus = 0x06, kMarkTexts = 0x07;
uint32_t mark_light(uint32_t pass) { return 0x20 + pass; }
uint32_t mark_shadow(uint32_t pass) { return 0x30 + pass; }
uint32_t mark_models(uint32_t pass) { return 0x40 + pass; }

uint32_t append_marker(uint8_t* rdram, uint32_t cursor_word, uint32_t id) {
    const uint32_t at = read_u32(rdram, cursor_word);
    write_gfx_command(rdram, at, marker(id).w0, marker(id).w1);
    write_u32(rdram, cursor_word, at + 8);
    return at;
}

// The frame's list as the builder writes it, step by step, for one fixture state.
struct Frame {
    uint32_t fb = 0;
    uint32_t fill = 0x00010001;
    uint32_t first_row = 0;
    bool ended = false;  // the level failed or was completed
};

GfxRows expected_list(const Frame& f) {
    const uint32_t fb = f.fb;
    const uint32_t record = FrameRecord::at(fb);
    GfxRows rows = {
        {0xBC000006, 0},
        {0xBC000806, record & kMask},
        {0xBC000406, kStaticLists & kMask},
        {0x06000000, 0x01000038},
        {0x06000000, 0x01000010},
        {0xE7000000, 0},
        {0xBA001402, 0x00300000},
        {0xB6000000, 0x00000001},
        {0xFE000000, kDepth},
        {0xFF10013F, kDepth},
        {0xF7000000, 0xFFFCFFFC},
        {0xF64FC3BC, 0},
        {0xFF10013F, kColor[fb]},
        marker(kMarkBackdrop),
        {0xE7000000, 0},
        {0xBA001402, 0x00300000},
        {0xF7000000, f.fill},
        {0xE7000000, 0},
        {0xF64FC3BC, f.first_row << 2},
        {0xE7000000, 0},
        {0x03840010, 0x02003C00},
        {0x03820010, 0x02003C10},
        {0x01030040, 0x02000080},
        {0x01010040, 0x02000140},
        {0x01020040, 0x020001C0},
        {0xB4000000, kPerspNormBefore},
        {0xBA000602, 0},
        {0xBC000404, 3},
        {0xBC000C04, 3},
        {0xBC001404, 0xFFFD},
        {0xBC001C04, 0xFFFD},
        marker(mark_light(0)),
        {0xBC002006, kSegment8 & kMask},
        {0xB6000000, 0xFFFFFFFF},
        {0x06000000, kListsA[fb] & kMask},
        {0x06000000, kLevelLists[0]},
        {0xB6000000, 0xFFFFFFFF},
        {0xB7000000, 0x00000001},
        {0x06000000, kListsB[fb] & kMask},
        {0x06000000, kLevelLists[1]},
    };
    if (!f.ended) rows = rows + GfxRows{{0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00102205}, {0x06000000, 0x02021410}, {0xE7000000, 0}};
    rows = rows + GfxRows{
                      {0xBC002806, kSegment10[fb] & kMask},
                      {0xE7000000, 0},
                      {0xB7000000, 0x00002205},
                      {0xBA001402, 0},
                      {0xFCFFFFFF, 0xFFFE793C},
                      {0x06000000, 0x0200A4E0},
                      marker(mark_shadow(0)),
                      {0xB6000000, 0xFFFFFFFF},
                      {0xB7000000, 0x00102205},
                      {0x06000000, 0x0200A580},
                      {0xE7000000, 0},
                      marker(kMarkPickups),
                      marker(mark_shadow(1)),
                      {0x06000000, kSpriteA[fb]},
                      marker(mark_models(0)),
                      {0xB6000000, 0xFFFFFFFF},
                      {0xB7000000, 0x00000001},
                      {0x06000000, kListsC[fb] & kMask},
                      {0x06000000, kLevelLists[2]},
                      marker(mark_models(1)),
                      {0xB6000000, 0xFFFFFFFF},
                      {0xB7000000, 0x00000001},
                      {0x06000000, kListsD[fb] & kMask},
                      {0x06000000, kLevelLists[3]},
                      {0xB6000000, 0xFFFFFFFF},
                      {0xB7000000, 0x00102205},
                      {0x06000000, 0x0200A918},
                      {0xE7000000, 0},
                  };
    if (!f.ended) rows = rows + GfxRows{{0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00102205}, {0x06000000, 0x02021478}, {0xE7000000, 0}};
    return rows + GfxRows{
                      marker(mark_models(2)),
                      marker(mark_light(1)),
                      marker(mark_shadow(2)),
                      {0x06000000, kSpriteB[fb]},
                      marker(kMarkStatus),
                      marker(kMarkTexts),
                  };
}

class FrameDisplayListTest : public test::GuestTest {
protected:
    FrameDisplayListTest()
        : physical_("osVirtualToPhysical", [](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a0) & kMask); }) {
        calls.on(test::frame_draw_callees());
        calls.on("func_80271FD0", 5).effect([this](uint8_t* r, GuestCpuContext* c) {
            const uint32_t at = c->u32(reg::a0);
            write_gfx_command(r, at, marker(kMarkBackdrop).w0, 0);
            write_s32(r, guest_arg_u32(r, c, 5), backdrop_row);
            c->set_u32(reg::v0, at + 8);
        });
        calls.on("func_802CEEFC", 4).effect([](uint8_t* r, GuestCpuContext* c) {
            write_gfx_command(r, c->u32(reg::a0), marker(kMarkPickups).w0, 0);
            c->set_u32(reg::v0, c->u32(reg::a0) + 8);
        });
        calls.on("func_8027F1F8", 3).effect([this](uint8_t* r, GuestCpuContext* c) {
            list_word = c->u32(reg::a0);
            append_marker(r, list_word, mark_light(c->u32(reg::a2)));
        });
        calls.on("func_8024E4F4", 3).effect(
            [](uint8_t* r, GuestCpuContext* c) { append_marker(r, c->u32(reg::a0), mark_shadow(c->u32(reg::a2))); });
        calls.on("func_8024FC2C", 2).effect(
            [](uint8_t* r, GuestCpuContext* c) { append_marker(r, c->u32(reg::a0), mark_models(c->u32(reg::a1))); });
        calls.on("func_80275478", 3).effect(
            [](uint8_t* r, GuestCpuContext* c) { append_marker(r, c->u32(reg::a1), kMarkStatus); });
        calls.on("func_80259C24", 2).effect([this](uint8_t* r, GuestCpuContext* c) {
            append_marker(r, c->u32(reg::a0), kMarkTexts);
            if (last_entry_end != 0) write_u32(r, c->u32(reg::a0), last_entry_end);
        });
        calls.on("func_8026A378", 2).effect([this](uint8_t*, GuestCpuContext* c) { number_buffers.push_back(c->u32(reg::a1)); });

        gStaticListBlock.set(rdram(), kStaticLists);
        gDepthImage.set(rdram(), kDepth);
        for (uint32_t fb = 0; fb < 2; ++fb) {
            write_u32(rdram(), gColorImages.at(fb), kColor[fb]);
            write_u32(rdram(), gBufferListsA.at(fb), kListsA[fb]);
            write_u32(rdram(), gBufferListsB.at(fb), kListsB[fb]);
            write_u32(rdram(), gBufferListsC.at(fb), kListsC[fb]);
            write_u32(rdram(), gBufferListsD.at(fb), kListsD[fb]);
            write_u32(rdram(), gSegment10Bases.at(fb), kSegment10[fb]);
        }
        for (uint32_t i = 0; i < 4; ++i) write_u32(rdram(), gLevelDisplayLists.at(i), kLevelLists[i]);
        gSegment8Base.set(rdram(), kSegment8);
        gPerspNorm.set(rdram(), kPerspNormBefore);
        gFieldOfViewY.set(rdram(), 45.0f);
        gCameraHeading.set(rdram(), kHeading);
        gCameraPitch.set(rdram(), kPitch);
        seed_floats(0x80308798, {-10.0f, 10.0f, -20.0f, 20.0f, 3000.0f, 6000.0f, 9000.0f});
        write_f64(rdram(), 0x8030D9F0, M_PI / 180.0);  // the perspective's degrees to radians
        gGameState.set(rdram(), state_lo(0x4));
    }

    uint32_t record() { return FrameRecord::at(gFrameIndex.get(rdram())); }

    uint32_t run() {
        call_guest(rdram(), ctx(), func_8024C414, record(), kCountWord);
        return result_u32(ctx());
    }

    // The recorded calls with the list pointer's word by name.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (std::string line : calls.lines()) {
            replace(line, list_word, "&ptr");
            out.push_back(line);
        }
        return out;
    }

    static void replace(std::string& line, uint32_t address, const std::string& name) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", address);
        for (size_t at = line.find(hex); at != std::string::npos; at = line.find(hex, at)) line.replace(at, std::strlen(hex), name);
    }

    // The calls of the named routines only, in their order.
    std::vector<std::string> calls_of(std::initializer_list<const char*> names) const {
        std::vector<std::string> out;
        for (const std::string& line : lines()) {
            for (const char* name : names) {
                if (line.rfind(std::string(name) + "(", 0) == 0) out.push_back(line);
            }
        }
        return out;
    }

    // The 64-byte matrix that a gu routine builds with these arguments.
    template <class... Args>
    std::vector<uint32_t> built(GuestFunction* builder, Args... args) {
        constexpr uint32_t kScratch = 0x80700000;
        call_guest(rdram(), ctx(), builder, kScratch, args...);
        return guest_words(kScratch, 16);
    }

    GuestFake physical_;
    CallRecorder calls;
    uint32_t list_word = 0;
    std::vector<uint32_t> number_buffers;
    int32_t backdrop_row = 0;
    uint32_t last_entry_end = 0;
};

// An address as the recorder prints it.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

TEST_F(FrameDisplayListTest, PlayFrameOfBufferZeroWritesTheWholeOpeningList) {
    const uint32_t rec = record();
    const uint32_t end = run();
    const GfxRows rows = expected_list({});
    EXPECT_TRUE(test::same_list(rdram(), rec + FrameRecord::kMainDisplayList, end, rows));
    EXPECT_EQ(read_u32(rdram(), kCountWord), rows.size());

    // Where the two entries that take the pointer itself were called.
    const auto at_marker = [&](uint32_t id) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const GfxRow& r) { return r.w0 == marker(id).w0; });
        return rec + FrameRecord::kMainDisplayList + 8 * static_cast<uint32_t>(it - rows.begin());
    };
    const std::string r = hex(rec);
    const auto at = [&](uint32_t offset) { return hex(rec + offset); };
    EXPECT_TRUE(same_calls(lines(), {
                                        "func_802507C8(" + at(0x140) + ", " + at(0x3C00) + ", " + at(0x180) + ")",
                                        call_line("func_80271FD0", {at_marker(kMarkBackdrop), rec, 0, uint32_t(int32_t{kHeading}),
                                                                    static_cast<uint32_t>(int32_t{kPitch})}),
                                        "func_8027F1F8(&ptr, 0, 0)",
                                        "func_8027C4C8(&ptr, " + r + ")",
                                        "func_802502EC()",
                                        "func_8024E4F4(&ptr, " + r + ", 0)",
                                        "func_80258B78(&ptr, " + r + ")",
                                        "func_80279EE8(&ptr, " + r + ", 0)",
                                        call_line("func_802CEEFC", {at_marker(kMarkPickups), 0, rec + 0xA3A0, rec + 0x11C0}),
                                        "func_8024E4F4(&ptr, " + r + ", 1)",
                                        "func_802701A8(&ptr, " + r + ")",
                                        "func_80281E44(&ptr)",
                                        "func_8028E9E4(&ptr, " + r + ")",
                                        "func_802917B0(&ptr, " + r + ")",
                                        "func_80292EB8(&ptr, " + r + ")",
                                        "func_8028CB30(&ptr, " + r + ")",
                                        "func_80288DF0(&ptr, 0)",
                                        "func_8024FC2C(&ptr, 0)",
                                        "func_802976E8(&ptr)",
                                        "func_8024FC2C(&ptr, 1)",
                                        "func_8024FC2C(&ptr, 2)",
                                        "func_80295120(&ptr, " + r + ")",
                                        "func_80280F34(&ptr, 0)",
                                        "func_8027F1F8(&ptr, 0, 1)",
                                        "func_8024E4F4(&ptr, " + r + ", 2)",
                                        "func_80278324(&ptr, " + r + ", 0)",
                                        "func_80259450()",
                                        "func_80282224(&ptr, 0)",
                                        "func_80275478(" + r + ", &ptr, 0)",
                                        "func_802753C0()",
                                        "func_80259C24(&ptr, " + r + ")",
                                    }));

    // The matrices of steps 5, 6 and 13, as the gu routines build them; the
    // perspective leaves its new normalisation for the next frame's command.
    const std::vector<uint32_t> identity = guest_words(rec + 0x1C0, 16), screen = guest_words(rec + 0xC0, 16);
    const std::vector<uint32_t> large = guest_words(rec + 0x100, 16), perspective = guest_words(rec + 0x80, 16);
    const uint16_t norm = gPerspNorm.get(rdram());
    EXPECT_NE(norm, kPerspNormBefore);
    EXPECT_EQ(identity, built(guTranslate, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(screen, built(guOrtho, 0.0f, 319.0f, 239.0f, 0.0f, -10.0f, 10.0f, 1.0f));
    EXPECT_EQ(large, built(guOrtho, 0.0f, 1279.0f, 959.0f, 0.0f, -20.0f, 20.0f, 1.0f));
    EXPECT_EQ(perspective, built(guPerspective, 0x80700100u, 45.0f, 4.0f / 3.0f, 10.0f, 9000.0f, 1.0f));
    EXPECT_EQ(read_u16(rdram(), 0x80700100), norm);
}

TEST_F(FrameDisplayListTest, BufferOneTakesEveryPerBufferEntryAndKeepsTheSharedOnes) {
    gFrameIndex.set(rdram(), 1);
    const uint32_t end = run();
    EXPECT_TRUE(test::same_list(rdram(), FrameRecord::at(1) + FrameRecord::kMainDisplayList, end, expected_list({.fb = 1})));
    EXPECT_TRUE(same_calls(calls_of({"func_80288DF0", "func_80280F34", "func_80278324"}),
                           {"func_80288DF0(&ptr, 1)", "func_80280F34(&ptr, 1)",
                            "func_80278324(&ptr, " + hex(FrameRecord::at(1)) + ", 1)"}));
}

TEST_F(FrameDisplayListTest, ClearColourAndFirstRowFollowTheLevelAndTheBackdrop) {
    struct Case {
        int32_t level;
        int32_t backdrop_row;
        uint32_t fill, first_row;
    };
    for (const Case& k : {Case{0, 0, 0x00010001, 0}, Case{15, 1, 0x10511051, 0}, Case{13, 120, 0xD55FD55F, 119},
                          Case{14, 0, 0xD55FD55F, 0}, Case{16, 0, 0xD55FD55F, 0}, Case{52, 0, 0xD55FD55F, 0},
                          Case{51, -3, 0x00010001, 0}, Case{12, 240, 0x00010001, 239}}) {
        SCOPED_TRACE(testing::Message() << "level " << k.level << ", backdrop row " << k.backdrop_row);
        gCurrentLevel.set(rdram(), k.level);
        backdrop_row = k.backdrop_row;
        const uint32_t end = run();
        EXPECT_TRUE(test::same_list(rdram(), record() + FrameRecord::kMainDisplayList, end,
                                    expected_list({.fill = k.fill, .first_row = k.first_row})));
        gPerspNorm.set(rdram(), kPerspNormBefore);
    }
}

TEST_F(FrameDisplayListTest, AnEndedLevelDropsTheEffectListsAndTheirModes) {
    for (const auto flag : {gLevelFailed, gLevelComplete}) {
        gLevelFailed.set(rdram(), 0);
        gLevelComplete.set(rdram(), 0);
        flag.set(rdram(), 1);
        gPerspNorm.set(rdram(), kPerspNormBefore);
        const uint32_t end = run();
        EXPECT_TRUE(test::same_list(rdram(), record() + FrameRecord::kMainDisplayList, end, expected_list({.ended = true})));
    }
}

TEST_F(FrameDisplayListTest, TheFarPlaneFollowsTheGameState) {
    struct Case {
        GameState state;
        float far;
    };
    for (const Case& k : {Case{state_lo(0x400), 3000.0f}, Case{state_lo(0x40), 3000.0f}, Case{state_lo(0x1), 6000.0f},
                          Case{state_lo(0x800), 6000.0f}, Case{state_lo(0x1000), 6000.0f}, Case{state_lo(0x4), 9000.0f},
                          Case{state_hi(0x1000), 9000.0f}}) {
        SCOPED_TRACE(testing::Message() << std::hex << k.state.hi << ":" << k.state.lo);
        gGameState.set(rdram(), k.state);
        run();
        EXPECT_EQ(guest_words(record() + 0x80, 16), built(guPerspective, 0x80700100u, 45.0f, 4.0f / 3.0f, 10.0f, k.far, 1.0f));
    }
}

TEST_F(FrameDisplayListTest, TheLevelEndRequestFollowsTheStateAndTheFlags) {
    struct Case {
        GameState state;
        uint8_t failed;
        std::vector<std::string> golden;
        GameState next;
    };
    const std::string r = hex(record());
    const std::string viewport_a = "func_8025E2CC(&ptr, " + r + ", 0)", viewport_b = "func_8025E67C(&ptr, " + r + ", 0)";
    const Case cases[] = {
        {state_lo(0x40), 1, {"func_802A45D4(0x32)"}, state_lo(0x400)},
        {state_lo(0x4), 1, {viewport_a, viewport_b, "func_802A45D4(0x32)"}, state_lo(0x200)},
        {state_lo(0x2000), 1, {}, {}},
        {state_lo(0x4), 0, {viewport_a, viewport_b}, {}},  // play goes on: nothing is requested
        {state_lo(0x400), 1, {}, {}},
        {state_lo(0x100), 1, {viewport_a, viewport_b, "func_802A45D4(0x32)"}, state_lo(0x200)},
        {state_hi(0x1000), 1, {viewport_a, viewport_b}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.state.hi << ":" << k.state.lo << " failed " << int{k.failed});
        calls.clear();
        number_buffers.clear();
        gGameState.set(rdram(), k.state);
        gGameStatePending.set(rdram(), {});
        gLevelFailed.set(rdram(), k.failed);
        gTrackedObjectMode.set(rdram(), 1);
        run();
        EXPECT_TRUE(same_calls(calls_of({"func_8025E2CC", "func_8025E67C", "func_802A45D4"}), k.golden));
        EXPECT_EQ(gGameStatePending.get(rdram()), k.next);
    }
}

TEST_F(FrameDisplayListTest, GatedEntriesRunWithTheirFlagsAndArguments) {
    gGameState.set(rdram(), state_lo(0x100));
    gVehicleType.set(rdram(), 7);
    gHasLevelObjectA.set(rdram(), 1);
    gTrackedObjectMode.set(rdram(), 1);
    gByte_80364A68.set(rdram(), 1);
    gByte_80364A6A.set(rdram(), 1);
    gByte_80364A6C.set(rdram(), 1);
    gCameraFixedMode.set(rdram(), 1);
    gByte_80364A86.set(rdram(), 9);
    for (uint32_t i = 0; i < 3; ++i) write_s32(rdram(), gPlayerPos.at(i), static_cast<int32_t>(100 * (i + 1)));
    const std::string r = hex(record());
    run();
    EXPECT_TRUE(same_calls(calls_of({"func_8024F520", "func_80266248", "func_8028273C", "func_80286C60", "func_80276E50",
                                     "func_80287530", "func_80287C68", "func_80282224", "func_80274B40", "func_80275478"}),
                           {
                               "func_8024F520(&ptr, " + r + ")",
                               "func_80266248(&ptr, " + r + ")",
                               "func_8028273C(&ptr, 0)",
                               "func_80286C60(&ptr, " + r + ", 0, 7)",
                               "func_80276E50(&ptr, " + r + ", 0, 0x64, 0xC8, 0x12C)",
                               "func_80287530(&ptr, " + r + ", 0, 7)",
                               "func_80287C68(&ptr, " + r + ", 0, 7)",
                               "func_80282224(&ptr, 7)",
                               "func_80275478(" + r + ", &ptr, 1)",
                               "func_80274B40(&ptr, " + r + ", 9, 0x108, 0xBE)",
                           }));
}

TEST_F(FrameDisplayListTest, MoneyTextsAndPromptsAreQueuedWithTheirArguments) {
    gGameState.set(rdram(), state_lo(0x100));
    gLevelKind.set(rdram(), 1);
    gMoneyShown.set(rdram(), 1500);
    gHudMessageWord.set(rdram(), 250);
    gHudAlpha.set(rdram(), 200);
    gHudMessageX.set(rdram(), 120);
    gHudMessageY.set(rdram(), 60);
    gHudMessageFlag.set(rdram(), 1);
    gHudMessageAlpha.set(rdram(), 99);
    write_u32(rdram(), Scheduler::kInstance + Scheduler::kRetraceCount, 16);  // 16 % 40: the prompt shows
    const std::string r = hex(record());
    run();
    ASSERT_EQ(number_buffers.size(), 2u);
    const std::string first = hex(number_buffers[0] - 1), second = hex(number_buffers[1] - 1);
    EXPECT_EQ(read_u8(rdram(), number_buffers[0] - 1), '$');
    EXPECT_EQ(read_u8(rdram(), number_buffers[1] - 1), '$');
    EXPECT_TRUE(same_calls(
        calls_of({"func_8026A378", "func_80259CCC", "func_802753C0", "func_80285CC0"}),
        {
            "func_8026A378(0x5DC, " + hex(number_buffers[0]) + ")",
            "func_80259CCC(" + r + ", " + first + ", 0, 1, 0, 0x118, 0x12, 0x14, 0x14, 0, 0xFF, 0xFF, 0xFF, 0xC8)",
            "func_8026A378(0xFA, " + hex(number_buffers[1]) + ")",
            "func_80259CCC(" + r + ", " + second + ", 0, 1, 0, 0x78, 0x3C, 0x23, 0x23, 1, 0xFF, 0xFF, 0xFF, 0x63)",
            "func_802753C0()",
            "func_80259CCC(" + r + ", 0x80308264, 0x80304910, 0, 0, 0x18, 0x14, 0xF, 0xF, 1, 0xFF, 0xFF, 0xFF, 0xFF)",
            "func_80285CC0()",
        }));
}

TEST_F(FrameDisplayListTest, TheCountWordCountsCommandsUpToTheFullRoom) {
    const uint32_t rec = record();
    last_entry_end = rec + FrameRecord::kMainDisplayListEnd;
    EXPECT_EQ(run(), rec + FrameRecord::kMainDisplayListEnd);
    EXPECT_EQ(read_u32(rdram(), kCountWord), FrameRecord::kMainDisplayListRoom);
}

TEST_F(FrameDisplayListTest, AListPastItsRoomEndsTheProgram) {
    const uint32_t past = record() + FrameRecord::kMainDisplayListEnd + 8;
    last_entry_end = past;
    EXPECT_EXIT(run(), testing::ExitedWithCode(71), test::fatal_line("frame_display_list_full", past));
}

}  // namespace
}  // namespace qv
