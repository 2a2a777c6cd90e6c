// Stand-ins for the input layer's three prompt hooks (core/hooks/game_hooks.h)
// in the translated tests, so that the text printer's calls of them can be
// seen in a golden call list.
//
// The translated test program is linked with the hooks wrapped (see
// tests/CMakeLists.txt): while a PromptHookFakes lives, each hook call records
// one line in the test's CallRecorder and runs the test's effect, if any;
// without one, the hooks' own bodies run. The lines:
//   replace_action_prompt(a1, sp)          the string and the caller's stack pointer
//   draw_action_glyphs(cursor word, block)
//   clear_action_glyphs()
#pragma once

#include <cstdint>
#include <functional>

#include "core/guest/guest_cpu_context.h"
#include "tests/support/call_recorder.h"

namespace qv::test {

class PromptHookFakes {
public:
    explicit PromptHookFakes(CallRecorder& calls);
    ~PromptHookFakes();
    PromptHookFakes(const PromptHookFakes&) = delete;
    PromptHookFakes& operator=(const PromptHookFakes&) = delete;

    // What the prompt hook does after its line: swap the string, rewrite arguments.
    std::function<void(uint8_t* rdram, GuestCpuContext* ctx)> replace_effect;

    void replace_action_prompt(uint8_t* rdram, GuestCpuContext* ctx);
    void draw_action_glyphs(uint32_t cursor_address, uint32_t block);
    void clear_action_glyphs();

private:
    CallRecorder& calls_;
};

}  // namespace qv::test
