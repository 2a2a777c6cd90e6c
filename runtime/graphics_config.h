// The current graphics configuration and the graphics-API names.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/renderer_context.h"

namespace guestos {

// Copies the record into the current configuration and, still holding the
// configuration mutex, posts an UpdateConfigAction for the Gfx Thread.
void set_graphics_config(const renderer::GraphicsConfig& config);

// A copy of the current configuration.
renderer::GraphicsConfig get_graphics_config();

// Posts an UpdateConfigAction.
void send_update_config();

// The port's name for the graphics API when it gives one, else "Auto",
// "D3D12", "Vulkan", "Metal" or "[Unknown graphics API]".
std::string graphics_api_name(int32_t api);

}  // namespace guestos
