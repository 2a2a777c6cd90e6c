// Register sets for routines with conventions of their own: a routine names
// the registers it changes, and everything else comes back as it was.
#pragma once

#include <cstdint>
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
//
// Inline, and keeping only the registers it restores, so that a routine's
// constant set folds into the few copies of the registers it keeps. A single n
// is the low (n even) or high (n odd) half of slot n & ~1: a named single keeps
// the routine's value while its partner comes back. The odd slots hold no
// single and stay as the routine left them.
class KeepRegisters {
public:
    KeepRegisters(GuestCpuContext* ctx, RegisterSet changed)
        : ctx_(ctx), gpr_results_(changed.gpr_mask()), fpr_results_(changed.fpr_mask()), status_(ctx->status) {
#pragma GCC unroll 32
        for (int n = 0; n < 32; ++n) {
            if (!is_result(gpr_results_, n)) gpr_[n] = ctx->gpr[n];
        }
#pragma GCC unroll 16
        for (int n = 0; n < 32; n += 2) {
            if (!is_result(fpr_results_, n) || !is_result(fpr_results_, n + 1)) fpr_[n / 2] = ctx->fpr[n];
        }
    }
    ~KeepRegisters() {
#pragma GCC unroll 32
        for (int n = 0; n < 32; ++n) {
            if (!is_result(gpr_results_, n)) ctx_->gpr[n] = gpr_[n];
        }
#pragma GCC unroll 16
        for (int n = 0; n < 32; n += 2) {
            constexpr uint64_t kLow = 0x00000000FFFFFFFFull;
            const bool low = is_result(fpr_results_, n), high = is_result(fpr_results_, n + 1);
            if (!low && !high) {
                ctx_->fpr[n] = fpr_[n / 2];
            } else if (!low) {
                ctx_->fpr[n] = (ctx_->fpr[n] & ~kLow) | (fpr_[n / 2] & kLow);
            } else if (!high) {
                ctx_->fpr[n] = (ctx_->fpr[n] & kLow) | (fpr_[n / 2] & ~kLow);
            }
        }
        ctx_->status = status_;
    }
    KeepRegisters(const KeepRegisters&) = delete;
    KeepRegisters& operator=(const KeepRegisters&) = delete;

private:
    static constexpr bool is_result(uint32_t mask, int n) { return (mask >> n) & 1u; }

    GuestCpuContext* ctx_;
    uint32_t gpr_results_;
    uint32_t fpr_results_;
    uint32_t status_;
    // Zeroed so that no entry is ever read unset; the stores of the entries a
    // constant set never restores are dropped by the compiler.
    uint64_t gpr_[32] = {};
    uint64_t fpr_[16] = {};  // the even slots
};

}  // namespace qv
