// A boot entry for the fixture program that draws one picture per retrace:
// each frame it writes an F3D list (a fill rectangle over the whole 320x240
// 16-bit colour image, then one triangle of another colour over its centre),
// submits it as a graphics task through the SP task bridges, waits for the
// task's completion and shows the image through the VI bridges.
//
// The list runs on a synthetic microcode whose segments the frame boot writes
// into guest RAM; `register_frame_boot_microcode` adds its F3D row to the
// renderer's microcode database, for the test programs only.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv::test {

inline constexpr uint32_t kFrameBootFramebuffer = 0x80100000;  // 320x240, 16-bit RGBA
inline constexpr uint32_t kFrameBootWidth = 320;
inline constexpr uint32_t kFrameBootHeight = 240;
inline constexpr uint32_t kFrameBootMicrocodeText = 0x80130000;
inline constexpr uint32_t kFrameBootMicrocodeData = 0x80130100;
inline constexpr uint32_t kFrameBootList = 0x80132000;
inline constexpr uint32_t kFrameBootTask = 0x80133008;  // the record's flags word lies 8 bytes before

// The fill colour (blue, both 16-bit pixels of the fill word) and the
// triangle's vertex colour (red), and both as the window shows them.
inline constexpr uint32_t kFrameBootFillWord = 0x003F003F;
inline constexpr uint32_t kFrameBootFillRgb = 0x0000FF;
inline constexpr uint32_t kFrameBootTriangleRgb = 0xFF0000;

// Adds the rows of the synthetic microcode and of its variant that writes
// its display-processor output to memory (both F3D) to the built-in microcode
// database; before the renderer starts.
void register_frame_boot_microcode();

// Writes the synthetic microcode's text and data segments at two guest
// addresses (the synthetic image carries them where the game's tasks name
// their microcode).
void write_frame_boot_microcode(uint8_t* rdram, uint32_t text, uint32_t data);
// Likewise the variant's segments (the image carries them where the cell
// visibility test's task names its microcode).
void write_memory_output_microcode(uint8_t* rdram, uint32_t text, uint32_t data);

// Writes a VI mode record at `mode`: the console's 320x240 non-interlaced NTSC
// timing, 16-bit pixels, no gamma (the frame boot's, and the entries of the
// game's mode table in the synthetic image).
void write_vi_mode(uint8_t* rdram, uint32_t mode);

// Writes the synthetic microcode's segments, the list's matrix, viewport and
// vertices, and the frame's list at kFrameBootList.
void write_frame_boot_list(uint8_t* rdram);

// The boot entry starts an idle thread, which starts the frame thread and
// idles at priority 0, as the game's own boot does (message queues block
// guest threads only, and the runtime needs a thread that never waits). The
// fixture program puts them in place of the game's idle and main threads.
inline constexpr uint32_t kFrameIdleEntry = 0x80244870;
inline constexpr uint32_t kFrameThreadEntry = 0x80244930;
void run_frame_boot(uint8_t* rdram, GuestCpuContext* ctx);
[[noreturn]] void run_frame_idle(uint8_t* rdram, GuestCpuContext* ctx);
// The frame thread: sets the VI mode and the event messages, then draws and
// shows one frame per retrace until the program ends.
void run_frame_thread(uint8_t* rdram, GuestCpuContext* ctx);

}  // namespace qv::test
