// The guest-function registry.
//
// Every translated function, bridge and stub is declared once, next to its body:
//
//   QV_GUEST_FUNCTION(0x80244930, func_80244930) { ... }        // in the lookup
//   QV_GUEST_DIRECT_FUNCTION(0x00000000, isin12) { ... }       // reached by direct calls only
//   QV_GUEST_ALIAS(0x802D4EA0, guest_empty_function);          // one more lookup address for a body
//   QV_GUEST_DECLARE(0x802D9FF0, alSynNew);                     // a library-named callee not written yet
//
// A build step reads these lines (and every func_XXXXXXXX named anywhere in the
// sources) and generates "guest_functions.h", which declares each guest function
// as an inline call through its slot, and the lookup. A referenced function that
// has no body yet gets one that ends the process with "not_built:<name>".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "core/guest/guest_cpu_context.h"

#define QV_GUEST_FUNCTION(address, name) \
    void name##_body([[maybe_unused]] uint8_t* rdram, [[maybe_unused]] GuestCpuContext* ctx)
#define QV_GUEST_DIRECT_FUNCTION(address, name) QV_GUEST_FUNCTION(address, name)
#define QV_GUEST_ALIAS(address, name) static_assert(true)
#define QV_GUEST_DECLARE(address, name) static_assert(true)
// Whether a call of `name` by name runs its own body (false while a GuestFake stands in for it).
#define QV_RUNS_OWN_BODY(name) ::qv::runs_own_body(::qv::guest_slots::name, &name##_body)

namespace qv {

struct GuestRegistryEntry {
    const char* name;
    uint32_t address;                   // the function's own guest address
    bool built;                         // false: the generated "not_built" body
    bool in_lookup;                     // reached through qv::lookup_guest_function
    std::atomic<GuestFunction*>* slot;  // what a call by name runs
    GuestFunction* real;                // the body
    GuestFunction* fake_trampoline;     // runs the fake installed for this entry
};

// Every guest function the program knows, built or referenced, in name order.
std::span<const GuestRegistryEntry> guest_registry();

const GuestRegistryEntry* find_guest_entry(std::string_view name);

// The function that stands at a guest function's entry address; any other
// address ends the process with the fatal event "unresolved_indirect".
GuestFunction* lookup_guest_function(uint32_t address);

// Whether the address is a key of the lookup (no fatal event).
bool is_guest_function_address(uint32_t address);

// Whether the slot still holds the body (see QV_RUNS_OWN_BODY). A routine that
// calls a chain of helpers may, when every one of them runs its own body, make
// their reads and writes of guest memory itself, in their order, without the
// register traffic between them; with a fake in place it calls them.
inline bool runs_own_body(const std::atomic<GuestFunction*>& slot, GuestFunction* body) {
    return slot.load(std::memory_order_relaxed) == body;
}

// Replaces a guest function for the lifetime of the object, for calls by
// name and through the lookup alike. Several fakes of one function may live
// at once: the newest one still alive runs, and once none is left the
// function itself does again, whatever order the fakes end in.
class GuestFake {
public:
    using Body = std::function<void(uint8_t* rdram, GuestCpuContext* ctx)>;

    GuestFake(std::string_view name, Body body);
    ~GuestFake();
    GuestFake(const GuestFake&) = delete;
    GuestFake& operator=(const GuestFake&) = delete;

    // Runs the function's real body (for fakes that record and pass through).
    void call_real(uint8_t* rdram, GuestCpuContext* ctx) const;

private:
    const GuestRegistryEntry* entry_;
};

namespace detail {
void call_guest_fake(size_t index, uint8_t* rdram, GuestCpuContext* ctx);
}

}  // namespace qv
