#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/events/event_counters.h"
#include "core/hooks/guest_traces.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class GuestTracesTest : public test::GuestTest {};

TEST_F(GuestTracesTest, GuestStateTraceIsSwitchedAndRateLimited) {
    unsetenv("QV_TRACE_GAMEPLAY");
    testing::internal::CaptureStderr();
    trace_guest_state(rdram());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    setenv("QV_TRACE_GAMEPLAY", "", 1);
    write_s32(rdram(), 0x802E8BDC, 3);
    write_u32(rdram(), 0x80364A94, 0x40);
    write_s16(rdram(), 0x8036BB18, -1);
    write_s32(rdram(), 0x803643E4, -20);
    write_f32(rdram(), 0x80364414, 90.5f);
    write_u8(rdram(), 0x80364456, 2);
    vi_count = 1000;
    testing::internal::CaptureStderr();
    trace_guest_state(rdram());
    trace_guest_state(rdram());  // suppressed: fewer than 15 retraces later
    vi_count = 1015;
    trace_guest_state(rdram());
    std::string out = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GAMEPLAY");
    vi_count = 0;
    EXPECT_EQ(out,
              "{\"event\":\"guest_state\",\"vi\":1000,\"level\":3,\"state_hi\":0,\"state_lo\":64,\"paused\":0,"
              "\"failed\":0,\"complete\":0,\"window\":-1,\"x\":0,\"y\":-20,\"z\":0,\"money\":0,"
              "\"buildings_destroyed\":0,\"rdus_found\":0,\"camera_yaw\":90.500,\"vehicle_heading\":0,"
              "\"vehicle_type\":2}\n"
              "{\"event\":\"guest_state\",\"vi\":1015,\"level\":3,\"state_hi\":0,\"state_lo\":64,\"paused\":0,"
              "\"failed\":0,\"complete\":0,\"window\":-1,\"x\":0,\"y\":-20,\"z\":0,\"money\":0,"
              "\"buildings_destroyed\":0,\"rdus_found\":0,\"camera_yaw\":90.500,\"vehicle_heading\":0,"
              "\"vehicle_type\":2}\n");
}

TEST_F(GuestTracesTest, WindowTraces) {
    ctx()->set_u32(reg::a0, 0x12345);
    write_u32(rdram(), 0x80358060, 77);
    setenv("QV_TRACE_GUEST_WINDOWS", "1", 1);
    testing::internal::CaptureStderr();
    trace_guest_window(rdram(), ctx(), true);  // nothing pending: a draw is not reported
    trace_guest_window(rdram(), ctx(), false);
    std::string windows = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    EXPECT_EQ(windows,
              "{\"event\":\"guest_window\",\"draw\":false,\"demand\":9029,\"pending\":0,\"frame\":77,"
              "\"state_hi\":0,\"state_lo\":0}\n");

    testing::internal::CaptureStderr();
    trace_original_fade_window(rdram(), ctx(), 7);
    trace_original_window_off(rdram(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"original_fade_window\",\"phase\":\"restore\",\"pending\":0,\"saved\":0,\"demand\":9029,"
              "\"frame\":77,\"state_hi\":0,\"state_lo\":0,\"vi\":0}\n"
              "{\"event\":\"original_window_off\",\"phase\":\"begin\",\"pc\":\"8026BF7C\",\"pending\":0,"
              "\"failed\":0,\"state_hi\":0,\"state_lo\":0}\n");
}

// A window request names the texts of the window's options as they are then
// (the slot labels of the slot menu, say); a draw or a close does not.
TEST_F(GuestTracesTest, AWindowRequestTracesTheTextsOfItsOptions) {
    constexpr uint32_t kRecord = 0x802F8BDC + 10 * 28, kFrontEndTable = 0x8020C070, kMainTable = 0x802F5804;
    write_u32(rdram(), kRecord + 8, 0x800);  // front-end options
    write_u16(rdram(), kRecord + 14, 2);
    write_u16(rdram(), kRecord + 16, 3);
    seed_string(0x80600000, "1. ABC");
    seed_string(0x80600010, "say \"hi\"");
    write_u32(rdram(), kFrontEndTable + 2 * 28 + 12, 0x80600000);
    write_u32(rdram(), kFrontEndTable + 3 * 28 + 12, 0x80600010);  // the third has no text
    write_u32(rdram(), kMainTable + 0 * 28 + 12, 0x80600000);
    write_u16(rdram(), 0x802F8BDC + 11 * 28 + 16, 1);  // window 11: the main table's option 0
    setenv("QV_TRACE_GUEST_WINDOWS", "1", 1);
    testing::internal::CaptureStderr();
    for (uint32_t demand : {0x800Au, 0x4000u, 0x800Bu}) {
        ctx()->set_u32(reg::a0, demand);
        trace_guest_window(rdram(), ctx(), false);
    }
    write_u32(rdram(), kRecord + 8, 0x8800);  // options made at run time: left out
    ctx()->set_u32(reg::a0, 0x800A);
    trace_guest_window(rdram(), ctx(), false);
    const std::string out = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    const std::string window = "{\"event\":\"guest_window\",\"draw\":false,\"demand\":";
    const std::string tail = ",\"pending\":0,\"frame\":0,\"state_hi\":0,\"state_lo\":0}\n";
    EXPECT_EQ(out, window + "32778" + tail +
                       "{\"event\":\"guest_window_texts\",\"window\":10,\"texts\":[\"1. ABC\",\"say \\\"hi\\\"\",\"\"]}\n" +
                       window + "16384" + tail + window + "32779" + tail +
                       "{\"event\":\"guest_window_texts\",\"window\":11,\"texts\":[\"1. ABC\"]}\n" + window +
                       "32778" + tail);
}

// The wheel is traced in the frames where what a player sees of it changed.
TEST_F(GuestTracesTest, TheNameWheelIsTracedWhenItsSelectionNameOrFlightChanges) {
    setenv("QV_TRACE_GUEST_WINDOWS", "1", 1);
    testing::internal::CaptureStderr();
    trace_name_wheel(0, 0, false);
    trace_name_wheel(0, 0, false);
    trace_name_wheel(0, 0, true);
    trace_name_wheel(0, 1, false);
    trace_name_wheel(1, 1, false);
    trace_name_wheel(1, 1, false);
    const std::string out = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    EXPECT_EQ(out,
              "{\"event\":\"name_wheel\",\"index\":0,\"length\":0,\"flying\":false}\n"
              "{\"event\":\"name_wheel\",\"index\":0,\"length\":0,\"flying\":true}\n"
              "{\"event\":\"name_wheel\",\"index\":0,\"length\":1,\"flying\":false}\n"
              "{\"event\":\"name_wheel\",\"index\":1,\"length\":1,\"flying\":false}\n");
}

// The level select and the vehicle selection are traced in the frames where
// what decides their answer to the controller changed.
TEST_F(GuestTracesTest, TheLevelSelectAndTheVehicleSelectionAreTracedWhenTheirStateChanges) {
    setenv("QV_TRACE_GUEST_WINDOWS", "1", 1);
    vi_count = 500;
    testing::internal::CaptureStderr();
    trace_level_select(0, 0, 0, 0);
    trace_level_select(0, 0, 0, 0);
    trace_level_select(1, 0, 0, 224);
    trace_level_select(1, 0, 0, 255);
    trace_level_select(1, 0, 0, 255);
    trace_level_select(1, 1, 2, 255);
    trace_vehicle_selection(0, false);
    trace_vehicle_selection(0, false);
    trace_vehicle_selection(0, true);
    trace_vehicle_selection(1, true);
    const std::string out = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    vi_count = 0;
    EXPECT_EQ(out,
              "{\"event\":\"level_select\",\"state\":0,\"level\":0,\"moving\":0,\"panel_alpha\":0,\"vi\":500}\n"
              "{\"event\":\"level_select\",\"state\":1,\"level\":0,\"moving\":0,\"panel_alpha\":224,\"vi\":500}\n"
              "{\"event\":\"level_select\",\"state\":1,\"level\":0,\"moving\":0,\"panel_alpha\":255,\"vi\":500}\n"
              "{\"event\":\"level_select\",\"state\":1,\"level\":1,\"moving\":2,\"panel_alpha\":255,\"vi\":500}\n"
              "{\"event\":\"vehicle_selection\",\"cursor\":0,\"confirm\":false,\"vi\":500}\n"
              "{\"event\":\"vehicle_selection\",\"cursor\":0,\"confirm\":true,\"vi\":500}\n"
              "{\"event\":\"vehicle_selection\",\"cursor\":1,\"confirm\":true,\"vi\":500}\n");
}

// The shown window is traced by its number, its state's name and its cursor
// whenever one of them changed; a state outside the four by its number.
TEST_F(GuestTracesTest, TheShownWindowIsTracedWhenItsStateOrCursorChanges) {
    constexpr uint32_t kCurrent = 0x8036BB18, kState = 0x8036BB1C, kCursorOf4 = 0x802F8BDC + 4 * 28 + 24;
    setenv("QV_TRACE_GUEST_WINDOWS", "1", 1);
    write_s16(rdram(), kCurrent, 4);
    write_u16(rdram(), kCursorOf4, 7);
    testing::internal::CaptureStderr();
    for (int16_t state : {4, 4, 2, 2, 8, 3}) {
        write_s16(rdram(), kState, state);
        if (state == 8) write_u16(rdram(), kCursorOf4, 8);
        trace_guest_window_state(rdram());
    }
    write_s16(rdram(), kCurrent, -1);
    write_s16(rdram(), kState, 1);
    trace_guest_window_state(rdram());
    trace_guest_window_state(rdram());
    const std::string out = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    const std::string head = "{\"event\":\"guest_window_state\",\"window\":";
    EXPECT_EQ(out, head + "4,\"state\":\"opening\",\"cursor\":7,\"vi\":0}\n" + head +
                       "4,\"state\":\"open\",\"cursor\":7,\"vi\":0}\n" + head +
                       "4,\"state\":\"closing\",\"cursor\":8,\"vi\":0}\n" + head +
                       "4,\"state\":\"3\",\"cursor\":8,\"vi\":0}\n" + head +
                       "-1,\"state\":\"closed\",\"cursor\":-1,\"vi\":0}\n");
}

// The ticker's text is traced whole (it runs past an option text's limit),
// escaped, and only while the windows' trace is on.
TEST_F(GuestTracesTest, TheSlotTickerIsTracedWithItsWholeText) {
    constexpr uint32_t kTickerText = 0x802155A0;
    const std::string text = "GAME ABC - RANKS 0/1/0 - \"$0\" - " + std::string(200, 'x');
    seed_string(kTickerText, text);
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    testing::internal::CaptureStderr();
    trace_slot_ticker(rdram(), 0, kTickerText);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setenv("QV_TRACE_GUEST_WINDOWS", "1", 1);
    testing::internal::CaptureStderr();
    trace_slot_ticker(rdram(), 0, kTickerText);
    write_u8(rdram(), kTickerText, 0);
    trace_slot_ticker(rdram(), 4, kTickerText);
    const std::string out = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    EXPECT_EQ(out, "{\"event\":\"slot_ticker\",\"slot\":0,\"text\":\"GAME ABC - RANKS 0/1/0 - \\\"$0\\\" - " +
                       std::string(200, 'x') + "\"}\n{\"event\":\"slot_ticker\",\"slot\":4,\"text\":\"\"}\n");
}

}  // namespace
}  // namespace qv
