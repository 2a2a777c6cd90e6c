#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace qv {
namespace {

using test::CallRecorder;
using test::GfxRows;
using test::same_calls;

constexpr uint32_t kTypes = 0x80500000;  // the object-type records of the fixture
constexpr uint32_t kCursorWord = 0x80410000;
constexpr uint32_t kList = 0x80420000;
constexpr uint32_t kRecord = FrameRecord::kFirst;  // frame record 0
constexpr uint32_t kScratch = 0x80700000;
constexpr uint32_t kMask = 0x1FFFFFFF;

const GfxRows kStateBlock = {{0xE7000000, 0},          {0xBA001301, 0x00080000}, {0xBA001402, 0},
                             {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00102204}, {0xBB000001, 0xFFFFFFFF},
                             {0xFC121824, 0xFF33FFFF}, {0xBA000C02, 0x00002000}, {0xB900031D, 0x00504340}};

GfxRows load64(uint32_t image) {
    return {{0xFD700000, image & kMask}, {0xF5700000, 0x07080200}, {0xE6000000, 0},          {0xF3000000, 0x077FF100},
            {0xE7000000, 0},             {0xF5681000, 0x00080200}, {0xF2000000, 0x000FC0FC}};
}
const GfxRows kLoad32 = {{0xFD700000, 0x002FA940}, {0xF5700000, 0x07080200}, {0xE6000000, 0},
                         {0xF3000000, 0x071FF200}, {0xE7000000, 0},          {0xF5680800, 0x00080200},
                         {0xF2000000, 0x0007C07C}};

// One shadow quad: record i's matrix, the four vertices from slot k, spun or not.
GfxRows quad(uint32_t i, uint32_t k, bool spun = false) {
    GfxRows rows;
    if (spun) rows.push_back({0x01040040, 0x02001540});
    rows = rows + GfxRows{{0x01040040, 0x020002C0 + 64 * i},
                          {0x04300040, 0x020015C0 + 16 * k},
                          {0xBF000000, 0x00000A14},
                          {0xBF000000, 0x0000141E},
                          {0xBD000000, 0}};
    if (spun) rows.push_back({0xBD000000, 0});
    rows.push_back({0xE7000000, 0});
    return rows;
}

class VehiclePassesTest : public test::GuestTest {
protected:
    VehiclePassesTest()
        : physical_("osVirtualToPhysical", [](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a0) & kMask); }) {
        calls.on("func_802AC61C", 5);
        gWord_803643C8.set(rdram(), kTypes);
        gWord_803643CC.set(rdram(), kTypes);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);
        write_f32(rdram(), 0x8030DA00, static_cast<float>(M_PI / 180.0));  // guRotateF's degrees to radians
        for (uint32_t f = 0x803087B8; f <= 0x803087E0; f += 8) write_f64(rdram(), f, 360.0);
        write_f64(rdram(), 0x803087E8, 0.02);  // the spin's scale step
        write_u32(rdram(), kCursorWord, kList);
        gFailSpinScale.set(rdram(), 1.0f);
        gFailSpinSpeed.set(rdram(), 1.0f);
        gByte_803649EC.set(rdram(), 1);  // type 0 records are drawn
    }

    // Object-type record i at x, y, z (1/32 units), half sizes and angles.
    uint32_t type_record(uint32_t i, uint8_t type, uint8_t pass, int32_t x = 0, int32_t y = 0, int32_t z = 0,
                         int16_t hx = 10, int16_t hz = 20, int16_t tilt_x = 0, int16_t heading = 0, int16_t tilt_z = 0) {
        const uint32_t r = kTypes + i * ObjectTypeRecord::kSize;
        write_s32(rdram(), r + ObjectTypeRecord::kX, x);
        write_s32(rdram(), r + ObjectTypeRecord::kPlacementHeight, y);
        write_s32(rdram(), r + ObjectTypeRecord::kZ, z);
        write_s16(rdram(), r + ObjectTypeRecord::kFirstParameter, hx);
        write_s16(rdram(), r + ObjectTypeRecord::kSecondParameter, hz);
        write_s16(rdram(), r + ObjectTypeRecord::kAngle1, tilt_x);
        write_s16(rdram(), r + ObjectTypeRecord::kAngle2, heading);
        write_s16(rdram(), r + ObjectTypeRecord::kAngle3, tilt_z);
        write_u8(rdram(), r + ObjectTypeRecord::kType, type);
        write_u8(rdram(), r + ObjectTypeRecord::kPlacementKind, pass);
        if (r + ObjectTypeRecord::kSize > gWord_803643CC.get(rdram())) gWord_803643CC.set(rdram(), r + ObjectTypeRecord::kSize);
        return r;
    }

    uint32_t vehicle(uint32_t i, uint32_t type, uint32_t alpha = 0x80) {
        const uint32_t v = VehicleRecord::at(i);
        const uint32_t base = 0x80600000 + 0x1000 * i;
        write_u32(rdram(), v + VehicleRecord::kModelSegment, base);
        write_u32(rdram(), v + VehicleRecord::kBufferOdd, base + 0x100);
        write_u32(rdram(), v + VehicleRecord::kBufferEven, base + 0x200);
        for (uint32_t p = 0; p < 3; ++p) {
            write_u32(rdram(), v + VehicleRecord::kModelTables + 4 * p, base + 0x310 + 4 * p);
            write_u32(rdram(), v + VehicleRecord::kCopyTables + 4 * p, base + 0x410 + 4 * p);
        }
        write_u32(rdram(), v + VehicleRecord::kType, type);
        write_u32(rdram(), v + VehicleRecord::kWord60, 0xABCD0000 | alpha);
        gVehicleRecordsEnd.set(rdram(), v + VehicleRecord::kSize);
        return v;
    }

    uint32_t shadows(uint32_t pass) {
        call_guest(rdram(), ctx(), func_8024E4F4, kCursorWord, kRecord, 0xFFFFFF00u | pass);
        return read_u32(rdram(), kCursorWord);
    }
    uint32_t models(uint32_t pass) {
        call_guest(rdram(), ctx(), func_8024FC2C, kCursorWord, 0x100u | pass);
        return read_u32(rdram(), kCursorWord);
    }
    void spin() { call_guest(rdram(), ctx(), func_802502EC); }

    // A product of gu float matrices, each factor applied after the one before, in fixed point.
    struct Factor {
        GuestFunction* builder;
        float a, b, c, d;
    };
    std::vector<uint32_t> product(std::initializer_list<Factor> factors) {
        const uint32_t m = kScratch, f = kScratch + 0x40, fixed = kScratch + 0x80;
        bool first = true;
        for (const Factor& k : factors) {
            const uint32_t into = first ? m : f;
            if (k.builder == guRotateF) {
                call_guest(rdram(), ctx(), guRotateF, into, k.a, k.b, k.c, k.d);
            } else {
                call_guest(rdram(), ctx(), k.builder, into, k.a, k.b, k.c);
            }
            if (!first) call_guest(rdram(), ctx(), guMtxCatF, m, f, m);
            first = false;
        }
        call_guest(rdram(), ctx(), guMtxF2L, m, fixed);
        return guest_words(fixed, 16);
    }
    static Factor rotate_y(float degrees) { return {guRotateF, degrees, 0.0f, 1.0f, 0.0f}; }
    static Factor translate(float x, float y, float z) { return {guTranslateF, x, y, z, 0.0f}; }
    static Factor scale(float s) { return {guScaleF, s, s, s, 0.0f}; }

    GuestFake physical_;
    CallRecorder calls;
};

TEST_F(VehiclePassesTest, EmptyArraysAppendOnlyTheStateBlockOrNothing) {
    gShadowVertexCount.set(rdram(), 8);
    EXPECT_TRUE(test::same_list(rdram(), kList, shadows(0), kStateBlock));
    EXPECT_EQ(gShadowVertexCount.get(rdram()), 0u);
    write_u32(rdram(), kCursorWord, kList);
    EXPECT_EQ(models(0), kList);
}

TEST_F(VehiclePassesTest, EachRecordIsDrawnInItsOwnPassWithVerticesInPassOrder) {
    const uint32_t r0 = type_record(0, 3, 0);
    const uint32_t r1 = type_record(1, 4, 2, 0, 0, 0, 30, 40);
    const uint32_t r2 = type_record(2, 5, 1);
    const uint32_t pass0 = shadows(0);
    EXPECT_TRUE(test::same_list(rdram(), kList, pass0, kStateBlock + load64(r0) + quad(0, 0)));
    const uint32_t pass1 = shadows(1);
    EXPECT_TRUE(test::same_list(rdram(), pass0, pass1, kStateBlock + load64(r2) + quad(2, 4)));
    const uint32_t pass2 = shadows(2);
    EXPECT_TRUE(test::same_list(rdram(), pass1, pass2, kStateBlock + load64(r1) + quad(1, 8)));
    EXPECT_EQ(gShadowVertexCount.get(rdram()), 12u);
    // The third pass's quad (half sizes 30, 40) fills slots 8 to 11.
    EXPECT_EQ(read_s16(rdram(), kRecord + 0x15C0 + 16 * 8), -30);
    EXPECT_EQ(read_s16(rdram(), kRecord + 0x15C0 + 16 * 8 + 4), 40);
}

TEST_F(VehiclePassesTest, ShadowVerticesCarryTheQuadCornersTexelsAndColour) {
    type_record(0, 3, 0, 0, 0, 0, 12, -7);
    shadows(0);
    // x, y, z, flag, s, t (texel x 32), then r, g, b, a = 10, 10, 10, 140.
    EXPECT_EQ(guest_words(kRecord + 0x15C0, 16), (std::vector<uint32_t>{
                                                     0xFFF40000, 0xFFF90000, 0x07E007E0, 0x0A0A0A8C,  //
                                                     0x000C0000, 0xFFF90000, 0x000007E0, 0x0A0A0A8C,  //
                                                     0x000C0000, 0x00070000, 0x00000000, 0x0A0A0A8C,  //
                                                     0xFFF40000, 0x00070000, 0x07E00000, 0x0A0A0A8C,
                                                 }));
}

TEST_F(VehiclePassesTest, ShadowMatrixTurnsByTheTiltsInTheHeadingFrame) {
    type_record(0, 3, 0, 320, -64, 6400, 10, 20, 512, 1024, -256);
    shadows(0);
    EXPECT_EQ(guest_words(kRecord + 0x2C0, 16),
              product({rotate_y(-90.0f), {guRotateF, 45.0f, 1.0f, 0.0f, 0.0f}, {guRotateF, -22.5f, 0.0f, 0.0f, 1.0f},
                       rotate_y(90.0f), translate(10.0f, -2.0f, 200.0f)}));
}

TEST_F(VehiclePassesTest, TheControlledVehicleOnTheSpecialSurfaceUsesTheSmallImageAndTheExtraHeading) {
    gVehicleType.set(rdram(), 6);
    gTopSurfaceClass.set(rdram(), 0x65);
    gHalf_80364440.set(rdram(), 2048);
    type_record(0, 6, 0, 0, 0, 0, 5, 5, 0, 512);
    EXPECT_TRUE(test::same_list(rdram(), kList, shadows(0), kStateBlock + kLoad32 + quad(0, 0)));
    EXPECT_EQ(read_s16(rdram(), kRecord + 0x15C0 + 8), 992);
    EXPECT_EQ(read_s16(rdram(), kRecord + 0x15C0 + 10), 992);
    EXPECT_EQ(guest_words(kRecord + 0x2C0, 16),
              product({rotate_y(180.0f), rotate_y(-45.0f), {guRotateF, 0.0f, 1.0f, 0.0f, 0.0f},
                       {guRotateF, 0.0f, 0.0f, 0.0f, 1.0f}, rotate_y(45.0f), translate(0.0f, 0.0f, 0.0f)}));
}

TEST_F(VehiclePassesTest, TypeFeGetsOnlyItsOwnShadow) {
    const uint32_t special = type_record(0, 0xFE, 0, 3200, 320, -3200, 8, 9);
    write_s16(rdram(), 0x803EF326, 1024);
    EXPECT_TRUE(test::same_list(rdram(), kList, shadows(0), kStateBlock));
    write_u32(rdram(), kCursorWord, kList);
    call_guest(rdram(), ctx(), func_8024F520, kCursorWord, kRecord);
    EXPECT_TRUE(test::same_list(rdram(), kList, read_u32(rdram(), kCursorWord),
                                kStateBlock + load64(special) +
                                    GfxRows{{0x01040040, 0x02000240},
                                            {0x01000040, 0x02000280},
                                            {0x04300040, 0x020018C0},
                                            {0xBF000000, 0x00000A14},
                                            {0xBF000000, 0x0000141E},
                                            {0xBD000000, 0}}));
    EXPECT_EQ(read_s16(rdram(), kRecord + 0x18C0), -8);
    EXPECT_EQ(read_s16(rdram(), kRecord + 0x18C0 + 8), 0x7E0);
    call_guest(rdram(), ctx(), guTranslate, kScratch + 0x100, 100.0f, 10.0f, -100.0f);
    EXPECT_EQ(guest_words(kRecord + 0x240, 16), guest_words(kScratch + 0x100, 16));
    call_guest(rdram(), ctx(), guRotate, kScratch + 0x100, 90.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(guest_words(kRecord + 0x280, 16), guest_words(kScratch + 0x100, 16));
    // Without a type-0xFE record only the state block is appended.
    write_u8(rdram(), special + ObjectTypeRecord::kType, 3);
    write_u32(rdram(), kCursorWord, kList);
    call_guest(rdram(), ctx(), func_8024F520, kCursorWord, kRecord);
    EXPECT_TRUE(test::same_list(rdram(), kList, read_u32(rdram(), kCursorWord), kStateBlock));
}

TEST_F(VehiclePassesTest, RecordsAreSkippedByTypeAndFlags) {
    struct Case {
        const char* what;
        uint8_t type;
        uint32_t aboard;
        uint8_t boarded, hide_ff, a84, ac1;
        uint32_t state_lo;
        bool drawn;
    };
    for (const Case& k : {Case{"type 0 while boarded before", 0, 0, 1, 0, 0, 0, 4, true},
                          Case{"type 0 never boarded", 0, 0, 0, 0, 0, 0, 4, false},
                          Case{"type 0 never boarded, in a showing state", 0, 0, 0, 0, 0, 0, 0x800, true},
                          Case{"type 0 while aboard", 0, 1, 1, 0, 0, 0, 0x800, false},
                          Case{"hidden 0xFF", 0xFF, 0, 0, 1, 0, 0, 4, false},
                          Case{"shown 0xFF", 0xFF, 0, 0, 0, 0, 0, 4, true},
                          Case{"both level flags", 3, 0, 0, 0, 1, 1, 4, false},
                          Case{"both level flags, type 0xFD", 0xFD, 0, 0, 0, 1, 1, 4, true},
                          Case{"one level flag", 3, 0, 0, 0, 1, 0, 4, true}}) {
        SCOPED_TRACE(k.what);
        gDriverAboard.set(rdram(), k.aboard);
        gByte_803649EC.set(rdram(), k.boarded);
        gByte_803EF6FF.set(rdram(), k.hide_ff);
        gByte_80364A84.set(rdram(), k.a84);
        gFocusPointMode.set(rdram(), k.ac1);
        gGameState.set(rdram(), state_lo(k.state_lo));
        gWord_803643CC.set(rdram(), kTypes);
        type_record(0, k.type, 0);
        write_u32(rdram(), kCursorWord, kList);
        EXPECT_EQ(shadows(0) - kList, 8 * (kStateBlock.size() + (k.drawn ? 7 + 6 : 0)));
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);
        vehicle(0, k.type);
        write_u32(rdram(), kCursorWord, kList);
        EXPECT_EQ(models(0) - kList, k.drawn ? 8u * 7 : 0u);
    }
}

TEST_F(VehiclePassesTest, TheVariantSelectsSegmentSevenAndTheLists) {
    struct Case {
        uint32_t type, state_lo;
        uint8_t fb, shown;
        uint32_t pass;
        bool variant;  // non-zero: the odd buffer and the model tables
    };
    for (const Case& k : {Case{3, 4, 0, 0, 0, false}, Case{3, 4, 0, 1, 1, true}, Case{3, 0x800, 1, 0, 2, false},
                          Case{0, 0x800, 1, 0, 0, true}, Case{0xFE, 0x1, 1, 0, 2, true}, Case{0xFE, 0x1, 0, 1, 1, false},
                          Case{0, 4, 1, 0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " state " << k.state_lo << " fb " << int{k.fb}
                                        << " shown " << int{k.shown} << " pass " << k.pass);
        gGameState.set(rdram(), state_lo(k.state_lo));
        gFrameIndex.set(rdram(), k.fb);
        gShownFrameIndex.set(rdram(), k.shown);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);
        vehicle(0, k.type, 0x42);
        write_u32(rdram(), kCursorWord, kList);
        const uint32_t base = 0x00600000;
        const uint32_t list = (k.variant ? base + 0x310 : base + 0x410) + 4 * k.pass;
        EXPECT_TRUE(test::same_list(rdram(), kList, models(k.pass),
                                    {{0xBC001806, base},
                                     {0xBC001C06, k.variant ? base + 0x100 : base + 0x200},
                                     {0xE7000000, 0},
                                     {0xFB000000, 0x42},
                                     {0xB6000000, 0xFFFFFFFF},
                                     {0x06000000, list},
                                     {0x01020040, 0x020001C0}}));
    }
    // A pass beyond 2 calls no list.
    gGameState.set(rdram(), state_lo(4));
    gShownFrameIndex.set(rdram(), 0);
    write_u32(rdram(), kCursorWord, kList);
    EXPECT_EQ(models(3) - kList, 8u * 6);
}

TEST_F(VehiclePassesTest, WhileTheSpinRunsTheControlledVehicleIsDrawnThroughItsMatrices) {
    gLevelFailed.set(rdram(), 1);
    gVehicleType.set(rdram(), 4);
    const uint32_t own = type_record(0, 4, 0);
    const uint32_t other = type_record(1, 3, 0);
    EXPECT_TRUE(test::same_list(rdram(), kList, shadows(0), kStateBlock + load64(own) + quad(0, 0, true) + load64(other) + quad(1, 4)));
    vehicle(0, 4, 0x10);
    vehicle(1, 3, 0x20);
    write_u32(rdram(), kCursorWord, kList);
    EXPECT_TRUE(test::same_list(rdram(), kList, models(1),
                                {{0xBC001806, 0x00600000},
                                 {0xBC001C06, 0x00600200},
                                 {0xE7000000, 0},
                                 {0xFB000000, 0x10},
                                 {0xB6000000, 0xFFFFFFFF},
                                 {0x01020040, 0x02001500},
                                 {0x06000000, 0x00600414},
                                 {0x01020040, 0x020001C0},
                                 {0xBC001806, 0x00601000},
                                 {0xBC001C06, 0x00601200},
                                 {0xE7000000, 0},
                                 {0xFB000000, 0x20},
                                 {0xB6000000, 0xFFFFFFFF},
                                 {0x06000000, 0x00601414},
                                 {0x01020040, 0x020001C0}}));
}

TEST_F(VehiclePassesTest, SpinMatricesAreTheProductsAboutThePlayerAndTheVehicle) {
    gLevelFailed.set(rdram(), 1);
    gVehicleType.set(rdram(), 4);
    gFailSpinAngle.set(rdram(), 30.0f);
    gFailSpinScale.set(rdram(), 0.5f);
    for (uint32_t i = 0; i < 3; ++i) write_s32(rdram(), gPlayerPos.at(i), static_cast<int32_t>(64 * (i + 1)) - 160);
    type_record(0, 3, 0, 1 << 10, 0, 0);
    type_record(1, 4, 0, 320, 640, -960);
    gFrameIndex.set(rdram(), 1);
    spin();
    const uint32_t record = FrameRecord::at(1);
    EXPECT_EQ(guest_words(record + 0x1500, 16),
              product({translate(3.0f, 1.0f, -1.0f), scale(0.5f), rotate_y(30.0f), translate(-3.0f, -1.0f, 1.0f)}));
    EXPECT_EQ(guest_words(record + 0x1540, 16),
              product({translate(-10.0f, -20.0f, 30.0f), scale(0.5f), rotate_y(30.0f), translate(10.0f, 20.0f, -30.0f)}));
    // Without a record of the controlled type the second matrix stays as it was.
    gVehicleType.set(rdram(), 9);
    write_u32(rdram(), record + 0x1540, 0x5A5A5A5A);
    spin();
    EXPECT_EQ(read_u32(rdram(), record + 0x1540), 0x5A5A5A5Au);
}

TEST_F(VehiclePassesTest, TheSpinShrinksToExactlyZeroThenSpawnsTheEffectOnce) {
    gLevelFailed.set(rdram(), 1);
    gFailSpinScale.set(rdram(), 0.01f);
    for (uint32_t i = 0; i < 3; ++i) write_s32(rdram(), gPlayerPos.at(i), static_cast<int32_t>(1000 * (i + 1)));
    spin();
    EXPECT_EQ(std::bit_cast<uint32_t>(gFailSpinScale.get(rdram())), 0u);  // +0.0 exactly
    EXPECT_EQ(gFailSpinDone.get(rdram()), 1);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_802AC61C(0x3E8, 0x7D0, 0xBB8, 0x13, 0x61A80)"}));
    spin();
    spin();
    EXPECT_EQ(gFailSpinScale.get(rdram()), 0.0f);
    EXPECT_EQ(calls.lines().size(), 1u);
}

TEST_F(VehiclePassesTest, TheSpinAdvancesItsAngleAndSpeedEachFrame) {
    gLevelFailed.set(rdram(), 1);
    const float angles[] = {1.0f, 5.0f, 12.0f, 22.0f};
    const float speeds[] = {4.0f, 7.0f, 10.0f, 13.0f};
    float scale = 1.0f;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        spin();
        scale = static_cast<float>(static_cast<double>(scale) - 0.02);
        EXPECT_EQ(gFailSpinAngle.get(rdram()), angles[frame]);
        EXPECT_EQ(gFailSpinSpeed.get(rdram()), speeds[frame]);
        EXPECT_EQ(gFailSpinScale.get(rdram()), scale);
    }
}

TEST_F(VehiclePassesTest, TheSpinRunsOnlyOnceTheLevelFailedOutsideKinds1And80) {
    struct Case {
        uint8_t failed;
        uint32_t kind;
        bool runs;
    };
    for (const Case& k : {Case{0, 0, false}, Case{1, 1, false}, Case{1, 0x80, false}, Case{1, 0x81, false},
                          Case{1, 2, true}, Case{1, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "failed " << int{k.failed} << " kind " << k.kind);
        gLevelFailed.set(rdram(), k.failed);
        gLevelKind.set(rdram(), k.kind);
        gFailSpinAngle.set(rdram(), 0.0f);
        gFailSpinSpeed.set(rdram(), 1.0f);
        const std::vector<uint32_t> untouched(16, 0x5A5A5A5A);
        for (uint32_t w = 0; w < 16; ++w) write_u32(rdram(), kRecord + 0x1500 + 4 * w, untouched[w]);
        spin();
        EXPECT_EQ(gFailSpinAngle.get(rdram()), k.runs ? 1.0f : 0.0f);
        EXPECT_EQ(guest_words(kRecord + 0x1500, 16) != untouched, k.runs);
    }
}

// The vertex count runs on from pass 0 over passes 1 and 2: a quad past the
// 48 vertices ends the program.
TEST_F(VehiclePassesTest, AShadowQuadPastTheVertexRoomEndsTheProgram) {
    const uint32_t first = type_record(0, 3, 1);
    gShadowVertexCount.set(rdram(), FrameRecord::kShadowVertexRoom);
    EXPECT_EXIT(shadows(1), testing::ExitedWithCode(71), test::fatal_line("shadow_vertices_full", first));
}

// One matrix per record of the object-type table, which holds 12.
TEST_F(VehiclePassesTest, AShadowMatrixPastTheRoomEndsTheProgram) {
    for (uint32_t i = 0; i < 12; ++i) type_record(i, 3, 2);  // drawn in another pass
    const uint32_t thirteenth = type_record(12, 3, 0);
    EXPECT_EXIT(shadows(0), testing::ExitedWithCode(71), test::fatal_line("shadow_matrices_full", thirteenth));
}

}  // namespace
}  // namespace qv
