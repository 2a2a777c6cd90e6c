// The system library's controller records in guest memory, one layout for the
// runtime's controller interface, its bridges and the game's controller code.
#pragma once

#include <cstdint>

namespace guestos {

// The guest OSContStatus, one 4-byte record per channel.
namespace os_cont_status {
inline constexpr uint32_t kType = 0;    // 16-bit
inline constexpr uint32_t kStatus = 2;  // 8-bit
inline constexpr uint32_t kError = 3;   // 8-bit
inline constexpr uint32_t kBytes = 4;
}  // namespace os_cont_status

// The guest OSContPad, one 6-byte record per channel.
namespace os_cont_pad {
inline constexpr uint32_t kButtons = 0;  // 16-bit
inline constexpr uint32_t kStickX = 2;   // signed 8-bit
inline constexpr uint32_t kStickY = 3;   // signed 8-bit
inline constexpr uint32_t kError = 4;    // 8-bit
inline constexpr uint32_t kBytes = 6;
}  // namespace os_cont_pad

}  // namespace guestos
