#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/run_program.h"

namespace qv {
namespace {

class GuestRegistryTest : public test::GuestTest {};

TEST_F(GuestRegistryTest, LookupFindsEntriesAndAliases) {
    EXPECT_EQ(lookup_guest_function(0x8029A7E4), guest_slots::func_8029A7E4.load());
    EXPECT_EQ(lookup_guest_function(0x802DA400), guest_slots::__d_to_ll.load());

    const uint32_t empty_addresses[] = {0x801EE390, 0x802D4EA0, 0x802D6710, 0x802D6740, 0x802D7660, 0x802D794C,
                                        0x802D8360, 0x802D8368, 0x802D845C, 0x802D8654, 0x802D9054, 0x802D9C20,
                                        0x802D9D60, 0x802DA610, 0x802DAE1C, 0x802DB730, 0x802DC330, 0x802DC350,
                                        0x802DDFF8, 0x802DEE84, 0x802E1944, 0x802E3FD0};
    for (uint32_t address : empty_addresses) {
        EXPECT_EQ(lookup_guest_function(address), &guest_empty_function_body) << std::hex << address;
    }
    EXPECT_FALSE(is_guest_function_address(0x802447C4));
}

TEST_F(GuestRegistryTest, EveryEntryIsUniqueAndNamed) {
    std::set<std::string> names;
    for (const GuestRegistryEntry& entry : guest_registry()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_NE(entry.slot, nullptr);
        if (entry.in_lookup) {
            EXPECT_TRUE(is_guest_function_address(entry.address)) << entry.name;
        }
    }
    const GuestRegistryEntry* boot = find_guest_entry("func_802447C0");
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->address, 0x802447C0u);
}

TEST_F(GuestRegistryTest, AFakeReplacesCallsByNameAndThroughTheLookupThenGoesAway) {
    std::vector<std::string> calls;
    {
        GuestFake fake_print("func_8029A7E4", [&](uint8_t*, GuestCpuContext* c) {
            calls.push_back("print " + std::to_string(c->u32(reg::a0)));
        });
        {
            GuestFake fake_empty("guest_empty_function", [&](uint8_t*, GuestCpuContext*) { calls.push_back("empty"); });
            ctx()->set_u32(reg::a0, 7);
            func_8029A7E4(rdram(), ctx());
            lookup_guest_function(0x802D4EA0)(rdram(), ctx());
        }
        EXPECT_TRUE(QV_RUNS_OWN_BODY(guest_empty_function));  // the real one again: records nothing
        guest_empty_function(rdram(), ctx());
        EXPECT_FALSE(QV_RUNS_OWN_BODY(func_8029A7E4));
        call_guest(rdram(), ctx(), func_8029A7E4, 9u);
    }
    EXPECT_TRUE(QV_RUNS_OWN_BODY(func_8029A7E4));
    EXPECT_EQ(calls, (std::vector<std::string>{"print 7", "empty", "print 9"}));
    EXPECT_EQ(lookup_guest_function(0x8029A7E4), &func_8029A7E4_body);
    EXPECT_THROW(GuestFake("no_such_function", [](uint8_t*, GuestCpuContext*) {}), std::invalid_argument);
}

// Two fakes of one function, ended in either order: the newer one alive runs,
// and once both have ended the function's own body is back, never a fake
// that has ended (a fixture's members often end in another order than they
// put their fakes in).
TEST_F(GuestRegistryTest, FakesOfOneFunctionMayEndInAnyOrder) {
    for (const bool older_ends_first : {true, false}) {
        SCOPED_TRACE(older_ends_first);
        std::vector<std::string> calls;
        auto older =
            std::make_unique<GuestFake>("func_8029A7E4", [&](uint8_t*, GuestCpuContext*) { calls.push_back("older"); });
        auto newer =
            std::make_unique<GuestFake>("func_8029A7E4", [&](uint8_t*, GuestCpuContext*) { calls.push_back("newer"); });
        call_guest(rdram(), ctx(), func_8029A7E4, 0u);
        (older_ends_first ? older : newer).reset();
        lookup_guest_function(0x8029A7E4)(rdram(), ctx());
        (older_ends_first ? newer : older).reset();
        EXPECT_EQ(calls, (std::vector<std::string>{"newer", older_ends_first ? "newer" : "older"}));
        EXPECT_TRUE(QV_RUNS_OWN_BODY(func_8029A7E4));
        EXPECT_EQ(lookup_guest_function(0x8029A7E4), &func_8029A7E4_body);
    }
}

using GuestRegistryDeathTest = GuestRegistryTest;

TEST_F(GuestRegistryDeathTest, UnknownAddressesAreUnresolvedIndirect) {
    for (uint32_t address : {0x802447C4u, 0x801E6FFCu, 0x802E5364u, 0u}) {
        SCOPED_TRACE(address);
        EXPECT_EXIT(lookup_guest_function(address), testing::ExitedWithCode(71),
                    test::fatal_line("unresolved_indirect", address));
    }
}

// Every function of the game's registry is built, so a registry of the test's
// own (tests/support/own_registry/own_registry_program.cpp, generated as the
// game's is) holds the functions that are not: one only called by name from
// a built body and one declared by a library name. Each one, called by name
// or through the lookup, ends the process with "not_built:<name>" at its own
// address; so does the built function that calls the first one.
TEST(GuestRegistryNotBuiltTest, AReferencedFunctionWithoutABodyEndsTheProcessNamingItself) {
    const test::ProgramResult entries = test::run_program(test::own_registry_program_path(), {"entries"});
    EXPECT_EQ(entries.exit_code, 0) << entries.err;
    EXPECT_EQ(entries.out,
              "func_80400000 0x80400000 built lookup\n"
              "func_80400020 0x80400020 not-built lookup\n"
              "osOwnRegistryMissing 0x80400040 not-built lookup\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* symbol;
        unsigned address;
    };
    const Case cases[] = {
        {{"call", "func_80400020"}, "not_built:func_80400020", 0x80400020},
        {{"lookup", "0x80400020"}, "not_built:func_80400020", 0x80400020},
        {{"call", "osOwnRegistryMissing"}, "not_built:osOwnRegistryMissing", 0x80400040},
        {{"lookup", "0x80400040"}, "not_built:osOwnRegistryMissing", 0x80400040},
        {{"call", "func_80400000"}, "not_built:func_80400020", 0x80400020},
        {{"lookup", "0x80400000"}, "not_built:func_80400020", 0x80400020},
        {{"lookup", "0x80400004"}, "unresolved_indirect", 0x80400004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const test::ProgramResult result = test::run_program(test::own_registry_program_path(), c.arguments);
        EXPECT_EQ(result.exit_code, 71);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, testing::MatchesRegex(test::fatal_line(c.symbol, c.address))) << result.err;
    }
}

}  // namespace
}  // namespace qv
