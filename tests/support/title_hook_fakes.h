// Stand-ins for the front-end main menu's two hooks inside the front-end
// frame routine (the title hook and the input gate) in the translated tests,
// so that their calls show in a golden call list and a test can act as the
// host main menu would.
//
// The translated test program is linked with the two hooks wrapped (see
// tests/CMakeLists.txt): while a TitleHookFakes lives, each hook call records
// one line in the test's CallRecorder ("frontend_title_hook()",
// "frontend_input_gate()") and the gate answers `gate_closed`; without one,
// the hooks' own bodies run.
#pragma once

#include <cstdint>
#include <functional>

#include "core/guest/guest_cpu_context.h"
#include "tests/support/call_recorder.h"

namespace qv::test {

class TitleHookFakes {
public:
    explicit TitleHookFakes(CallRecorder& calls);
    ~TitleHookFakes();
    TitleHookFakes(const TitleHookFakes&) = delete;
    TitleHookFakes& operator=(const TitleHookFakes&) = delete;

    // What the title hook does after its line (write gWindowResult, request a window).
    std::function<void(uint8_t* rdram, GuestCpuContext* ctx)> title_effect;
    // The gate's answer: true while the host main menu holds the controller.
    bool gate_closed = false;

    void frontend_title_hook(uint8_t* rdram, GuestCpuContext* ctx);
    bool frontend_input_gate();

private:
    CallRecorder& calls_;
};

}  // namespace qv::test
