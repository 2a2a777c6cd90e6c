#include "runtime/graphics_config.h"

#include <mutex>

#include "runtime/runtime_state.h"

namespace guestos {

void set_graphics_config(const renderer::GraphicsConfig& config) {
    Runtime& state = runtime();
    std::lock_guard lock(state.config_mutex);
    state.config = config;
    send_update_config();
}

renderer::GraphicsConfig get_graphics_config() {
    Runtime& state = runtime();
    std::lock_guard lock(state.config_mutex);
    return state.config;
}

void send_update_config() { runtime().actions.enqueue(GfxAction{UpdateConfigAction{}}); }

std::string graphics_api_name(int32_t api) {
    if (runtime().renderer.get_graphics_api_name != nullptr) return runtime().renderer.get_graphics_api_name(api);
    switch (api) {
        case 0:
            return "Auto";
        case 1:
            return "D3D12";
        case 2:
            return "Vulkan";
        case 3:
            return "Metal";
        default:
            return "[Unknown graphics API]";
    }
}

}  // namespace guestos
