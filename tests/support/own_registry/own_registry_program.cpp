// A program with a guest-function registry of its own, generated from this
// file alone as the game's is from its sources (tests/CMakeLists.txt): one
// function with a body, which calls a second one that is only referenced, and
// a library-named callee that is only declared. The game's registry has every
// function built, so the registry test starts this program to reach the
// generated "not_built" bodies.
//
//   own_registry_program entries          each entry: name, address, built or not, in the lookup or not
//   own_registry_program call <name>      calls the function by name (its slot)
//   own_registry_program lookup <address> calls what the lookup gives for the address
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/guest/guest_registry.h"
#include "generated/guest_functions.h"

QV_GUEST_DECLARE(0x80400040, osOwnRegistryMissing);

QV_GUEST_FUNCTION(0x80400000, func_80400000) { func_80400020(rdram, ctx); }

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "entries" && argc == 2) {
        for (const qv::GuestRegistryEntry& entry : qv::guest_registry()) {
            std::printf("%s 0x%08X %s %s\n", entry.name, entry.address, entry.built ? "built" : "not-built",
                        entry.in_lookup ? "lookup" : "direct");
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s entries | call <name> | lookup <address>\n", argv[0]);
        return 64;
    }
    uint8_t rdram[16] = {};
    GuestCpuContext ctx{};
    if (mode == "call") {
        const qv::GuestRegistryEntry* entry = qv::find_guest_entry(argv[2]);
        if (entry == nullptr) {
            std::fprintf(stderr, "no guest function named %s\n", argv[2]);
            return 64;
        }
        entry->slot->load()(rdram, &ctx);
    } else if (mode == "lookup") {
        qv::lookup_guest_function(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)))(rdram, &ctx);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 64;
    }
    std::printf("returned\n");
    return 0;
}
