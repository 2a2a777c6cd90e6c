#include <gtest/gtest.h>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

// The guest support routines stand built in the registry, at their guest
// addresses; the fixed-point sine family is reached by direct calls only.
TEST(SupportLibraryRegistryTest, RoutinesAreBuiltAtTheirAddresses) {
    struct Entry {
        const char* name;
        uint32_t address;
    };
    const Entry in_lookup[] = {
        {"sprintf", 0x802D6A60},
        {"proutSprintf", 0x802D6ACC},
        {"_Printf", 0x802DCBB0},
        {"func_802DD3DC", 0x802DD3DC},
        {"_Litob", 0x802E2EC0},
        {"_Ldtob", 0x802E31C0},
        {"_Ldunscale", 0x802E37C0},
        {"_Genld", 0x802E38A0},
        {"lldiv", 0x802E5260},
        {"ldiv", 0x802E5360},
        {"memcpy", 0x802DDD40},
        {"strlen", 0x802DDD6C},
        {"strchr", 0x802DDD94},
        {"__ull_rshift", 0x802D4B50},
        {"__ull_rem", 0x802D4B7C},
        {"__ll_rem", 0x802D4C20},
        {"__ull_div", 0x802D4BB8},
        {"__ll_lshift", 0x802D4BF4},
        {"__ll_div", 0x802D4C5C},
        {"__ll_mul", 0x802D4CB8},
        {"__ull_divremi", 0x802D4CE8},
        {"__ll_mod", 0x802D4D48},
        {"__ll_rshift", 0x802D4DE4},
        {"alCSPGetState", 0x802D4E10},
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
        {"osSpTaskYielded", 0x802DAC80},
        {"bcopy", 0x802E2340},
        {"_VirtualToPhysicalTask", 0x802DAD00},
        {"__osPiRawStartDma", 0x802DC490},
        {"osPiGetCmdQueue", 0x802E22F0},
        {"func_802E2900", 0x802E2900},
        {"func_802E2930", 0x802E2930},
        {"func_802E2988", 0x802E2988},
        {"func_802E2A48", 0x802E2A48},
        {"func_802E2B20", 0x802E2B20},
        {"func_802E2B6C", 0x802E2B6C},
        {"func_802E2B98", 0x802E2B98},
        {"sins", 0x802D9830},
        {"coss", 0x802D98A0},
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
    for (const char* name : {"isin12", "icos12", "fsin", "fcos"}) {
        SCOPED_TRACE(name);
        const GuestRegistryEntry* entry = find_guest_entry(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->built);
        EXPECT_FALSE(entry->in_lookup);
    }
}

}  // namespace
}  // namespace qv
