#include "tests/support/prompt_hook_fakes.h"

#include "core/hooks/game_hooks.h"

namespace qv::test {

namespace {
PromptHookFakes* installed = nullptr;  // the game thread is the test's own thread
}  // namespace

PromptHookFakes::PromptHookFakes(CallRecorder& calls) : calls_(calls) { installed = this; }
PromptHookFakes::~PromptHookFakes() { installed = nullptr; }

void PromptHookFakes::replace_action_prompt(uint8_t* rdram, GuestCpuContext* ctx) {
    calls_.note(call_line("replace_action_prompt", {ctx->u32(reg::a1), ctx->u32(reg::sp)}));
    if (replace_effect) replace_effect(rdram, ctx);
}

void PromptHookFakes::draw_action_glyphs(uint32_t cursor_address, uint32_t block) {
    calls_.note(call_line("draw_action_glyphs", {cursor_address, block}));
}

void PromptHookFakes::clear_action_glyphs() { calls_.note(call_line("clear_action_glyphs", {})); }

}  // namespace qv::test

// The link-time wraps of the three hooks (mangled names of qv::replace_action_prompt,
// qv::draw_action_glyphs and qv::clear_action_glyphs).
extern "C" {
void __real__ZN2qv21replace_action_promptEPhP15GuestCpuContext(uint8_t*, GuestCpuContext*);
void __real__ZN2qv18draw_action_glyphsEPhjj(uint8_t*, uint32_t, uint32_t);
void __real__ZN2qv19clear_action_glyphsEv();

void __wrap__ZN2qv21replace_action_promptEPhP15GuestCpuContext(uint8_t* rdram, GuestCpuContext* ctx) {
    if (qv::test::installed == nullptr) return __real__ZN2qv21replace_action_promptEPhP15GuestCpuContext(rdram, ctx);
    qv::test::installed->replace_action_prompt(rdram, ctx);
}
void __wrap__ZN2qv18draw_action_glyphsEPhjj(uint8_t* rdram, uint32_t cursor_address, uint32_t block) {
    if (qv::test::installed == nullptr) return __real__ZN2qv18draw_action_glyphsEPhjj(rdram, cursor_address, block);
    qv::test::installed->draw_action_glyphs(cursor_address, block);
}
void __wrap__ZN2qv19clear_action_glyphsEv() {
    if (qv::test::installed == nullptr) return __real__ZN2qv19clear_action_glyphsEv();
    qv::test::installed->clear_action_glyphs();
}
}
