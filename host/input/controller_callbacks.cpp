// The runtime's controller callbacks. The game thread only reads the pad the
// main thread's last input step left; nothing is computed here.
#include "core/events/event_counters.h"
#include "host/input/input_menu_hooks.h"
#include "host/input/input_state.h"
#include "host/input/input_system.h"

namespace qv {

void poll_controller_input() { input_poll_count.fetch_add(1, std::memory_order_relaxed); }

bool get_controller_input(int channel, uint16_t* buttons, float* stick_x, float* stick_y) {
    if (channel != 0) return false;
    PadState pad;
    {
        std::lock_guard lock(input_mutex());
        if (!any_menu_showing()) pad = input_state().pad;
    }
    *buttons = pad.buttons;
    *stick_x = pad.stick_x;
    *stick_y = pad.stick_y;
    return true;
}

void set_rumble(int, bool) {}

guestos::ConnectedDeviceInfo get_connected_device_info(int channel) {
    if (channel != 0) return {};
    return {1, 0};
}

guestos::InputCallbacks input_callbacks() {
    return {poll_controller_input, get_controller_input, set_rumble, get_connected_device_info};
}

}  // namespace qv
