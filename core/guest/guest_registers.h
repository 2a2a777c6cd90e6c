// Register sets for routines with conventions of their own: a routine names
// the registers it changes, and everything else comes back as it was.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/guest/guest_cpu_context.h"

namespace qv {

// A set of general registers (0..31) and single-precision FPU registers (0..31).
class RegisterSet {
public:
    constexpr RegisterSet() = default;
    static constexpr RegisterSet gprs(std::initializer_list<int> numbers) {
        RegisterSet set;
        for (int n : numbers) set.gpr_ |= 1u << n;
        return set;
    }
    static constexpr RegisterSet fprs(std::initializer_list<int> numbers) {
        RegisterSet set;
        for (int n : numbers) set.fpr_ |= 1u << n;
        return set;
    }
    // Single registers first..last inclusive (f4..f16 is fpr_range(4, 16)).
    static constexpr RegisterSet fpr_range(int first, int last) {
        RegisterSet set;
        for (int n = first; n <= last; ++n) set.fpr_ |= 1u << n;
        return set;
    }
    constexpr RegisterSet operator|(RegisterSet other) const {
        RegisterSet set;
        set.gpr_ = gpr_ | other.gpr_;
        set.fpr_ = fpr_ | other.fpr_;
        return set;
    }
    constexpr bool has_gpr(int n) const { return (gpr_ >> n) & 1u; }
    constexpr bool has_fpr(int n) const { return (fpr_ >> n) & 1u; }
    constexpr bool empty() const { return gpr_ == 0 && fpr_ == 0; }
    constexpr bool operator==(const RegisterSet&) const = default;
    constexpr uint32_t gpr_mask() const { return gpr_; }
    constexpr uint32_t fpr_mask() const { return fpr_; }

private:
    uint32_t gpr_ = 0;
    uint32_t fpr_ = 0;
};

// The registers whose values differ between two snapshots of a register file.
RegisterSet changed_registers(const GuestCpuContext& before, const GuestCpuContext& after);

// Restores, when it goes out of scope, every register outside `changed` to the
// value it had when the keeper was made.
class KeepRegisters {
public:
    KeepRegisters(GuestCpuContext* ctx, RegisterSet changed) : ctx_(ctx), saved_(*ctx), changed_(changed) {}
    // Inline so that a routine's constant set folds into a few copies.
    ~KeepRegisters() {
        const uint32_t gpr_results = changed_.gpr_mask();
        const uint32_t fpr_results = changed_.fpr_mask();
        uint64_t results[32] = {};
        uint32_t single_results[32] = {};
#pragma GCC unroll 32
        for (int n = 0; n < 32; ++n) {
            if ((gpr_results >> n) & 1u) results[n] = ctx_->gpr[n];
            if ((fpr_results >> n) & 1u) single_results[n] = ctx_->f32_bits(n);
        }
        std::memcpy(ctx_->gpr, saved_.gpr, sizeof ctx_->gpr);
        // Single n is the low (n even) or high (n odd) half of slot n & ~1;
        // the odd slots hold no single and stay as the routine left them.
#pragma GCC unroll 16
        for (int n = 0; n < 32; n += 2) ctx_->fpr[n] = saved_.fpr[n];
#pragma GCC unroll 32
        for (int n = 0; n < 32; ++n) {
            if ((gpr_results >> n) & 1u) ctx_->gpr[n] = results[n];
            if ((fpr_results >> n) & 1u) ctx_->set_f32_bits(n, single_results[n]);
        }
        ctx_->status = saved_.status;
    }
    KeepRegisters(const KeepRegisters&) = delete;
    KeepRegisters& operator=(const KeepRegisters&) = delete;

private:
    GuestCpuContext* ctx_;
    GuestCpuContext saved_;
    RegisterSet changed_;
};

}  // namespace qv
