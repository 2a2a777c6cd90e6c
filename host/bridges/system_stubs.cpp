// System routines whose work the runtime does elsewhere: reaching one ends the
// process with a fatal event naming it.

#include "host/bridges/system_stubs.h"

#include "core/events/fatal_event.h"
#include "core/guest/guest_toolkit.h"

QV_GUEST_FUNCTION(0x802DFC00, __osAiDeviceBusy) { qv::fatal_event("__osAiDeviceBusy", 0x802DFC00); }
QV_GUEST_FUNCTION(0x802E5200, __osAtomicDec) { qv::fatal_event("__osAtomicDec", 0x802E5200); }
QV_GUEST_FUNCTION(0x802041D8, __osBlockSum) { qv::fatal_event("__osBlockSum", 0x802041D8); }
QV_GUEST_FUNCTION(0x80206130, __osCheckId) { qv::fatal_event("__osCheckId", 0x80206130); }
QV_GUEST_FUNCTION(0x80205D3C, __osCheckPackId) { qv::fatal_event("__osCheckPackId", 0x80205D3C); }
QV_GUEST_FUNCTION(0x802DC2C8, __osCleanupThread) { qv::fatal_event("__osCleanupThread", 0x802DC2C8); }
QV_GUEST_FUNCTION(0x80203BF8, __osClearPage) { qv::fatal_event("__osClearPage", 0x80203BF8); }
QV_GUEST_FUNCTION(0x802DB29C, __osContGetInitData) { qv::fatal_event("__osContGetInitData", 0x802DB29C); }
QV_GUEST_FUNCTION(0x802065C0, __osContRamRead) { qv::fatal_event("__osContRamRead", 0x802065C0); }
QV_GUEST_FUNCTION(0x80206970, __osContRamWrite) { qv::fatal_event("__osContRamWrite", 0x80206970); }
QV_GUEST_FUNCTION(0x802DC370, __osDequeueThread) { qv::fatal_event("__osDequeueThread", 0x802DC370); }
QV_GUEST_FUNCTION(0x802DC570, __osDevMgrMain) { qv::fatal_event("__osDevMgrMain", 0x802DC570); }
QV_GUEST_FUNCTION(0x802DC188, __osDispatchThread) { qv::fatal_event("__osDispatchThread", 0x802DC188); }
QV_GUEST_FUNCTION(0x80204ECC, __osEepStatus) { qv::fatal_event("__osEepStatus", 0x80204ECC); }
QV_GUEST_FUNCTION(0x802DC0A0, __osEnqueueAndYield) { qv::fatal_event("__osEnqueueAndYield", 0x802DC0A0); }
QV_GUEST_FUNCTION(0x802DC130, __osEnqueueThread) { qv::fatal_event("__osEnqueueThread", 0x802DC130); }
QV_GUEST_FUNCTION(0x802DBA70, __osExceptionHandler) { qv::fatal_event("__osExceptionHandler", 0x802DBA70); }
QV_GUEST_FUNCTION(0x802DBA60, __osExceptionPreamble) { qv::fatal_event("__osExceptionPreamble", 0x802DBA60); }
QV_GUEST_FUNCTION(0x802E51F0, __osGetCause) { qv::fatal_event("__osGetCause", 0x802E51F0); }
QV_GUEST_FUNCTION(0x80205ED4, __osGetId) { qv::fatal_event("__osGetId", 0x80205ED4); }
QV_GUEST_FUNCTION(0x802DB9A0, __osGetSR) { qv::fatal_event("__osGetSR", 0x802DB9A0); }
QV_GUEST_FUNCTION(0x802058BC, __osIdCheckSum) { qv::fatal_event("__osIdCheckSum", 0x802058BC); }
QV_GUEST_FUNCTION(0x802DC968, __osInsertTimer) { qv::fatal_event("__osInsertTimer", 0x802DC968); }
QV_GUEST_FUNCTION(0x802052E0, __osPackEepReadData) { qv::fatal_event("__osPackEepReadData", 0x802052E0); }
QV_GUEST_FUNCTION(0x80204DC0, __osPackEepWriteData) { qv::fatal_event("__osPackEepWriteData", 0x80204DC0); }
QV_GUEST_FUNCTION(0x80206804, __osPackRamReadData) { qv::fatal_event("__osPackRamReadData", 0x80206804); }
QV_GUEST_FUNCTION(0x80206BA0, __osPackRamWriteData) { qv::fatal_event("__osPackRamWriteData", 0x80206BA0); }
QV_GUEST_FUNCTION(0x802DB63C, __osPackReadData) { qv::fatal_event("__osPackReadData", 0x802DB63C); }
QV_GUEST_FUNCTION(0x802DB36C, __osPackRequestData) { qv::fatal_event("__osPackRequestData", 0x802DB36C); }
QV_GUEST_FUNCTION(0x80203994, __osPfsDeclearPage) { qv::fatal_event("__osPfsDeclearPage", 0x80203994); }
QV_GUEST_FUNCTION(0x80206FBC, __osPfsGetInitData) { qv::fatal_event("__osPfsGetInitData", 0x80206FBC); }
QV_GUEST_FUNCTION(0x80204710, __osPfsGetNextPage) { qv::fatal_event("__osPfsGetNextPage", 0x80204710); }
QV_GUEST_FUNCTION(0x80203404, __osPfsGetStatus) { qv::fatal_event("__osPfsGetStatus", 0x80203404); }
QV_GUEST_FUNCTION(0x8020622C, __osPfsRWInode) { qv::fatal_event("__osPfsRWInode", 0x8020622C); }
QV_GUEST_FUNCTION(0x80203FA0, __osPfsReleasePages) { qv::fatal_event("__osPfsReleasePages", 0x80203FA0); }
QV_GUEST_FUNCTION(0x80206EC0, __osPfsRequestData) { qv::fatal_event("__osPfsRequestData", 0x80206EC0); }
QV_GUEST_FUNCTION(0x8020654C, __osPfsSelectBank) { qv::fatal_event("__osPfsSelectBank", 0x8020654C); }
QV_GUEST_FUNCTION(0x802DC3B0, __osPiCreateAccessQueue) { qv::fatal_event("__osPiCreateAccessQueue", 0x802DC3B0); }
QV_GUEST_FUNCTION(0x802DC400, __osPiGetAccess) { qv::fatal_event("__osPiGetAccess", 0x802DC400); }
QV_GUEST_FUNCTION(0x802DC444, __osPiRelAccess) { qv::fatal_event("__osPiRelAccess", 0x802DC444); }
QV_GUEST_FUNCTION(0x802DC178, __osPopThread) { qv::fatal_event("__osPopThread", 0x802DC178); }
QV_GUEST_FUNCTION(0x802DCAF0, __osProbeTLB) { qv::fatal_event("__osProbeTLB", 0x802DCAF0); }
QV_GUEST_FUNCTION(0x80205924, __osRepairPackId) { qv::fatal_event("__osRepairPackId", 0x80205924); }
QV_GUEST_FUNCTION(0x802E2EB0, __osSetCompare) { qv::fatal_event("__osSetCompare", 0x802E2EB0); }
QV_GUEST_FUNCTION(0x802DB990, __osSetSR) { qv::fatal_event("__osSetSR", 0x802DB990); }
QV_GUEST_FUNCTION(0x802DC8F4, __osSetTimerIntr) { qv::fatal_event("__osSetTimerIntr", 0x802DC8F4); }
QV_GUEST_FUNCTION(0x802E2810, __osSiCreateAccessQueue) { qv::fatal_event("__osSiCreateAccessQueue", 0x802E2810); }
QV_GUEST_FUNCTION(0x802E28D0, __osSiDeviceBusy) { qv::fatal_event("__osSiDeviceBusy", 0x802E28D0); }
QV_GUEST_FUNCTION(0x802E2860, __osSiGetAccess) { qv::fatal_event("__osSiGetAccess", 0x802E2860); }
QV_GUEST_FUNCTION(0x802DB9C0, __osSiRawReadIo) { qv::fatal_event("__osSiRawReadIo", 0x802DB9C0); }
QV_GUEST_FUNCTION(0x802E2760, __osSiRawStartDma) { qv::fatal_event("__osSiRawStartDma", 0x802E2760); }
QV_GUEST_FUNCTION(0x802DBA10, __osSiRawWriteIo) { qv::fatal_event("__osSiRawWriteIo", 0x802DBA10); }
QV_GUEST_FUNCTION(0x802E28A4, __osSiRelAccess) { qv::fatal_event("__osSiRelAccess", 0x802E28A4); }
QV_GUEST_FUNCTION(0x802E2730, __osSpDeviceBusy) { qv::fatal_event("__osSpDeviceBusy", 0x802E2730); }
QV_GUEST_FUNCTION(0x802E26A0, __osSpRawStartDma) { qv::fatal_event("__osSpRawStartDma", 0x802E26A0); }
QV_GUEST_FUNCTION(0x802E2660, __osSpSetPc) { qv::fatal_event("__osSpSetPc", 0x802E2660); }
QV_GUEST_FUNCTION(0x802E2650, __osSpSetStatus) { qv::fatal_event("__osSpSetStatus", 0x802E2650); }
QV_GUEST_FUNCTION(0x80205860, __osSumcalc) { qv::fatal_event("__osSumcalc", 0x80205860); }
QV_GUEST_FUNCTION(0x802E2D80, __osSyncPutChars) { qv::fatal_event("__osSyncPutChars", 0x802E2D80); }
QV_GUEST_FUNCTION(0x802DC77C, __osTimerInterrupt) { qv::fatal_event("__osTimerInterrupt", 0x802DC77C); }
QV_GUEST_FUNCTION(0x802DC6F0, __osTimerServicesInit) { qv::fatal_event("__osTimerServicesInit", 0x802DC6F0); }
QV_GUEST_FUNCTION(0x802DA794, __osViDevMgrMain) { qv::fatal_event("__osViDevMgrMain", 0x802DA794); }
QV_GUEST_FUNCTION(0x802E2320, __osViGetCurrentContext) { qv::fatal_event("__osViGetCurrentContext", 0x802E2320); }
QV_GUEST_FUNCTION(0x802D98D0, __osViInit) { qv::fatal_event("__osViInit", 0x802D98D0); }
QV_GUEST_FUNCTION(0x802DF8A0, __osViSwapContext) { qv::fatal_event("__osViSwapContext", 0x802DF8A0); }
QV_GUEST_FUNCTION(0x80202024, internal_80202024) { qv::fatal_event("internal_80202024", 0x80202024); }
QV_GUEST_FUNCTION(0x802DBFB8, internal_802DBFB8) { qv::fatal_event("internal_802DBFB8", 0x802DBFB8); }
QV_GUEST_FUNCTION(0x802D2550, privileged_802D2550) { qv::fatal_event("privileged_802D2550", 0x802D2550); }
QV_GUEST_FUNCTION(0x802DC2D0, privileged_802DC2D0) { qv::fatal_event("privileged_802DC2D0", 0x802DC2D0); }

namespace qv {

std::span<const SystemStub> system_stubs() {
    static constexpr SystemStub stubs[] = {
        {"__osAiDeviceBusy", 0x802DFC00},
        {"__osAtomicDec", 0x802E5200},
        {"__osBlockSum", 0x802041D8},
        {"__osCheckId", 0x80206130},
        {"__osCheckPackId", 0x80205D3C},
        {"__osCleanupThread", 0x802DC2C8},
        {"__osClearPage", 0x80203BF8},
        {"__osContGetInitData", 0x802DB29C},
        {"__osContRamRead", 0x802065C0},
        {"__osContRamWrite", 0x80206970},
        {"__osDequeueThread", 0x802DC370},
        {"__osDevMgrMain", 0x802DC570},
        {"__osDispatchThread", 0x802DC188},
        {"__osEepStatus", 0x80204ECC},
        {"__osEnqueueAndYield", 0x802DC0A0},
        {"__osEnqueueThread", 0x802DC130},
        {"__osExceptionHandler", 0x802DBA70},
        {"__osExceptionPreamble", 0x802DBA60},
        {"__osGetCause", 0x802E51F0},
        {"__osGetId", 0x80205ED4},
        {"__osGetSR", 0x802DB9A0},
        {"__osIdCheckSum", 0x802058BC},
        {"__osInsertTimer", 0x802DC968},
        {"__osPackEepReadData", 0x802052E0},
        {"__osPackEepWriteData", 0x80204DC0},
        {"__osPackRamReadData", 0x80206804},
        {"__osPackRamWriteData", 0x80206BA0},
        {"__osPackReadData", 0x802DB63C},
        {"__osPackRequestData", 0x802DB36C},
        {"__osPfsDeclearPage", 0x80203994},
        {"__osPfsGetInitData", 0x80206FBC},
        {"__osPfsGetNextPage", 0x80204710},
        {"__osPfsGetStatus", 0x80203404},
        {"__osPfsRWInode", 0x8020622C},
        {"__osPfsReleasePages", 0x80203FA0},
        {"__osPfsRequestData", 0x80206EC0},
        {"__osPfsSelectBank", 0x8020654C},
        {"__osPiCreateAccessQueue", 0x802DC3B0},
        {"__osPiGetAccess", 0x802DC400},
        {"__osPiRelAccess", 0x802DC444},
        {"__osPopThread", 0x802DC178},
        {"__osProbeTLB", 0x802DCAF0},
        {"__osRepairPackId", 0x80205924},
        {"__osSetCompare", 0x802E2EB0},
        {"__osSetSR", 0x802DB990},
        {"__osSetTimerIntr", 0x802DC8F4},
        {"__osSiCreateAccessQueue", 0x802E2810},
        {"__osSiDeviceBusy", 0x802E28D0},
        {"__osSiGetAccess", 0x802E2860},
        {"__osSiRawReadIo", 0x802DB9C0},
        {"__osSiRawStartDma", 0x802E2760},
        {"__osSiRawWriteIo", 0x802DBA10},
        {"__osSiRelAccess", 0x802E28A4},
        {"__osSpDeviceBusy", 0x802E2730},
        {"__osSpRawStartDma", 0x802E26A0},
        {"__osSpSetPc", 0x802E2660},
        {"__osSpSetStatus", 0x802E2650},
        {"__osSumcalc", 0x80205860},
        {"__osSyncPutChars", 0x802E2D80},
        {"__osTimerInterrupt", 0x802DC77C},
        {"__osTimerServicesInit", 0x802DC6F0},
        {"__osViDevMgrMain", 0x802DA794},
        {"__osViGetCurrentContext", 0x802E2320},
        {"__osViInit", 0x802D98D0},
        {"__osViSwapContext", 0x802DF8A0},
        {"internal_80202024", 0x80202024},
        {"internal_802DBFB8", 0x802DBFB8},
        {"privileged_802D2550", 0x802D2550},
        {"privileged_802DC2D0", 0x802DC2D0},
    };
    return stubs;
}

}  // namespace qv
