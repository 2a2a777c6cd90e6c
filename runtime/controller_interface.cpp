#include "runtime/controller_interface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/guest/guest_memory.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"

namespace guestos {
namespace {

constexpr uint16_t kStandardController = 5;

// The angle the octagon's edge makes with the axis, and the reach along an
// axis.
constexpr float kEdgeAngle = 1.3941457f;
constexpr float kAxisReach = 82.0f;

// Fills the status records of the channels in use; returns the device bit
// pattern.
uint8_t fill_status(uint8_t* rdram, uint32_t status_array) {
    Runtime& state = runtime();
    uint8_t pattern = 0;
    const uint32_t channels = state.controller_channels.load();
    for (uint32_t i = 0; i < channels; ++i) {
        const uint32_t record = status_array + os_cont_status::kBytes * i;
        ConnectedDeviceInfo info;  // no device without the callback
        if (state.input.get_connected_device_info != nullptr)
            info = state.input.get_connected_device_info(static_cast<int>(i));
        if (info.device_kind != 0) {
            qv::write_u16(rdram, record + os_cont_status::kType, info.device_kind == 1 ? kStandardController : 0);
            qv::write_u8(rdram, record + os_cont_status::kStatus, info.pak_kind != 0 ? 1 : 0);
            qv::write_u8(rdram, record + os_cont_status::kError, 0);
            pattern = static_cast<uint8_t>(pattern | (1u << i));
        } else {
            qv::write_u8(rdram, record + os_cont_status::kError, kContErrorNoResponse);
        }
    }
    return pattern;
}

}  // namespace

StickPosition map_stick(float x, float y) {
    constexpr float pi = std::numbers::pi_v<float>;
    const float magnitude = std::min(1.0f, std::sqrt(x * x + y * y));
    const float angle = std::atan2(y, x);
    float to_axis = std::fmod(angle + 2 * pi, pi / 2);
    if (to_axis > pi / 4) to_axis = pi / 2 - to_axis;
    const float reach = std::sin(kEdgeAngle) * kAxisReach / std::sin(pi - to_axis - kEdgeAngle) * magnitude;
    return StickPosition{static_cast<int8_t>(std::trunc(std::cos(angle) * reach)),
                         static_cast<int8_t>(std::trunc(std::sin(angle) * reach))};
}

int32_t cont_init(uint8_t* rdram, uint32_t, uint8_t* pattern, uint32_t status_array) {
    runtime().controller_channels.store(kMaxControllers);
    *pattern = fill_status(rdram, status_array);
    return 0;
}

void cont_get_query(uint8_t* rdram, uint32_t status_array) { fill_status(rdram, status_array); }

int32_t cont_set_ch(uint32_t channels) {
    runtime().controller_channels.store(std::min<uint32_t>(channels & 0xFF, kMaxControllers));
    return 0;
}

int32_t cont_start_query() {
    send_si_event();
    return 0;
}

int32_t cont_start_read_data(uint8_t*, uint32_t) {
    if (runtime().input.poll_input != nullptr) runtime().input.poll_input();
    send_si_event();
    return 0;
}

void cont_get_read_data(ControllerReads& reads) {
    Runtime& state = runtime();
    const uint32_t channels = state.controller_channels.load();
    for (uint32_t i = 0; i < channels; ++i) {
        uint16_t buttons = 0;
        float x = 0, y = 0;
        ControllerRead& read = reads[i];
        if (state.input.get_input != nullptr && state.input.get_input(static_cast<int>(i), &buttons, &x, &y)) {
            const StickPosition stick = map_stick(x, y);
            read.buttons = buttons;
            read.stick_x = stick.x;
            read.stick_y = stick.y;
            read.error = 0;
        } else {
            read.error = kContErrorNoResponse;
        }
    }
}

uint32_t controller_channels() { return runtime().controller_channels.load(); }

}  // namespace guestos
