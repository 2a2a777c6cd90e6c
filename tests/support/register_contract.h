// Register contracts of hand-written guest routines: which registers a
// routine changes, exactly.
//
// A contract row names the routine as the registry knows it, its guest
// address, the registers it changes and how to arrange its arguments. The
// check fills every general and floating register with a canary of its own,
// points sp at a real stack, lets the row arrange its arguments and guest
// data over that, runs the routine through the guest-address lookup (or by
// name for a routine only direct calls reach) and then requires the changed
// set to equal the declared one: every declared register differs from what
// it held before the call and no other register does. Floating registers of
// helpers the routine calls, which those helpers do not keep, may be named as
// `clobbered`: they may differ or not.
//
// Each issue that builds such routines keeps a table of rows, one per routine,
// and runs it with keeps_register_contract.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/guest/guest_cpu_context.h"
#include "core/guest/guest_registers.h"

namespace qv::test {

struct RegisterContract {
    const char* routine;
    uint32_t address;  // 0 for a routine only direct calls reach
    RegisterSet changes;
    // Sets the arguments and guest data the routine needs, over the canaries.
    std::function<void(uint8_t* rdram, GuestCpuContext* ctx)> arrange;
    RegisterSet clobbered = {};
    // Callees faked for the run with bodies that change nothing.
    std::vector<const char*> quiet_callees = {};
};

// The canary of general register n, and of floating register n (a NaN).
uint64_t register_canary(int n);
uint32_t float_register_canary(int n);

// Fills every register with its canary and sp with the stack top.
void fill_canaries(GuestCpuContext* ctx, uint32_t stack_top);

// Runs the row's routine on the context and checks its changed set.
::testing::AssertionResult keeps_register_contract(uint8_t* rdram, GuestCpuContext* ctx,
                                                   const RegisterContract& contract, uint32_t stack_top);

// "t0 t1 f2": the registers of a set by name.
std::string register_names(RegisterSet set);

// Test names for parameterised tables: the routine's name.
std::ostream& operator<<(std::ostream& out, const RegisterContract& contract);
std::string contract_name(const ::testing::TestParamInfo<RegisterContract>& info);

}  // namespace qv::test
