#include "tests/support/title_hook_fakes.h"

#include "core/hooks/game_hooks.h"

namespace qv::test {

namespace {
TitleHookFakes* installed_title_hooks = nullptr;  // the game thread is the test's own thread
}  // namespace

TitleHookFakes::TitleHookFakes(CallRecorder& calls) : calls_(calls) { installed_title_hooks = this; }
TitleHookFakes::~TitleHookFakes() { installed_title_hooks = nullptr; }

void TitleHookFakes::frontend_title_hook(uint8_t* rdram, GuestCpuContext* ctx) {
    calls_.note(call_line("frontend_title_hook", {}));
    if (title_effect) title_effect(rdram, ctx);
}

bool TitleHookFakes::frontend_input_gate() {
    calls_.note(call_line("frontend_input_gate", {}));
    return gate_closed;
}

}  // namespace qv::test

// The link-time wraps (mangled names of qv::frontend_title_hook and qv::frontend_input_gate).
extern "C" {
void __real__ZN2qv19frontend_title_hookEPhP15GuestCpuContext(uint8_t*, GuestCpuContext*);
bool __real__ZN2qv19frontend_input_gateEPKh(const uint8_t*);

void __wrap__ZN2qv19frontend_title_hookEPhP15GuestCpuContext(uint8_t* rdram, GuestCpuContext* ctx) {
    if (qv::test::installed_title_hooks == nullptr) return __real__ZN2qv19frontend_title_hookEPhP15GuestCpuContext(rdram, ctx);
    qv::test::installed_title_hooks->frontend_title_hook(rdram, ctx);
}
bool __wrap__ZN2qv19frontend_input_gateEPKh(const uint8_t* rdram) {
    if (qv::test::installed_title_hooks == nullptr) return __real__ZN2qv19frontend_input_gateEPKh(rdram);
    return qv::test::installed_title_hooks->frontend_input_gate();
}
}
