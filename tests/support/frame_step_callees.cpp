#include "tests/support/frame_step_callees.h"

namespace qv::test {

const std::vector<CallRecorder::Signature>& frame_step_callees() {
    static const std::vector<CallRecorder::Signature> callees = {
        {"func_80285AB0", 1}, {"func_80275390", 2},  {"func_802753C0"},    {"func_80258544", 8},
        {"func_8024B8F4", 2}, {"func_80279778", 10}, {"osGetTime"},        {"func_8028A3E4"},
        {"func_80284E54", 6}, {"func_802A5720"},     {"func_80260B40", 2}, {"func_80261570", 0, true},
        {"func_802A45D4", 1}, {"func_80261E9C", 2},  {"func_802BA148"},    {"func_802B8794"},
        {"func_802683E0"},    {"func_8024AE2C"},     {"func_8028A470"},    {"func_80260650", 3},
        {"func_8024B188"},    {"func_8024B618"},     {"func_802B899C"},    {"func_802AEEC8"},
        {"func_802B8AE4"},    {"func_8026510C"},     {"func_8024B7AC"},    {"func_80294F00"},
        {"func_802BA354"},    {"func_8026B10C"},     {"func_802C1B9C"},    {"func_8024A92C", 1},
        {"func_802D291C"},    {"func_8029DDC8"},     {"func_802C1AA0"},    {"func_802BC5E0"},
        {"func_8024B5E8"},    {"func_8028F794", 1},  {"func_80291FAC", 1}, {"func_802688C4", 1},
        {"func_8026FEC4"},    {"func_80281CE4"},     {"func_80297804", 3}, {"func_8029E0AC"},
        {"func_8024A348"},    {"func_8024ADD8"},     {"func_802794A4"},    {"func_802A5510", 1},
        {"func_802BD1F8", 8}, {"func_80295C70", 3},  {"func_802A4CDC", 5}, {"func_8027E9B8", 1},
        {"func_802C0574"},    {"func_802BCA2C"},     {"func_8028DF14", 1}, {"func_802906C0", 1},
        {"func_80292830"},    {"func_8028C874", 1},  {"func_8026420C"},    {"func_80262BF4"},
        {"func_802A64A4"},    {"func_802886A0"},     {"func_802CF1A4"},    {"func_80279514", 6},
        {"func_80277620", 1}, {"func_8027D810", 1},  {"func_802C2054"},    {"func_8026A9B4"},
        {"func_8024C414", 2}, {"func_802639B4", 3},  {"func_8025C878", 4}, {"func_80295EFC", 5},
        {"func_8029A1A8", 2}, {"func_8025C5D0"},     {"func_8026AF6C", 1}, {"func_8024C404", 3},
        {"alCSPGetState", 1}, {"func_8029A518", 2},  {"func_80259C24", 2}, {"func_80274BF0", 2},
        {"func_8026BBD0", 3}, {"func_8024BDA4", 1},  {"func_802559F8", 2}, {"osRecvMesg", 3},
        {"func_802A57AC"},
    };
    return callees;
}

}  // namespace qv::test
