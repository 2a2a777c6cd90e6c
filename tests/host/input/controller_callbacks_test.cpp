#include <gtest/gtest.h>

#include "host/input/input_system.h"

namespace qv {
namespace {

TEST(ControllerCallbacks, OnlyChannelZeroHasAStandardControllerWithoutAPak) {
    for (int channel = 0; channel < 4; ++channel) {
        const guestos::ConnectedDeviceInfo info = get_connected_device_info(channel);
        EXPECT_EQ(info.device_kind, channel == 0 ? 1u : 0u) << channel;
        EXPECT_EQ(info.pak_kind, 0u) << channel;
    }
    const guestos::InputCallbacks callbacks = input_callbacks();
    EXPECT_EQ(callbacks.get_connected_device_info, &get_connected_device_info);
    EXPECT_EQ(callbacks.set_rumble, &set_rumble);
    EXPECT_EQ(callbacks.poll_input, &poll_controller_input);
    EXPECT_EQ(callbacks.get_input, &get_controller_input);
}

}  // namespace
}  // namespace qv
