// The two regrades of the slot in use, at progress stages 9 and 11: every
// level the slot has finished is ranked again from its recorded score, the
// new ranks pay points, and the points pay awards, one per 12 crossed. The
// first also lays out the award icons and the rank counts of the message
// that follows. The pending level's times record stays as it is in memory
// (restored from a copy), so that a later flush still writes it.
#include <algorithm>

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/level_record_requests.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace requests = level_record_requests;

namespace {

using LevelMenuRecord::kLevels;
using LevelMission::kCourseKind;
constexpr uint32_t kPointsPerAward = 12;

constexpr uint32_t kCounterStart = 0x8020849C;  // five bytes: where the counts of ranks 1..5 start

// The award icons (options 189..194 of gFrontEndOptions) and the three rank
// count texts (options 185..187) with their text buffers.
constexpr uint32_t kFirstIcon = 189, kIcons = 6;
constexpr uint8_t kAwardImage = 51, kNoImage = 0;
constexpr int32_t kIconWidth = 32, kIconRowLeft = 40, kIconRowWidth = 320;
constexpr uint32_t kFirstCountText = 185, kCountTexts = 3;
constexpr uint32_t kCountTextBuffers = 0x80215480, kCountTextSize = 16;
constexpr uint32_t kCountFormat = 0x8020EC64;

constexpr uint32_t kLevelFormat = 0x8020EC2C;
constexpr uint32_t kPointsFormat = 0x8020EC44;

struct Variant {
    uint32_t check_file, check_condition, check_message, check_line;
    uint32_t awards_format;
    bool first;  // counts ranks 1..3 as points, needs kind 1, scores type 0, lays out the icons
};
constexpr Variant kFirstRegrade{0x8020EBDC, 0x8020EC08, 0x8020EC20, 1384, 0x8020EC58, true};
constexpr Variant kSecondRegrade{0x8020EC74, 0x8020ECA0, 0x8020ECB8, 1472, 0x8020ECC4, false};

class Regrade {
public:
    Regrade(uint8_t* rdram, GuestCpuContext* ctx, const Variant& variant)
        : rdram_(rdram), ctx_(ctx), variant_(variant), frame_(rdram, ctx, kFrameSize) {}

    void run();

private:
    static constexpr uint32_t kFrameSize = 0x48;
    static constexpr uint32_t kCopy = 0x18;   // 32 bytes: the times record as it was
    static constexpr uint32_t kReply = 0x38;  // the answer of a read

    void regrade_level(uint32_t level);
    void pay_awards(uint32_t points_before);
    void lay_out_icons(uint32_t awards);
    void print_counts();
    uint32_t record() const { return SaveSlotRecord::at(slot_); }
    uint16_t points() const { return qv::read_u16(rdram_, record() + SaveSlotRecord::kProgressPoints); }
    void set_points(uint32_t p) {
        qv::write_u16(rdram_, record() + SaveSlotRecord::kProgressPoints, static_cast<uint16_t>(p));
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    const Variant& variant_;
    qv::GuestStackFrame frame_;
    uint32_t slot_ = 0;
    uint8_t counts_[6] = {};  // ranks 1..5
};

void Regrade::run() {
    slot_ = gSaveSlot.get(rdram_);
    const uint32_t times = LevelTimes::at(slot_);
    qv::call_guest(rdram_, ctx_, func_801ED480, times, frame_.at(kCopy));
    const uint16_t points_before = points();
    for (uint32_t r = 1; r <= 5; ++r) counts_[r] = qv::read_u8(rdram_, kCounterStart + r - 1);
    if (qv::read_u8(rdram_, gByte_8039C53C.at(slot_)) == 0) {
        debug_check(rdram_, ctx_, variant_.check_file, variant_.check_condition, variant_.check_message,
                    variant_.check_line);
    }
    for (uint32_t level = 0; level < kLevels; ++level) regrade_level(level);
    qv::call_guest(rdram_, ctx_, func_801ED480, frame_.at(kCopy), times);
    gCurrentLevel.set(rdram_, 0);
    if (variant_.first) {
        const uint32_t gain = counts_[1] + 2u * counts_[2] + 3u * counts_[3];
        qv::call_guest(rdram_, ctx_, func_8029A7E4, kPointsFormat, 3u * counts_[3], 2u * counts_[2],
                       uint32_t{counts_[1]}, uint32_t{points()}, uint32_t{points_before});
        set_points(points() + gain);
    }
    pay_awards(points_before);
    if (variant_.first) print_counts();
}

// A finished level (rank 1..5, not one of the three untimed levels; kind 1
// for the first regrade) is ranked from its score: the pending level's from
// the copy in memory, the others' as read from the save device. A level whose
// read fails keeps its rank and adds nothing.
void Regrade::regrade_level(uint32_t level) {
    const int32_t number = static_cast<int32_t>(level);
    if (!SaveSlotRecord::level_recorded(rdram_, slot_, number) || LevelMission::untimed(level)) return;
    if (variant_.first && qv::read_u8(rdram_, LevelInfoRecord::at(number) + LevelInfoRecord::kKind) != kCourseKind) {
        return;
    }
    const uint32_t times = LevelTimes::at(slot_);
    if (qv::read_u8(rdram_, gByte_8039C53C.at(slot_)) == level + 1) {
        qv::call_guest(rdram_, ctx_, func_801ED480, frame_.at(kCopy), times);
    } else {
        const uint32_t answer = requests::ask(rdram_, ctx_, requests::kReadTimes, slot_, level, frame_.at(kReply));
        if (answer != 0) {
            qv::write_event_line(
                qv::format_text("{\"event\":\"regrade_read_failed\",\"level\":%u,\"reply\":%u}\n", level, answer));
            return;
        }
    }
    const uint32_t vehicle =
        variant_.first ? 0u : qv::read_u8(rdram_, record() + SaveSlotRecord::kRecordVehicle + level);
    const uint16_t score = qv::read_u16(rdram_, LevelTimes::entry(rdram_, slot_, vehicle));
    qv::call_guest(rdram_, ctx_, func_8029A7E4, kLevelFormat, level, uint32_t{score});
    const uint8_t stage = qv::read_u8(rdram_, record() + SaveSlotRecord::kStoryStep);
    const uint32_t stage_used = variant_.first ? stage : stage + 1u;
    qv::call_guest(rdram_, ctx_, func_801EF2BC, uint32_t{score}, level, stage_used);
    const uint32_t rank = qv::result_u32(ctx_);
    qv::write_u8(rdram_, record() + SaveSlotRecord::kLevelGrade + level, static_cast<uint8_t>(rank));
    if (variant_.first) {
        if (rank >= 1 && rank <= 5) counts_[rank] = static_cast<uint8_t>(counts_[rank] + 1);
    } else if (rank == 4) {
        set_points(points() + 1u);
    }
}

// One award per 12 points crossed since the regrade began.
void Regrade::pay_awards(uint32_t points_before) {
    const uint32_t awards = points() / kPointsPerAward - points_before / kPointsPerAward;
    const uint32_t award_byte = record() + SaveSlotRecord::kRank;
    qv::write_u8(rdram_, award_byte, static_cast<uint8_t>(qv::read_u8(rdram_, award_byte) + awards));
    qv::call_guest(rdram_, ctx_, func_8029A7E4, variant_.awards_format, awards);
    if (variant_.first) lay_out_icons(awards);
}

// The award icons in a row centred on the screen; the row has six places,
// so a larger gain shows six icons.
void Regrade::lay_out_icons(uint32_t awards) {
    const uint32_t shown = std::min(awards, kIcons);
    const int32_t left = kIconRowLeft + (kIconRowWidth - kIconWidth * static_cast<int32_t>(shown)) / 2;
    for (uint32_t j = 0; j < kIcons; ++j) {
        const uint32_t icon = WindowOption::at(WindowOption::kFrontEndTable, kFirstIcon + j);
        const uint16_t flags = qv::read_u16(rdram_, icon + WindowOption::kFlags);
        if (j < shown) {
            qv::write_u16(rdram_, icon + WindowOption::kFlags, flags | WindowOption::kFlagRevealTarget);
            qv::write_s16(rdram_, icon + WindowOption::kX,
                          static_cast<int16_t>(left + kIconWidth * static_cast<int32_t>(j)));
            qv::write_u8(rdram_, icon + WindowOption::kImage, kAwardImage);
        } else {
            qv::write_u16(rdram_, icon + WindowOption::kFlags, flags & ~WindowOption::kFlagRevealTarget);
            qv::write_u8(rdram_, icon + WindowOption::kImage, kNoImage);
        }
    }
}

// The counts of ranks 3, 2 and 1, in that order, as the texts of options 185..187.
void Regrade::print_counts() {
    for (uint32_t j = 0; j < kCountTexts; ++j) {
        const uint32_t buffer = kCountTextBuffers + kCountTextSize * j;
        qv::call_guest(rdram_, ctx_, sprintf, buffer, kCountFormat, uint32_t{counts_[3 - j]});
        qv::write_u32(rdram_, WindowOption::at(WindowOption::kFrontEndTable, kFirstCountText + j) + WindowOption::kText,
                      buffer);
    }
}

}  // namespace

// The first regrade (progress stage 9): ranks 1..3 pay 1..3 points, the
// award icons and the rank counts are laid out.
QV_GUEST_FUNCTION(0x801ECF5C, func_801ECF5C) { Regrade(rdram, ctx, kFirstRegrade).run(); }

// The second regrade (progress stage 11): ranked one stage ahead, so rank 4
// is reachable; each rank 4 pays one point.
QV_GUEST_FUNCTION(0x801ED4B8, func_801ED4B8) { Regrade(rdram, ctx, kSecondRegrade).run(); }

// Copies 32 bytes from a0 to a1, one byte at a time, upwards.
QV_GUEST_FUNCTION(0x801ED480, func_801ED480) {
    const uint32_t source = ctx->u32(qv::reg::a0), destination = ctx->u32(qv::reg::a1);
    for (uint32_t k = 0; k < LevelTimes::kSize; ++k)
        qv::write_u8(rdram, destination + k, qv::read_u8(rdram, source + k));
}
