#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/render/render_records.h"

namespace qv {
namespace {

using test::GfxRows;

constexpr uint32_t kPairFirst = 0x80410000, kPairSecond = 0x80410004;
constexpr uint32_t kScratchMtx = 0x80411000, kScratchNorm = 0x80411100;

class RenderCoreTest : public test::GuestTest {
protected:
    RenderCoreTest() {
        test::seed_trig_constants(rdram());
        write_f64(rdram(), 0x8030D9F0, M_PI / 180.0);  // the perspective's degrees to radians
        test::code_segment::seed_render_core_data(rdram());
        calls.on("func_80284E54", 6);
    }
    void record(int32_t px, int32_t py, int32_t pz, int32_t cx, int32_t cy, int32_t cz) {
        call_guest(rdram(), ctx(), func_80279514, px, py, pz, cx, cy, cz);
    }
    // The pair query's result and its two slots (-1 when not written).
    struct Pair {
        uint32_t found;
        int32_t first, second;
        bool operator==(const Pair&) const = default;
    };
    Pair pair(int32_t step) {
        write_s32(rdram(), kPairFirst, -1);
        write_s32(rdram(), kPairSecond, -1);
        call_guest(rdram(), ctx(), func_802796D8, step, kPairFirst, kPairSecond);
        return {result_u32(ctx()), read_s32(rdram(), kPairFirst), read_s32(rdram(), kPairSecond)};
    }
    void snapshot(int32_t px, int32_t py, int32_t pz, int32_t cx, int32_t cy, int32_t cz) {
        call_guest(rdram(), ctx(), func_80279778, px, py, pz, cx, cy, cz, 0x80500000u, 0x80600000u, 0x80700000u,
                   0x11223344u);
    }
    test::CallRecorder calls;
};

TEST_F(RenderCoreTest, ResetCarvesTheSnapshotImageAndEmptiesTheEffect) {
    calls.on("func_80257490", 2).real();
    gHeapTop.set(rdram(), 0x80100004);
    gAfterimageState.set(rdram(), 3);
    gAfterimageLayerCount.set(rdram(), 6);
    gCameraHistoryNext.set(rdram(), 4);
    gCameraHistoryOldest.set(rdram(), 2);
    gBoostGiven.set(rdram(), 1);
    call_guest(rdram(), ctx(), func_80278E3C);
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_80257490(0x80358070, 0x40)", "func_80257490(0x80358070, 8)"}));
    EXPECT_EQ(gSnapshotImage.get(rdram()), 0x80100080u);  // the round-up's second multiple
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80100080u + 0x5460u);  // already a multiple of 8
    EXPECT_EQ(gAfterimageState.get(rdram()), 0u);
    EXPECT_EQ(gAfterimageLayerCount.get(rdram()), 0);
    EXPECT_EQ(gCameraHistoryNext.get(rdram()), 0);
    EXPECT_EQ(gCameraHistoryOldest.get(rdram()), 0);
    EXPECT_EQ(gBoostGiven.get(rdram()), 0u);
}

TEST_F(RenderCoreTest, HistoryPairNeedsStepPlusOneEntriesAndAnEmptyRingHasNone) {
    // Empty ring: without the check the walk from next = oldest = 0 would hand out slots 10 and 9.
    EXPECT_EQ(pair(1), (Pair{0, -1, -1}));
    EXPECT_EQ(pair(0), (Pair{0, -1, -1}));
    record(32, 64, 96, 65536, 0, 0);
    EXPECT_EQ(pair(1), (Pair{0, -1, -1}));
    EXPECT_EQ(pair(0), (Pair{1, 1, 0}));  // slot next itself and the newest, unchecked
    record(32, 64, 96, 65536, 0, 0);
    EXPECT_EQ(pair(1), (Pair{1, 1, 0}));
    EXPECT_EQ(pair(2), (Pair{0, -1, -1}));
}

TEST_F(RenderCoreTest, ElevenRecordsDropTheOldestOnce) {
    for (int32_t k = 1; k <= 11; ++k) record(32 * k, 0, 0, 0, 65536 * k, 0);
    EXPECT_EQ(gCameraHistoryNext.get(rdram()), 0);
    EXPECT_EQ(gCameraHistoryOldest.get(rdram()), 1);
    EXPECT_EQ(pair(1), (Pair{1, 10, 9}));
    EXPECT_EQ(pair(9), (Pair{1, 2, 1}));   // ten valid entries: slots 1..10
    EXPECT_EQ(pair(10), (Pair{0, -1, -1}));
    // Slot next (0) still holds the first record, the data dropped from the ring.
    EXPECT_EQ(read_f32(rdram(), CameraHistoryEntry::at(0) + CameraHistoryEntry::kPlayerX), 1.0f);
    EXPECT_EQ(read_f32(rdram(), CameraHistoryEntry::at(0) + CameraHistoryEntry::kCameraY), 1.0f);
    EXPECT_EQ(read_f32(rdram(), CameraHistoryEntry::at(10) + CameraHistoryEntry::kPlayerX), 11.0f);
}

TEST_F(RenderCoreTest, HistoryEntryHoldsRenderUnits) {
    record(-48, 1, 3200, 98304, -65536, 0x7FFFFFFF);
    const uint32_t e = CameraHistoryEntry::at(0);
    EXPECT_EQ(read_f32(rdram(), e + CameraHistoryEntry::kCameraX), 1.5f);
    EXPECT_EQ(read_f32(rdram(), e + CameraHistoryEntry::kCameraY), -1.0f);
    EXPECT_EQ(read_f32(rdram(), e + CameraHistoryEntry::kCameraZ), 32768.0f);  // 2^31 as a single, / 65536
    EXPECT_EQ(read_f32(rdram(), e + CameraHistoryEntry::kPlayerX), -1.5f);
    EXPECT_EQ(read_f32(rdram(), e + CameraHistoryEntry::kPlayerY), 0.03125f);
    EXPECT_EQ(read_f32(rdram(), e + CameraHistoryEntry::kPlayerZ), 100.0f);
}

TEST_F(RenderCoreTest, FadeOutRequestStopAndQuery) {
    struct Case {
        uint8_t hold;
        uint8_t state;
        int32_t count;
        uint8_t after;
    };
    const Case cases[] = {{1, 1, 4, 1}, {1, 3, 1, 3}, {0, 1, 1, 0}, {0, 3, 2, 2}, {0, 1, 5, 2}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hold " << int{c.hold} << " state " << int{c.state} << " count " << c.count);
        gBoostGiven.set(rdram(), c.hold);
        gAfterimageState.set(rdram(), c.state);
        gAfterimageLayerCount.set(rdram(), c.count);
        call_guest(rdram(), ctx(), func_802794A4);
        EXPECT_EQ(gAfterimageState.get(rdram()), c.after);
        EXPECT_EQ(gAfterimageLayerCount.get(rdram()), c.count);
        call_guest(rdram(), ctx(), func_802794F0);
        EXPECT_EQ(result_u32(ctx()), c.after != 0 ? 1u : 0u);
    }
    gAfterimageState.set(rdram(), 3);
    call_guest(rdram(), ctx(), func_802794E4);
    EXPECT_EQ(gAfterimageState.get(rdram()), 0u);
}

TEST_F(RenderCoreTest, SnapshotRenderIsSilentWhileTheEffectIsOff) {
    snapshot(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(read_u32(rdram(), gSnapshotDisplayList.address), 0u);
}

TEST_F(RenderCoreTest, SnapshotRenderSubmitsItsTwentyFiveCommands) {
    gAfterimageState.set(rdram(), 1);
    gSnapshotImage.set(rdram(), 0x80123440);
    gSnapshotFovy.set(rdram(), 25.0f);
    gDepthImage.set(rdram(), 0x00380000);
    // Expected normalisation from the same perspective.
    call_guest(rdram(), ctx(), guPerspective, kScratchMtx, kScratchNorm, 25.0f, 4.0f / 3.0f, 100.0f,
               test::code_segment::kSnapshotFarPlanePlaceholder, 1.0f);
    const uint32_t norm = read_u16(rdram(), kScratchNorm);
    const std::vector<uint32_t> projection = guest_words(kScratchMtx, 16);

    snapshot(32 * 10, 0, 32 * 20, 65536 * 50, 65536 * 30, 65536 * 20);
    const GfxRows expected = {{0x03800010, 0x002FBED0}, {0xB6000000, 0xFFFFFFFF}, {0xBC000006, 0},
                              {0xBC001806, 0x00600000}, {0xBC001C06, 0x00700000}, {0xE7000000, 0},
                              {0xED000000, 0x001E0168}, {0xBA000602, 0x000000C0}, {0xBA001402, 0x00300000},
                              {0xB6000000, 0x00000001}, {0xFE000000, 0x00380000}, {0xFF100077, 0x00380000},
                              {0xF7000000, 0xFFFCFFFC}, {0xF61DC164, 0},          {0xE7000000, 0},
                              {0xFF100077, 0x00123440}, {0xF7000000, 0},          {0xF61DC164, 0},
                              {0xE7000000, 0},          {0x01030040, 0x0036D2C8}, {0xB4000000, norm},
                              {0x01020040, 0x0036D388}, {0xFB000000, 0x11223344}, {0x06000000, 0x00500000},
                              {0xB8000000, 0}};
    EXPECT_TRUE(test::same_list(rdram(), gSnapshotDisplayList.address, gSnapshotDisplayList.address + 25 * 8, expected));
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_80284E54(0x8036D188, 0x19, 2, 0, 0x54D, 0)"}));
    EXPECT_EQ(guest_words(gSnapshotProjection.address, 16), projection);
}

TEST_F(RenderCoreTest, CameraAboveThePlayerMovesTheEyeByTwo) {
    struct Case {
        int32_t camera_x, camera_z;  // render units x 65536
        float eye_x, eye_z;          // the look-at's eye
    };
    const Case cases[] = {
        {65536 * 10, 65536 * 20, 12.0f, 22.0f},         // exactly above
        {65536 * 10 + 32768, 65536 * 20, 12.5f, 22.0f},  // 0.5 off: still moved
        {65536 * 11, 65536 * 20, 11.0f, 20.0f},         // 1.0 off in x: kept
        {65536 * 10, 65536 * 19, 10.0f, 19.0f},         // 1.0 off in z: kept
    };
    gAfterimageState.set(rdram(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.camera_x << ", " << c.camera_z);
        snapshot(32 * 10, 0, 32 * 20, c.camera_x, 65536 * 40, c.camera_z);
        call_guest(rdram(), ctx(), guLookAt, kScratchMtx, c.eye_x, 40.0f, c.eye_z, 10.0f, 0.0f, 20.0f, 0.0f, 1.0f,
                   0.0f);
        EXPECT_EQ(guest_words(gSnapshotView.address, 16), guest_words(kScratchMtx, 16));
    }
}

}  // namespace
}  // namespace qv
