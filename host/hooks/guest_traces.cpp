#include "core/hooks/guest_traces.h"

#include <cinttypes>
#include <string>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/trace_switch.h"
#include "core/guest/guest_memory.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace qv {
namespace {

constexpr uint64_t kGuestStateInterval = 15;  // retraces between two "guest_state" events
uint64_t next_guest_state_vi = 0;             // written by the game thread only

constexpr uint32_t kWindowRequestBit = 0x8000;
constexpr uint32_t kTextLimit = 64;  // bytes of an option text the trace shows at most
constexpr uint32_t kTickerTextRoom = 256;  // bytes of the slot ticker's text

// The 8-bit text at the address, up to its end or the limit.
std::string guest_text(const uint8_t* rdram, uint32_t address, uint32_t limit = kTextLimit) {
    std::string text;
    if (address == 0) return text;
    for (uint32_t i = 0; i < limit; ++i) {
        const uint8_t c = read_u8(rdram, address + i);
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// "guest_window_texts": the 8-bit texts of the options a requested window
// shows, as they are when it is requested (windows of the front-end or the
// main table; a window whose options are made at run time is left out).
void trace_window_texts(const uint8_t* rdram, uint32_t window) {
    if (window >= WindowRecord::kCount) return;
    const uint32_t record = WindowRecord::at(window);
    const uint32_t flags = read_u32(rdram, record + WindowRecord::kFlags);
    if ((flags & WindowRecord::kFlagDynamicOptions) != 0) return;
    const uint32_t table = (flags & WindowRecord::kFlagFrontEndOptions) != 0 ? WindowOption::kFrontEndTable
                                                                           : WindowOption::kMainTable;
    const uint32_t first = read_u16(rdram, record + WindowRecord::kFirstOption);
    const uint32_t count = read_u16(rdram, record + WindowRecord::kOptionCount);
    std::string texts;
    for (uint32_t i = first; i < first + count; ++i) {
        if (!texts.empty()) texts += ',';
        texts += '"' + json_escape(guest_text(rdram, read_u32(rdram, WindowOption::at(table, i) + WindowOption::kText))) + '"';
    }
    write_event_line(format_text("{\"event\":\"guest_window_texts\",\"window\":%u,\"texts\":[%s]}\n", window,
                                 texts.c_str()));
}

}  // namespace

void trace_guest_state(const uint8_t* rdram) {
    if (!trace_enabled("QV_TRACE_GAMEPLAY")) return;
    uint64_t vi = vi_count.load();
    if (vi < next_guest_state_vi) return;
    next_guest_state_vi = vi + kGuestStateInterval;
    write_event_line(format_text(
        "{\"event\":\"guest_state\",\"vi\":%" PRIu64
        ",\"level\":%d,\"state_hi\":%u,\"state_lo\":%u,\"paused\":%u,"
        "\"failed\":%u,\"complete\":%u,\"window\":%d,\"x\":%d,\"y\":%d,\"z\":%d,\"money\":%u,"
        "\"buildings_destroyed\":%u,\"rdus_found\":%u,\"camera_yaw\":%.3f,\"vehicle_heading\":%u,"
        "\"vehicle_type\":%u}\n",
        vi, gCurrentLevel.get(rdram), gGameStateHi.get(rdram), gGameStateLo.get(rdram), gPaused.get(rdram), gLevelFailed.get(rdram),
        gLevelComplete.get(rdram), gWindowCurrentId.get(rdram), read_s32(rdram, gPlayerPos.at(0)), read_s32(rdram, gPlayerPos.at(1)), read_s32(rdram, gPlayerPos.at(2)),
        read_u32(rdram, Tally::kCurrent + Tally::kMoney), read_u8(rdram, Tally::kCurrent + Tally::kBuildingsDestroyed), read_u16(rdram, Tally::kCurrent + Tally::kRdusFound),
        static_cast<double>(gCameraYaw.get(rdram)), gVehicleHeading.get(rdram), gVehicleType.get(rdram)));
}

void trace_guest_window(const uint8_t* rdram, const GuestCpuContext* ctx, bool draw) {
    if (!trace_enabled("QV_TRACE_GUEST_WINDOWS")) return;
    unsigned pending = gWindowPendingId.get(rdram);
    if (draw && pending == 0) return;
    unsigned demand = ctx->u32(reg::a0) & 0xFFFF;
    write_event_line(format_text(
        "{\"event\":\"guest_window\",\"draw\":%s,\"demand\":%u,\"pending\":%u,\"frame\":%u,\"state_hi\":%u,"
        "\"state_lo\":%u}\n",
        draw ? "true" : "false", demand, pending, gModeFrames.get(rdram), gGameStateHi.get(rdram), gGameStateLo.get(rdram)));
    if (!draw && (demand & kWindowRequestBit) != 0) trace_window_texts(rdram, demand & 0xFF);
}

void trace_guest_window_state(const uint8_t* rdram) {
    if (!trace_enabled("QV_TRACE_GUEST_WINDOWS")) return;
    // The game thread's own: the last traced window, state and cursor.
    static struct {
        int window = -2, state = -1, cursor = -1;
    } traced;
    const int window = gWindowCurrentId.get(rdram);
    const int state = gWindowState.get(rdram);
    const int cursor = window >= 0 && static_cast<uint32_t>(window) < WindowRecord::kCount
                           ? static_cast<int>(read_u16(rdram, WindowRecord::at(static_cast<uint32_t>(window)) +
                                                                  WindowRecord::kCursor))
                           : -1;
    if (window == traced.window && state == traced.state && cursor == traced.cursor) return;
    traced = {window, state, cursor};
    std::string name;
    switch (state) {
        case 1: name = "closed"; break;
        case 4: name = "opening"; break;
        case 2: name = "open"; break;
        case 8: name = "closing"; break;
        default: name = std::to_string(state); break;
    }
    write_event_line(format_text("{\"event\":\"guest_window_state\",\"window\":%d,\"state\":\"%s\",\"cursor\":%d,"
                                 "\"vi\":%" PRIu64 "}\n",
                                 window, name.c_str(), cursor, vi_count.load()));
}

void trace_name_wheel(int index, int length, bool flying) {
    if (!trace_enabled("QV_TRACE_GUEST_WINDOWS")) return;
    // The game thread's own: the wheel's last traced frame.
    static struct {
        int index = -1, length = -1;
        bool flying = false;
    } traced;
    if (index == traced.index && length == traced.length && flying == traced.flying) return;
    traced = {index, length, flying};
    write_event_line(format_text("{\"event\":\"name_wheel\",\"index\":%d,\"length\":%d,\"flying\":%s}\n", index,
                                 length, json_boolean(flying)));
}

void trace_level_select(int state, int level, int moving, int panel_alpha) {
    if (!trace_enabled("QV_TRACE_GUEST_WINDOWS")) return;
    // The game thread's own: the screen's last traced frame.
    static struct {
        int state = -1, level = -1, moving = -1, panel_alpha = -1;
    } traced;
    if (state == traced.state && level == traced.level && moving == traced.moving && panel_alpha == traced.panel_alpha)
        return;
    traced = {state, level, moving, panel_alpha};
    write_event_line(format_text(
        "{\"event\":\"level_select\",\"state\":%d,\"level\":%d,\"moving\":%d,\"panel_alpha\":%d,\"vi\":%" PRIu64 "}\n",
        state, level, moving, panel_alpha, vi_count.load()));
}

void trace_vehicle_selection(int cursor, bool confirm) {
    if (!trace_enabled("QV_TRACE_GUEST_WINDOWS")) return;
    // The game thread's own: the screen's last traced frame.
    static struct {
        int cursor = -2;  // no frame traced yet
        bool confirm = false;
    } traced;
    if (cursor == traced.cursor && confirm == traced.confirm) return;
    traced = {cursor, confirm};
    write_event_line(format_text("{\"event\":\"vehicle_selection\",\"cursor\":%d,\"confirm\":%s,\"vi\":%" PRIu64 "}\n",
                                 cursor, json_boolean(confirm), vi_count.load()));
}

void trace_slot_ticker(const uint8_t* rdram, uint32_t slot, uint32_t text) {
    if (!trace_enabled("QV_TRACE_GUEST_WINDOWS")) return;
    write_event_line(format_text("{\"event\":\"slot_ticker\",\"slot\":%u,\"text\":\"%s\"}\n", slot,
                                 json_escape(guest_text(rdram, text, kTickerTextRoom)).c_str()));
}

void trace_original_fade_window(const uint8_t* rdram, const GuestCpuContext* ctx, int phase) {
    const char* name = phase == 0 ? "begin" : phase == 1 ? "end" : "restore";
    write_event_line(format_text(
        "{\"event\":\"original_fade_window\",\"phase\":\"%s\",\"pending\":%u,\"saved\":%u,\"demand\":%u,"
        "\"frame\":%u,\"state_hi\":%u,\"state_lo\":%u,\"vi\":%" PRIu64 "}\n",
        name, static_cast<unsigned>(gWindowPendingId.get(rdram)), static_cast<unsigned>(gFadeSavedWindow.get(rdram)),
        ctx->u32(reg::a0) & 0xFFFF, gModeFrames.get(rdram), gGameStateHi.get(rdram), gGameStateLo.get(rdram), vi_count.load()));
}

void trace_original_window_off(const uint8_t* rdram, int phase) {
    const char* name = phase == 0 ? "begin" : "end";
    write_event_line(format_text(
        "{\"event\":\"original_window_off\",\"phase\":\"%s\",\"pc\":\"8026BF7C\",\"pending\":%u,\"failed\":%u,"
        "\"state_hi\":%u,\"state_lo\":%u}\n",
        name, static_cast<unsigned>(gWindowPendingId.get(rdram)), static_cast<unsigned>(gLevelFailed.get(rdram)),
        gGameStateHi.get(rdram), gGameStateLo.get(rdram)));
}

}  // namespace qv
