// Calling guest functions in the standard guest convention.
//
// Integer and pointer arguments fill a0..a3, then the 32-bit argument slots of
// the caller's stack from sp + 16. Leading float arguments go to f12 and f14
// until the first integer argument; after one, floats travel as raw bits in
// the next integer slot. 64-bit integers and doubles take an aligned slot
// pair, high word first. Results: v0 (32-bit), v0:v1 (64-bit), f0 (float).
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "core/guest/guest_cpu_context.h"
#include "core/guest/guest_memory.h"
#include "core/guest/guest_registry.h"

namespace qv {

namespace detail {

struct GuestArgumentWriter {
    uint8_t* rdram;
    GuestCpuContext* ctx;
    uint32_t slot = 0;          // next 32-bit argument slot
    int float_registers = 0;    // f12, f14 used so far
    bool integer_seen = false;  // floats go to integer slots after the first integer

    void word(uint32_t value) {
        if (slot < 4) {
            ctx->set_u32(reg::a0 + static_cast<int>(slot), value);
        } else {
            write_u32(rdram, ctx->u32(reg::sp) + 4 * slot, value);
        }
        ++slot;
    }

    void dword(uint64_t value) {
        slot = (slot + 1) & ~1u;
        word(static_cast<uint32_t>(value >> 32));
        word(static_cast<uint32_t>(value));
    }

    template <class T>
    void add(T value) {
        if constexpr (std::is_same_v<T, float>) {
            if (!integer_seen && float_registers < 2) {
                ctx->set_f32(12 + 2 * float_registers++, value);
                ++slot;
            } else {
                word(std::bit_cast<uint32_t>(value));
            }
        } else if constexpr (std::is_same_v<T, double>) {
            if (!integer_seen && float_registers < 2) {
                slot = (slot + 1) & ~1u;
                ctx->set_f64(12 + 2 * float_registers++, value);
                slot += 2;
            } else {
                dword(std::bit_cast<uint64_t>(value));
            }
        } else if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
            integer_seen = true;
            dword(static_cast<uint64_t>(value));
        } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            integer_seen = true;
            word(static_cast<uint32_t>(value));
        } else {
            static_assert(sizeof(T) == 0, "guest arguments are integers, floats or doubles");
        }
    }
};

}  // namespace detail

// Places the arguments as the standard convention does.
template <class... Args>
void set_guest_args(uint8_t* rdram, GuestCpuContext* ctx, Args... args) {
    [[maybe_unused]] detail::GuestArgumentWriter writer{rdram, ctx};  // unused for a call without arguments
    (writer.add(args), ...);
}

// Calls a guest function by its host function: call_guest(rdram, ctx, func_80255AD0, a, b).
template <class... Args>
void call_guest(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* function, Args... args) {
    set_guest_args(rdram, ctx, args...);
    function(rdram, ctx);
}

// Calls the guest function at an address held in guest data or a register.
template <class... Args>
void call_guest_indirect(uint8_t* rdram, GuestCpuContext* ctx, uint32_t target, Args... args) {
    GuestFunction* function = lookup_guest_function(target);
    set_guest_args(rdram, ctx, args...);
    function(rdram, ctx);
}

// A guest argument of the standard convention, read by the callee: index 0..3
// from a0..a3, from 4 on the stack word at sp + 4 * index.
inline uint32_t guest_arg_u32(const uint8_t* rdram, const GuestCpuContext* ctx, uint32_t index) {
    if (index < 4) return ctx->u32(reg::a0 + static_cast<int>(index));
    return read_u32(rdram, ctx->u32(reg::sp) + 4 * index);
}

inline uint32_t result_u32(const GuestCpuContext* ctx) { return ctx->u32(reg::v0); }
inline int32_t result_s32(const GuestCpuContext* ctx) { return ctx->s32(reg::v0); }
inline uint64_t result_u64(const GuestCpuContext* ctx) { return ctx->pair_u64(reg::v0); }
inline float result_f32(const GuestCpuContext* ctx) { return ctx->f32(0); }
inline double result_f64(const GuestCpuContext* ctx) { return ctx->f64(0); }

inline void return_u32(GuestCpuContext* ctx, uint32_t value) { ctx->set_u32(reg::v0, value); }
inline void return_s32(GuestCpuContext* ctx, int32_t value) { ctx->set_s32(reg::v0, value); }
inline void return_u64(GuestCpuContext* ctx, uint64_t value) { ctx->set_pair_u64(reg::v0, value); }
inline void return_f32(GuestCpuContext* ctx, float value) { ctx->set_f32(0, value); }
inline void return_f64(GuestCpuContext* ctx, double value) { ctx->set_f64(0, value); }

}  // namespace qv
