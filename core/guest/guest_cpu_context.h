// The register file of one host thread that runs guest code, and the
// signature shared by every translated function, bridge and stub.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// General register numbers by their MIPS names.
namespace qv::reg {
inline constexpr int zero = 0, at = 1, v0 = 2, v1 = 3;
inline constexpr int a0 = 4, a1 = 5, a2 = 6, a3 = 7;
inline constexpr int t0 = 8, t1 = 9, t2 = 10, t3 = 11, t4 = 12, t5 = 13, t6 = 14, t7 = 15;
inline constexpr int s0 = 16, s1 = 17, s2 = 18, s3 = 19, s4 = 20, s5 = 21, s6 = 22, s7 = 23;
inline constexpr int t8 = 24, t9 = 25, k0 = 26, k1 = 27, gp = 28, sp = 29, fp = 30, s8 = 30, ra = 31;
}  // namespace qv::reg

// Floating-point register numbers (f0 .. f31).
namespace qv::freg {
inline constexpr int f0 = 0, f2 = 2, f4 = 4, f6 = 6, f8 = 8, f10 = 10, f12 = 12, f14 = 14;
inline constexpr int f16 = 16, f18 = 18, f20 = 20, f22 = 22, f24 = 24, f26 = 26, f28 = 28, f30 = 30;
}  // namespace qv::freg

struct GuestCpuContext {
    uint64_t gpr[32];        // 32-bit values kept sign-extended
    uint64_t fpr[32];        // a single in the low half of its slot, a double in the whole slot
    uint64_t reserved[2];    // always zero
    uint32_t* odd_fpr_base;  // high half of fpr[0]: odd single n is odd_fpr_base[(n - 1) * 2]
    uint32_t status;         // CP0 Status

    static constexpr uint32_t kInitialStatus = 0x2000FF01;

    // A zeroed context with the odd-register pointer set and the thread-start status.
    static GuestCpuContext fresh(uint32_t stack_pointer) {
        GuestCpuContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        ctx.odd_fpr_base = reinterpret_cast<uint32_t*>(&ctx.fpr[0]) + 1;
        ctx.status = kInitialStatus;
        ctx.set_u32(qv::reg::sp, stack_pointer);
        return ctx;
    }

    // General registers as 32-bit values (writes sign-extend, as the guest's 32-bit ops do).
    uint32_t u32(int r) const { return static_cast<uint32_t>(gpr[r]); }
    int32_t s32(int r) const { return static_cast<int32_t>(gpr[r]); }
    void set_u32(int r, uint32_t value) {
        if (r != 0) gpr[r] = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
    }
    void set_s32(int r, int32_t value) { set_u32(r, static_cast<uint32_t>(value)); }

    // A 64-bit value in a register pair: high word in the even register, low word in the odd one.
    uint64_t pair_u64(int even) const { return (static_cast<uint64_t>(u32(even)) << 32) | u32(even + 1); }
    void set_pair_u64(int even, uint64_t value) {
        set_u32(even, static_cast<uint32_t>(value >> 32));
        set_u32(even + 1, static_cast<uint32_t>(value));
    }

    // Single-precision registers, odd ones in the high half of the slot below.
    // These read the slots directly (the same storage odd_fpr_base names), so
    // a copy of a context, whose odd_fpr_base still points at the original,
    // reads its own registers.
    uint32_t f32_bits(int n) const {
        if (n & 1) return static_cast<uint32_t>(fpr[n - 1] >> 32);
        return static_cast<uint32_t>(fpr[n]);
    }
    void set_f32_bits(int n, uint32_t bits) {
        if (n & 1) {
            fpr[n - 1] = (fpr[n - 1] & 0x00000000FFFFFFFFull) | (static_cast<uint64_t>(bits) << 32);
        } else {
            fpr[n] = (fpr[n] & 0xFFFFFFFF00000000ull) | bits;
        }
    }
    float f32(int n) const {
        uint32_t bits = f32_bits(n);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void set_f32(int n, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        set_f32_bits(n, bits);
    }

    // Double-precision registers occupy a whole (even) slot.
    double f64(int n) const {
        double value;
        std::memcpy(&value, &fpr[n], sizeof value);
        return value;
    }
    void set_f64(int n, double value) { std::memcpy(&fpr[n], &value, sizeof value); }
};

static_assert(sizeof(void*) == 8, "the register file is laid out for 64-bit hosts");
static_assert(sizeof(GuestCpuContext) == 544);
static_assert(offsetof(GuestCpuContext, gpr) == 0);
static_assert(offsetof(GuestCpuContext, fpr) == 256);
static_assert(offsetof(GuestCpuContext, reserved) == 512);
static_assert(offsetof(GuestCpuContext, odd_fpr_base) == 528);
static_assert(offsetof(GuestCpuContext, status) == 536);

using GuestFunction = void(uint8_t* rdram, GuestCpuContext* ctx);
