#include "core/hooks/guest_traces.h"

#include <cinttypes>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/trace_switch.h"
#include "core/guest/guest_memory.h"

namespace qv {
namespace {

// Guest words the traces read.
constexpr GuestVar<int32_t> kLevel{0x802E8BDC};
constexpr GuestVar<uint32_t> kStateHi{0x80364A90};
constexpr GuestVar<uint32_t> kStateLo{0x80364A94};
constexpr GuestVar<uint8_t> kPaused{0x802E8BD0};
constexpr GuestVar<uint8_t> kFailed{0x803643D6};
constexpr GuestVar<uint8_t> kComplete{0x803643D7};
constexpr GuestVar<int16_t> kWindow{0x8036BB18};
constexpr GuestVar<int32_t> kPlayerX{0x803643E0};
constexpr GuestVar<int32_t> kPlayerY{0x803643E4};
constexpr GuestVar<int32_t> kPlayerZ{0x803643E8};
constexpr GuestVar<uint32_t> kMoney{0x8036EA70};
constexpr GuestVar<uint8_t> kBuildingsDestroyed{0x8036EA78};
constexpr GuestVar<uint16_t> kRdusFound{0x8036EA7C};
constexpr GuestVar<float> kCameraYaw{0x80364414};
constexpr GuestVar<uint16_t> kVehicleHeading{0x80370C70};
constexpr GuestVar<uint8_t> kVehicleType{0x80364456};
constexpr GuestVar<uint16_t> kWindowPending{0x8036BB14};
constexpr GuestVar<uint32_t> kModeFrames{0x80358060};
constexpr GuestVar<uint16_t> kWindowSaved{0x8036C770};

constexpr uint64_t kGuestStateInterval = 15;  // retraces between two "guest_state" events
uint64_t next_guest_state_vi = 0;             // written by the game thread only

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
        vi, kLevel.get(rdram), kStateHi.get(rdram), kStateLo.get(rdram), kPaused.get(rdram), kFailed.get(rdram),
        kComplete.get(rdram), kWindow.get(rdram), kPlayerX.get(rdram), kPlayerY.get(rdram), kPlayerZ.get(rdram),
        kMoney.get(rdram), kBuildingsDestroyed.get(rdram), kRdusFound.get(rdram),
        static_cast<double>(kCameraYaw.get(rdram)), kVehicleHeading.get(rdram), kVehicleType.get(rdram)));
}

void trace_guest_window(const uint8_t* rdram, const GuestCpuContext* ctx, bool draw) {
    if (!trace_enabled("QV_TRACE_GUEST_WINDOWS")) return;
    unsigned pending = kWindowPending.get(rdram);
    if (draw && pending == 0) return;
    unsigned demand = ctx->u32(reg::a0) & 0xFFFF;
    write_event_line(format_text(
        "{\"event\":\"guest_window\",\"draw\":%s,\"demand\":%u,\"pending\":%u,\"frame\":%u,\"state_hi\":%u,"
        "\"state_lo\":%u}\n",
        draw ? "true" : "false", demand, pending, kModeFrames.get(rdram), kStateHi.get(rdram), kStateLo.get(rdram)));
}

void trace_original_fade_window(const uint8_t* rdram, const GuestCpuContext* ctx, int phase) {
    const char* name = phase == 0 ? "begin" : phase == 1 ? "end" : "restore";
    write_event_line(format_text(
        "{\"event\":\"original_fade_window\",\"phase\":\"%s\",\"pending\":%u,\"saved\":%u,\"demand\":%u,"
        "\"frame\":%u,\"state_hi\":%u,\"state_lo\":%u,\"vi\":%" PRIu64 "}\n",
        name, static_cast<unsigned>(kWindowPending.get(rdram)), static_cast<unsigned>(kWindowSaved.get(rdram)),
        ctx->u32(reg::a0) & 0xFFFF, kModeFrames.get(rdram), kStateHi.get(rdram), kStateLo.get(rdram), vi_count.load()));
}

void trace_original_window_off(const uint8_t* rdram, int phase) {
    const char* name = phase == 0 ? "begin" : "end";
    write_event_line(format_text(
        "{\"event\":\"original_window_off\",\"phase\":\"%s\",\"pc\":\"8026BF7C\",\"pending\":%u,\"failed\":%u,"
        "\"state_hi\":%u,\"state_lo\":%u}\n",
        name, static_cast<unsigned>(kWindowPending.get(rdram)), static_cast<unsigned>(kFailed.get(rdram)),
        kStateHi.get(rdram), kStateLo.get(rdram)));
}

}  // namespace qv
