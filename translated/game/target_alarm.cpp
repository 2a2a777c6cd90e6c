// The target alarm: how close the tracked object has come to the nearest
// standing target building, as an alarm level 0, 1 or 2 with its music,
// sound and warning windows.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

constexpr qv::GuestVar<uint8_t> gAlarmLevelBefore{0x803153F0};  // the level of the previous call
constexpr qv::GuestVar<uint32_t> gAlarmSound{0x803156E8};       // the alarm sound's handle

constexpr uint32_t kAlarmSound = 38;
constexpr uint32_t kAllClearSound = 104;

struct Thresholds {
    uint32_t near;  // closer: level 2
    uint32_t far;   // closer: level 1
};

// The level's thresholds; a few levels change them with the tracked object's z.
Thresholds thresholds(const uint8_t* rdram) {
    const int32_t z = qv::read_s32(rdram, gRouteObjectPos.at(2));
    switch (gCurrentLevel.get(rdram)) {
        case 9:
            return z > 100320 ? Thresholds{18000, 36000} : Thresholds{6000, 12000};
        case 12:
            return {20000, 26000};
        case 13:
            return {35000, 55000};
        case 14:
            if (z > 177600) return {20000, 25000};
            if (z > 80000) return {17500, 22000};
            return {8000, 14000};
        case 15:
            return {18000, 24000};
        case 16:
            return {23000, 33000};
        case 18:
            return {28000, 36000};
        case 29:
            return {14000, 22000};
        case 58:
            return {30000, 36000};
        default:
            return {6000, 12000};
    }
}

class TargetAlarm {
public:
    TargetAlarm(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run(uint32_t distance);

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint32_t result() const { return qv::result_u32(ctx_); }
    void stop_alarm() { call(func_802608C8, gAlarmSound.get(rdram_)); }
    void start_alarm() { start_sound(rdram_, ctx_, kAlarmSound, gAlarmSound.address); }
    void window_request(uint32_t request) { call(func_8026AF6C, request); }

    void changed(uint8_t from, uint8_t to);
    void windows(uint8_t level);

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
};

void TargetAlarm::run(uint32_t distance) {
    const Thresholds limits = thresholds(rdram_);
    const uint8_t level = distance < limits.near ? 2 : distance < limits.far ? 1 : 0;
    const uint8_t before = gAlarmLevel.get(rdram_);
    gAlarmLevelBefore.set(rdram_, before);
    gAlarmLevel.set(rdram_, level);
    if (level != before) changed(before, level);
    windows(level);
}

void TargetAlarm::changed(uint8_t from, uint8_t to) {
    if (from == 0) {
        call(func_8026A610, qv::read_s32(rdram_, gRouteObjectPos.at(0)), qv::read_s32(rdram_, gRouteObjectPos.at(2)),
             qv::read_s32(rdram_, gPlayerPos.at(0)), qv::read_s32(rdram_, gPlayerPos.at(2)));
        if (qv::result_s32(ctx_) > 20000) call(func_80277EDC, 1u, 1u, 7u, 108u);
    }
    if (to == 1) {
        if (from == 0) {
            call(func_80260DFC);  // the level's music again
            stop_alarm();
        } else if (from == 2) {
            stop_alarm();
        }
    } else if (to == 2) {
        if (from == 0) {
            call(func_80260DFC);
            start_alarm();
        } else if (from == 1) {
            start_alarm();
        }
    } else {
        stop_alarm();
        const uint8_t kind = qv::read_u8(rdram_, LevelMission::at(gCurrentLevel.get(rdram_)) + LevelMission::kKind);
        bool all_destroyed = false;
        if (kind == 128) {
            call(func_802C1AA0);
            all_destroyed = result() != 0;
        }
        if (!all_destroyed) call(func_80261040);  // back to the previous music
        if (from == 2) start_sound(rdram_, ctx_, kAllClearSound);
    }
}

// The warning windows of the level, every call.
void TargetAlarm::windows(uint8_t level) {
    const int16_t window = gWindowCurrentId.get(rdram_);
    if (level == 1) {
        call(func_8026AD30, 73u);
        if (result() == 0 && window != 3) window_request(0x8003);
    } else if (level == 2) {
        if (window != 2) window_request(0x8002);
    } else {
        const int16_t active = gWindowState.get(rdram_);
        if (active != 2 && active != 4) return;
        call(func_8026B10C);
        if (result() == 0 && (window == 3 || window == 2 || window == 73)) window_request(0x4000);
    }
}

}  // namespace

// The alarm step, given the tracked object's distance to the nearest standing target.
QV_GUEST_FUNCTION(0x8024A92C, func_8024A92C) {
    const uint32_t distance = ctx->u32(qv::reg::a0);
    TargetAlarm alarm(rdram, ctx);
    alarm.run(distance);
}
