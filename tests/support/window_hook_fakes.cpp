#include "tests/support/window_hook_fakes.h"

#include "core/hooks/game_hooks.h"
#include "core/hooks/guest_traces.h"

namespace qv::test {

namespace {
WindowHookFakes* installed_window_hooks = nullptr;  // the game thread is the test's own thread
}  // namespace

WindowHookFakes::WindowHookFakes(CallRecorder& calls) : calls_(calls) { installed_window_hooks = this; }
WindowHookFakes::~WindowHookFakes() { installed_window_hooks = nullptr; }

void WindowHookFakes::pc_menu_title_hook() { calls_.note(call_line("pc_menu_title_hook", {})); }

void WindowHookFakes::trace_guest_window(const GuestCpuContext* ctx, bool draw) {
    calls_.note(call_line("trace_guest_window", {ctx->u32(reg::a0), draw ? 1u : 0u}));
}

void WindowHookFakes::frontend_window_hook(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1) {
    calls_.note(call_line("frontend_window_hook", {entry_a1, ctx->u32(reg::v0)}));
    if (frontend_effect) frontend_effect(rdram, ctx, entry_a1);
}

void WindowHookFakes::pc_menu_window_hook(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1) {
    calls_.note(call_line("pc_menu_window_hook", {entry_a1, ctx->u32(reg::v0)}));
    if (pc_menu_effect) pc_menu_effect(rdram, ctx, entry_a1);
}

}  // namespace qv::test

// The link-time wraps (mangled names of qv::pc_menu_title_hook, qv::trace_guest_window,
// qv::frontend_window_hook and qv::pc_menu_window_hook).
extern "C" {
void __real__ZN2qv18pc_menu_title_hookEPh(uint8_t*);
void __real__ZN2qv18trace_guest_windowEPKhPK15GuestCpuContextb(const uint8_t*, const GuestCpuContext*, bool);
void __real__ZN2qv20frontend_window_hookEPhP15GuestCpuContextj(uint8_t*, GuestCpuContext*, uint32_t);
void __real__ZN2qv19pc_menu_window_hookEPhP15GuestCpuContextj(uint8_t*, GuestCpuContext*, uint32_t);

void __wrap__ZN2qv18pc_menu_title_hookEPh(uint8_t* rdram) {
    if (qv::test::installed_window_hooks == nullptr) return __real__ZN2qv18pc_menu_title_hookEPh(rdram);
    qv::test::installed_window_hooks->pc_menu_title_hook();
}
void __wrap__ZN2qv18trace_guest_windowEPKhPK15GuestCpuContextb(const uint8_t* rdram, const GuestCpuContext* ctx,
                                                               bool draw) {
    if (qv::test::installed_window_hooks == nullptr)
        return __real__ZN2qv18trace_guest_windowEPKhPK15GuestCpuContextb(rdram, ctx, draw);
    qv::test::installed_window_hooks->trace_guest_window(ctx, draw);
}
void __wrap__ZN2qv20frontend_window_hookEPhP15GuestCpuContextj(uint8_t* rdram, GuestCpuContext* ctx,
                                                               uint32_t entry_a1) {
    if (qv::test::installed_window_hooks == nullptr)
        return __real__ZN2qv20frontend_window_hookEPhP15GuestCpuContextj(rdram, ctx, entry_a1);
    qv::test::installed_window_hooks->frontend_window_hook(rdram, ctx, entry_a1);
}
void __wrap__ZN2qv19pc_menu_window_hookEPhP15GuestCpuContextj(uint8_t* rdram, GuestCpuContext* ctx,
                                                              uint32_t entry_a1) {
    if (qv::test::installed_window_hooks == nullptr)
        return __real__ZN2qv19pc_menu_window_hookEPhP15GuestCpuContextj(rdram, ctx, entry_a1);
    qv::test::installed_window_hooks->pc_menu_window_hook(rdram, ctx, entry_a1);
}
}
