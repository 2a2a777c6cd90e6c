// The tally of a finished level: the run's rank (by completion percentage
// for course levels, by time for the others), the points and the award it
// pays, the score stored in the slot's times record, and the texts and
// vehicle icon of the results display. The save device is written later,
// when the pending result is flushed.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using LevelMission::kCourseKind;
constexpr uint8_t kGhostKind = 0x02, kShownAsDoneKind = 0x80, kKeepsVehicleKinds = 0x81;

constexpr uint32_t kGroupFormats[][2] = {{Tally::kCurrent, 0x8020EDB0},
                                         {Tally::kAtStart, 0x8020EDF8},
                                         {Tally::kCopyA, 0x8020EE40},
                                         {Tally::kCopyB, 0x8020EE88}};
constexpr uint32_t kPointsFormat = 0x8020EED0;
constexpr uint32_t kFirstRunFormat = 0x8020EEDC;
constexpr uint32_t kLevelNameFormat = 0x8020EEE8;
constexpr uint32_t kCheckFile = 0x8020EEEC, kCheckCondition = 0x8020EF18, kCheckMessage = 0x8020EF30;
constexpr uint32_t kCheckLine = 94;
constexpr uint32_t kRankChangeFormat = 0x8020EF38;
constexpr uint32_t kTimeFormat = 0x8020EF88;
constexpr uint32_t kVehicleFormat = 0x8020EF90;

constexpr uint32_t kLevelNameText = 0x8036B980;
constexpr uint32_t kResultTimeText = 0x8036BA28;

// The results display: option 24 the message, option 25 the vehicle icon;
// the message texts per choice (8-bit, 16-bit).
constexpr uint32_t kMessageOption = 24, kIconOption = 25;
constexpr uint32_t kMessageTexts = 0x802084D0, kMessageWideTexts = 0x802084E0;
constexpr uint32_t kMessageSlotNotPlayed = 3, kMessageFirstRun = 1, kMessageBetter = 0, kMessageNotBetter = 2;
constexpr uint16_t kIconFlags = WindowOption::kFlagSprite | WindowOption::kFlagShadow;
constexpr uint16_t kIconNewBest = kIconFlags | WindowOption::kFlagBlinks;
constexpr uint16_t kIconNewBestCommitted = kIconNewBest | WindowOption::kFlagRevealTarget;
constexpr uint32_t kFirstVehicleImage = 34;
constexpr uint8_t kImageLoadFlag = 0x10;

constexpr uint32_t kMaxPoints = 360, kLiftedPoints = 354;
constexpr uint32_t kPointsPerAward = 12;
constexpr uint32_t kFirstRunPoints = 3;
constexpr uint32_t kNoTime = 0xFFFF;

uint32_t field(uint32_t group, uint32_t offset) { return group + offset; }
uint32_t current(uint32_t offset) { return Tally::kCurrent + offset; }
uint32_t at_start(uint32_t offset) { return Tally::kAtStart + offset; }

uint8_t level_kind(const uint8_t* rdram, uint32_t level) {
    return qv::read_u8(rdram, LevelInfoRecord::at(static_cast<int32_t>(level)) + LevelInfoRecord::kKind);
}

// The rank a completion percentage earns.
uint8_t percentage_rank(uint32_t percentage) {
    if (percentage >= 100) return 3;
    if (percentage >= 90) return 2;
    if (percentage >= 70) return 1;
    return 5;
}

class ResultTally {
public:
    ResultTally(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          award_flag_(ctx->u32(qv::reg::a0)),
          finished_word_(ctx->u32(qv::reg::a1)),
          commit_word_(ctx->u32(qv::reg::a2)),
          finished_(finished_word_ != 0),
          commit_(commit_word_ != 0),
          level_(static_cast<uint32_t>(gCurrentLevel.get(rdram))),
          record_(SaveSlotRecord::current(rdram)) {}

    uint32_t run();

private:
    void print_groups();
    uint8_t rank_course_level();
    void commit(uint8_t rank);
    void add_rank_change();
    uint32_t points() const { return qv::read_u16(rdram_, record_ + SaveSlotRecord::kProgressPoints); }
    void set_points(uint32_t p) {
        qv::write_u16(rdram_, record_ + SaveSlotRecord::kProgressPoints, static_cast<uint16_t>(p));
    }
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t award_flag_;
    uint32_t finished_word_;
    uint32_t commit_word_;
    bool finished_;
    bool commit_;
    uint32_t level_;
    uint32_t record_;
};

uint32_t ResultTally::run() {
    print_groups();
    const uint8_t kind = level_kind(rdram_, level_);
    uint8_t rank;
    if (kind != kCourseKind) {
        call(func_801EEDB4, level_, finished_word_, commit_word_);
        rank = static_cast<uint8_t>(qv::result_u32(ctx_));
    } else {
        rank = rank_course_level();
    }
    call(sprintf, kLevelNameText, kLevelNameFormat,
         qv::read_u32(rdram_, LevelMenuRecord::at(level_) + LevelMenuRecord::kCaption));
    qv::write_u8(rdram_, award_flag_, 0);
    if (finished_ && commit_) commit(rank);
    return rank;
}

void ResultTally::print_groups() {
    for (const auto& [group, format] : kGroupFormats) {
        call(func_8029A7E4, format, qv::read_u32(rdram_, field(group, Tally::kMoney)),
             qv::read_u32(rdram_, field(group, Tally::kTime)),
             uint32_t{qv::read_u8(rdram_, field(group, Tally::kBuildingsDestroyed))},
             uint32_t{qv::read_u8(rdram_, field(group, Tally::kTargets))},
             uint32_t{qv::read_u16(rdram_, field(group, Tally::kRdusFound))},
             uint32_t{qv::read_u8(rdram_, field(group, Tally::kGrade))},
             uint32_t{qv::read_u8(rdram_, field(group, Tally::kRecordVehicle))});
    }
    call(func_8029A7E4, kPointsFormat, points());
}

// A course level is ranked by the completion percentage; a level not
// finished gets rank 0, a first run three points.
uint8_t ResultTally::rank_course_level() {
    call(func_802852EC);
    const uint32_t percentage = qv::result_u32(ctx_);
    if (commit_) {
        qv::write_u8(rdram_, current(Tally::kGrade), finished_ ? percentage_rank(percentage) : 0);
        if (gByte_803643D5.get(rdram_) != 0) {
            call(func_8029A7E4, kFirstRunFormat);
            set_points(points() + kFirstRunPoints);
        }
        qv::write_u8(rdram_, current(Tally::kRecordVehicle), 1);
    }
    return qv::read_u8(rdram_, current(Tally::kGrade));
}

// Points change by the rank gained or lost (ranks 1..4 are worth 1..4, rank 5
// nothing) while below 360, and never below 0; 354 is lifted to 360.
void ResultTally::add_rank_change() {
    if (points() >= kMaxPoints) return;
    const int32_t change = static_cast<int32_t>(qv::read_u8(rdram_, current(Tally::kGrade)) % 5) -
                           static_cast<int32_t>(qv::read_u8(rdram_, at_start(Tally::kGrade)) % 5);
    call(func_8029A7E4, kRankChangeFormat, static_cast<uint32_t>(change));
    const int32_t total = static_cast<int32_t>(points()) + change;
    set_points(total < 0 ? 0u : static_cast<uint32_t>(total));
}

void ResultTally::commit(uint8_t rank) {
    const uint8_t kind = level_kind(rdram_, level_);
    const uint32_t slot = gSaveSlot.get(rdram_);
    if (LevelMission::untimed(level_))
        debug_check(rdram_, ctx_, kCheckFile, kCheckCondition, kCheckMessage, kCheckLine);
    if (kind == kCourseKind) {
        qv::write_u32(rdram_, record_ + SaveSlotRecord::kMoneyTarget, static_cast<uint32_t>(gMoneyTally.get(rdram_)));
    }
    add_rank_change();
    if (points() == kLiftedPoints) set_points(kMaxPoints);
    const uint32_t awards = record_ + SaveSlotRecord::kRank;
    if (qv::read_u8(rdram_, awards) < points() / kPointsPerAward) {
        qv::write_u8(rdram_, award_flag_, 1);
        qv::write_u8(rdram_, awards, static_cast<uint8_t>(qv::read_u8(rdram_, awards) + 1));
    }
    const uint8_t vehicle = qv::read_u8(rdram_, current(Tally::kRecordVehicle));
    if ((kind & kKeepsVehicleKinds) == 0)
        qv::write_u8(rdram_, record_ + SaveSlotRecord::kRecordVehicle + level_, vehicle);
    const auto time = static_cast<uint16_t>(qv::read_u32(rdram_, current(Tally::kTime)));
    qv::write_u16(rdram_, LevelTimes::entry(rdram_, slot, vehicle), time);
    if (gByte_803643D5.get(rdram_) != 0 && kind == kCourseKind)
        qv::write_u16(rdram_, LevelTimes::entry(rdram_, slot, 0), time);
    qv::write_u8(rdram_, record_ + SaveSlotRecord::kLevelGrade + level_, rank);
    call(func_801E8DCC, uint32_t{gSaveSlot.get(rdram_)});
}

// The tally of a level ranked by time: the best time stays, a better run is
// ranked and stored, and the time text, the vehicle icon and the message of
// the results display are prepared.
class TimeResult {
public:
    TimeResult(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          level_(ctx->u32(qv::reg::a0) & 0xFF),
          finished_(ctx->u32(qv::reg::a1) != 0),
          commit_(ctx->u32(qv::reg::a2) != 0),
          kind_(level_kind(rdram, level_)),
          frame_(rdram, ctx, kFrameSize) {}

    uint8_t run();

private:
    static constexpr uint32_t kFrameSize = 0x38;
    static constexpr uint32_t kTimeText = 0x20;  // 16 bytes

    uint32_t time() const { return qv::read_u32(rdram_, current(Tally::kTime)); }
    uint32_t time_before() const { return qv::read_u32(rdram_, at_start(Tally::kTime)); }
    void keep_best_time();
    void prepare_icon(uint16_t flags);
    void choose_message();
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t level_;
    bool finished_;
    bool commit_;
    uint8_t kind_;
    qv::GuestStackFrame frame_;
};

uint8_t TimeResult::run() {
    if (gGameStatePending.get(rdram_) == state_lo(0x8000000) && finished_ && kind_ == kGhostKind) {
        call(func_80286038, time());
        call(func_80295A20, qv::result_u32(ctx_));
    }
    if (commit_ && finished_) keep_best_time();
    if (time_before() < time() || !finished_) {
        qv::write_u32(rdram_, current(Tally::kTime), time_before());
    } else {
        const uint8_t stage = qv::read_u8(rdram_, SaveSlotRecord::current(rdram_) + SaveSlotRecord::kStoryStep);
        call(func_801EF2BC, time(), level_, uint32_t{stage});
        qv::write_u8(rdram_, current(Tally::kGrade), static_cast<uint8_t>(qv::result_u32(ctx_)));
    }
    uint16_t flags = kIconFlags;
    if (time() < time_before() && gByte_803643D5.get(rdram_) == 0)
        flags = commit_ ? kIconNewBestCommitted : kIconNewBest;
    call(func_80264A34, frame_.at(kTimeText), time(), 0u);
    call(sprintf, kResultTimeText, kTimeFormat, frame_.at(kTimeText));
    if (finished_) {
        prepare_icon(flags);
        choose_message();
    }
    return qv::read_u8(rdram_, current(Tally::kGrade));
}

// A slower run only lowers the times-record entry of the vehicle it was
// started in (0 counts as empty); a run not slower is credited to that vehicle.
void TimeResult::keep_best_time() {
    if (kind_ == kShownAsDoneKind) {
        qv::write_u8(rdram_, current(Tally::kRecordVehicle), 0);
        return;
    }
    const uint8_t start_vehicle = gSelectedVehicleType.get(rdram_);
    if (time_before() < time()) {
        if (time() == kNoTime) return;
        const uint32_t entry = LevelTimes::entry(rdram_, gSaveSlot.get(rdram_), start_vehicle);
        const uint16_t stored = qv::read_u16(rdram_, entry);
        if (stored == 0 || stored > time()) qv::write_u16(rdram_, entry, static_cast<uint16_t>(time()));
        return;
    }
    qv::write_u8(rdram_, current(Tally::kRecordVehicle), start_vehicle);
}

void TimeResult::prepare_icon(uint16_t flags) {
    const uint32_t icon = WindowOption::at(WindowOption::kFrontEndTable, kIconOption);
    qv::write_u16(rdram_, icon + WindowOption::kFlags, flags);
    const uint8_t vehicle = qv::read_u8(rdram_, current(Tally::kRecordVehicle));
    call(func_8029A7E4, kVehicleFormat, uint32_t{vehicle});
    const uint32_t image = vehicle + kFirstVehicleImage;
    qv::write_u8(rdram_, icon + WindowOption::kImage, static_cast<uint8_t>(image));
    const uint32_t d = WindowImage::at(image);
    call(func_80272C5C, d + WindowImage::kRomRange, 0u, uint32_t{qv::read_u8(rdram_, d + WindowImage::kSlotCount)},
         uint32_t{qv::read_u8(rdram_, d + WindowImage::kPerSlot)},
         uint32_t{static_cast<uint8_t>(qv::read_u8(rdram_, d + WindowImage::kLoadFlags) | kImageLoadFlag)}, 1.0f);
    qv::write_u8(rdram_, icon + WindowOption::kFirstImage, static_cast<uint8_t>(qv::result_u32(ctx_)));
}

void TimeResult::choose_message() {
    uint32_t m = time() < time_before() ? kMessageBetter : kMessageNotBetter;
    if (gPlaySlot.get(rdram_) != gSaveSlot.get(rdram_)) {
        m = kMessageSlotNotPlayed;
    } else if (gGameStatePending.get(rdram_) == state_lo(0x80) || gByte_803643D5.get(rdram_) != 0) {
        m = kMessageFirstRun;
    }
    const uint32_t message = WindowOption::at(WindowOption::kFrontEndTable, kMessageOption);
    qv::write_u32(rdram_, message + WindowOption::kText, qv::read_u32(rdram_, kMessageTexts + 4 * m));
    qv::write_u32(rdram_, message + WindowOption::kWideText, qv::read_u32(rdram_, kMessageWideTexts + 4 * m));
}

}  // namespace

// a0 = the byte that receives 1 when the run earned an award, a1 = level
// finished, a2 = commit the result to the slot; v0 = the level's rank (0..5).
QV_GUEST_FUNCTION(0x801EE800, func_801EE800) { qv::return_u32(ctx, ResultTally(rdram, ctx).run()); }

// a0 = level (low byte), a1 = level finished, a2 = commit; v0 = the run's rank
// as the tally holds it.
QV_GUEST_FUNCTION(0x801EEDB4, func_801EEDB4) { qv::return_u32(ctx, TimeResult(rdram, ctx).run()); }
