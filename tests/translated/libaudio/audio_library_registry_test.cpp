#include <gtest/gtest.h>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

TEST(AudioLibraryRegistryTest, RoutinesAreBuiltAtTheirAddresses) {
    struct Entry {
        const char* name;
        uint32_t address;
    };
    const Entry in_lookup[] = {
        {"alHeapInit", 0x802D8320},
        {"alHeapDBAlloc", 0x802D6B10},
        {"alUnlink", 0x802D6EB0},
        {"alLink", 0x802D6EE0},
        {"alEvtqNew", 0x802D6E3C},
        {"alEvtqNextEvent", 0x802D6DB0},
        {"alEvtqFlush", 0x802D6C1C},
        {"alEvtqFlushType", 0x802D6B70},
        {"alCopy", 0x802DDDE0},
        {"alFilterNew", 0x802E45C0},
        {"__allocParam", 0x802D9D30},
        {"__freeParam", 0x802D9D18},
        {"_freePVoice", 0x802D9C80},
        {"alBnkfNew", 0x802D8464},
        {"_bnkfPatchInst", 0x802D8370},
        {"alSeqFileNew", 0x802D8568},
        {"alCSeqNew", 0x802D7C4C},
        {"alCSeqNextEvent", 0x802D7954},
        {"__alCSeqNextDelta", 0x802D803C},
        {"alCSeqGetLoc", 0x802D76F0},
        {"alCSeqSetLoc", 0x802D7790},
        {"alCSeqNewMarker", 0x802D7D60},
        {"alCSeqGetTicks", 0x802D7ECC},
        {"alCSeqSecToTicks", 0x802D7ED4},
        {"alCSeqTicksToSec", 0x802D7FD0},
        {"__getTrackByte", 0x802D7830},
        {"__readVarLen", 0x802D78F4},
        {"alSeqNew", 0x802E44D8},
        {"alSeqNextEvent", 0x802E4024},
        {"__alSeqNextDelta", 0x802E4400},
        {"alSeqGetLoc", 0x802E3F90},
        {"alSeqSetLoc", 0x802E3FAC},
        {"alSeqNewMarker", 0x802E41A8},
        {"alSeqSecToTicks", 0x802E42C8},
        {"alSeqTicksToSec", 0x802E43AC},
        {"readVarLen", 0x802E3FD8},
        {"func_802E4458", 0x802E4458},
        {"func_802E44A8", 0x802E44A8},
    };
    for (const Entry& e : in_lookup) {
        SCOPED_TRACE(e.name);
        const GuestRegistryEntry* entry = find_guest_entry(e.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->built);
        EXPECT_TRUE(entry->in_lookup);
        EXPECT_EQ(entry->address, e.address);
        EXPECT_EQ(lookup_guest_function(e.address), entry->real);
    }
}

}  // namespace
}  // namespace qv
