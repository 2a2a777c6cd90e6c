#include "tests/support/register_contract.h"

#include <memory>

#include "core/guest/guest_registry.h"

namespace qv::test {
namespace {

constexpr const char* kGprNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                       "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                       "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

RegisterSet without(RegisterSet set, RegisterSet removed) {
    RegisterSet result;
    for (int n = 0; n < 32; ++n) {
        if (set.has_gpr(n) && !removed.has_gpr(n)) result = result | RegisterSet::gprs({n});
        if (set.has_fpr(n) && !removed.has_fpr(n)) result = result | RegisterSet::fprs({n});
    }
    return result;
}

}  // namespace

uint64_t register_canary(int n) {
    const int32_t value = static_cast<int32_t>(0xC0DE0000u | static_cast<uint32_t>(n) << 8 | static_cast<uint32_t>(n));
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

uint32_t float_register_canary(int n) { return 0x7FC0DE00u | static_cast<uint32_t>(n); }

void fill_canaries(GuestCpuContext* ctx, uint32_t stack_top) {
    for (int n = 1; n < 32; ++n) {
        ctx->gpr[n] = register_canary(n);
        ctx->set_f32_bits(n, float_register_canary(n));
    }
    ctx->set_f32_bits(0, float_register_canary(0));
    ctx->set_u32(reg::sp, stack_top);
}

std::string register_names(RegisterSet set) {
    std::string names;
    auto add = [&](const char* prefix, const std::string& name) {
        if (!names.empty()) names += ' ';
        names.append(prefix).append(name);
    };
    for (int n = 0; n < 32; ++n) {
        if (set.has_gpr(n)) add("", kGprNames[n]);
    }
    for (int n = 0; n < 32; ++n) {
        if (set.has_fpr(n)) add("f", std::to_string(n));
    }
    return names.empty() ? "(none)" : names;
}

::testing::AssertionResult keeps_register_contract(uint8_t* rdram, GuestCpuContext* ctx,
                                                   const RegisterContract& contract, uint32_t stack_top) {
    const GuestRegistryEntry* entry = find_guest_entry(contract.routine);
    if (entry == nullptr || !entry->built) {
        return ::testing::AssertionFailure() << contract.routine << " is not built";
    }
    if (entry->address != contract.address || entry->in_lookup != (contract.address != 0)) {
        return ::testing::AssertionFailure() << contract.routine << " stands at 0x" << std::hex << entry->address
                                             << (entry->in_lookup ? " in the lookup" : " outside the lookup");
    }
    std::vector<std::unique_ptr<GuestFake>> fakes;
    for (const char* callee : contract.quiet_callees) {
        fakes.push_back(std::make_unique<GuestFake>(callee, [](uint8_t*, GuestCpuContext*) {}));
    }

    fill_canaries(ctx, stack_top);
    if (contract.arrange) contract.arrange(rdram, ctx);
    const GuestCpuContext before = *ctx;
    GuestFunction* routine = contract.address != 0 ? lookup_guest_function(contract.address) : entry->real;
    routine(rdram, ctx);
    const RegisterSet changed = changed_registers(before, *ctx);

    const RegisterSet missing = without(contract.changes, changed);
    const RegisterSet extra = without(without(changed, contract.changes), contract.clobbered);
    if (missing.empty() && extra.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << contract.routine;
    if (!missing.empty()) failure << "\n  declared but kept: " << register_names(missing);
    if (!extra.empty()) failure << "\n  changed but not declared: " << register_names(extra);
    return failure;
}

std::ostream& operator<<(std::ostream& out, const RegisterContract& contract) { return out << contract.routine; }

std::string contract_name(const ::testing::TestParamInfo<RegisterContract>& info) { return info.param.routine; }

}  // namespace qv::test
