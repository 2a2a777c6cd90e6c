#include "tests/support/level_path_callees.h"

namespace qv::test {

const std::vector<CallRecorder::Signature>& mode_switch_callees() {
    static const std::vector<CallRecorder::Signature> callees = {
        {"osViBlack", 1},  {"func_80261A44", 2}, {"func_8026A8BC"},    {"func_8026A974"},
        {"func_8028AE88"}, {"func_8028B720"},    {"func_8028B4C4", 6}, {"func_802A0700"},
        {"func_80278E3C"}, {"func_8028B3E0"},    {"func_80297530", 1}, {"func_80272C50"},
        {"func_801F7850"}, {"func_8028A42C"},    {"func_802592F0"},    {"func_8026B118", 1},
    };
    return callees;
}

const std::vector<CallRecorder::Signature>& level_start_callees() {
    static const std::vector<CallRecorder::Signature> callees = {
        {"func_80270ECC", 2}, {"osDestroyThread", 1}, {"func_80294E30"},    {"func_80294E88"},    {"func_80294EB8"},
        {"func_80285190"},    {"func_80275430"},      {"func_802621DC", 1}, {"func_80262238", 1}, {"func_80262150", 1},
        {"func_802CE840"},    {"func_8026F92C", 2},   {"func_802A1674", 2}, {"func_80257234"},    {"func_802CF628"},
        {"func_802C1DD0", 1}, {"func_80262320", 1},   {"func_80272C5C", 6}, {"func_802775C0"},    {"func_80286A00"},
        {"func_802873AC"},    {"func_80287AE4"},      {"func_802821D0"},    {"func_80282728"},    {"func_80281A70", 1},
        {"func_80264C20", 1}, {"func_80288220"},      {"func_8027BE4C"},    {"func_80292240"},    {"func_8027E344", 1},
        {"func_802807D8", 1}, {"func_80268664", 1},   {"func_8026A988"},    {"func_80258544", 8}, {"func_80285110", 1},
        {"func_802729F0", 2}, {"func_8025BD98"},      {"func_802979E0", 1}, {"func_802A56C4"},    {"func_802A5FA8"},
    };
    return callees;
}

const std::vector<CallRecorder::Signature>& frame_draw_callees() {
    static const std::vector<CallRecorder::Signature> callees = {
        {"func_802507C8", 3}, {"func_80271FD0", 5}, {"func_8027F1F8", 3},  {"func_8027C4C8", 2}, {"func_802502EC", 0},
        {"func_8024E4F4", 3}, {"func_80258B78", 2}, {"func_80279EE8", 3},  {"func_802CEEFC", 4}, {"func_8024F520", 2},
        {"func_802701A8", 2}, {"func_80281E44", 1}, {"func_8028E9E4", 2},  {"func_802917B0", 2}, {"func_80292EB8", 2},
        {"func_8028CB30", 2}, {"func_80288DF0", 2}, {"func_8024FC2C", 2},  {"func_802976E8", 1}, {"func_80295120", 2},
        {"func_80280F34", 2}, {"func_80266248", 2}, {"func_8028273C", 2},  {"func_80286C60", 4}, {"func_80278324", 3},
        {"func_80276E50", 6}, {"func_80259450", 0}, {"func_80287530", 4},  {"func_80287C68", 4}, {"func_80282224", 2},
        {"func_8026A378", 2}, {"func_80275478", 3}, {"func_80259CCC", 14}, {"func_802753C0", 0}, {"func_80274B40", 5},
        {"func_80285CC0", 0}, {"func_80282C80", 8}, {"func_8028376C", 7},  {"func_8025E2CC", 3}, {"func_8025E67C", 3},
        {"func_802A45D4", 1}, {"func_80259C24", 2},
    };
    return callees;
}

}  // namespace qv::test
