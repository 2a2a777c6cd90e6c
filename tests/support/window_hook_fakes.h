// Stand-ins for the port's hooks inside the window routine (the PC menus'
// title and window hooks, the front-end main menu's window hook and the
// window trace) in the translated tests, so that their calls show in a golden
// call list and a test can act as the host menus would.
//
// The translated test program is linked with the hooks wrapped (see
// tests/CMakeLists.txt): while a WindowHookFakes lives, each hook call records
// one line in the test's CallRecorder and runs the test's effect, if any;
// without one, the hooks' own bodies run. The lines:
//   pc_menu_title_hook()
//   trace_guest_window(a0, draw)
//   frontend_window_hook(entry a1, v0)
//   pc_menu_window_hook(entry a1, v0)
#pragma once

#include <cstdint>
#include <functional>

#include "core/guest/guest_cpu_context.h"
#include "tests/support/call_recorder.h"

namespace qv::test {

class WindowHookFakes {
public:
    using ExitEffect = std::function<void(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1)>;

    explicit WindowHookFakes(CallRecorder& calls);
    ~WindowHookFakes();
    WindowHookFakes(const WindowHookFakes&) = delete;
    WindowHookFakes& operator=(const WindowHookFakes&) = delete;

    // What the exit hooks do after their line (lower v0, write gWindowResult).
    ExitEffect frontend_effect;
    ExitEffect pc_menu_effect;

    void pc_menu_title_hook();
    void trace_guest_window(const GuestCpuContext* ctx, bool draw);
    void frontend_window_hook(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1);
    void pc_menu_window_hook(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1);

private:
    CallRecorder& calls_;
};

}  // namespace qv::test
