// The scripted parts of a level that no one object type owns: the boarding
// spot, the objective view path (a spline offset the camera adds to the
// followed object) and the route of level object C (a spline of position and
// angles with events at its points and the level's end at its last segment);
// with the small routines they share: cardinal spline evaluation, angle
// unwrapping, decimal text and a pivot rotation matrix.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"

namespace {

// Tables of the game's data.
namespace BoardingSpot {
inline constexpr uint32_t kRow = 0x802F3C10;  // the one row
inline constexpr uint32_t kLevel = 0x00;      // byte
inline constexpr uint32_t kType = 0x01;       // byte
inline constexpr uint32_t kCorners = 0x02;    // s16 x, z for each of four corners
inline constexpr uint32_t kLimit = 0x12;      // s16, world units
}  // namespace BoardingSpot

namespace ObjectiveViewHeader {
inline constexpr uint32_t kFirst = 0x802F3C24;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCount = 3;
inline constexpr uint32_t kLevel = 0x00;    // s32
inline constexpr uint32_t kTension = 0x04;  // f32
inline constexpr uint32_t kSpeedScale = 0x08;
constexpr uint32_t at(uint32_t row) { return kFirst + row * kSize; }
}  // namespace ObjectiveViewHeader

namespace ObjectiveViewPoint {
inline constexpr uint32_t kFirst = 0x802F3C48;
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kCount = 90;
inline constexpr uint32_t kLevel = 0x00;   // s32
inline constexpr uint32_t kNumber = 0x04;  // byte
inline constexpr uint32_t kOffset = 0x06;  // s16 x, y, z, units of 32
inline constexpr uint32_t kSpeed = 0x0C;   // byte
constexpr uint32_t at(uint32_t row) { return kFirst + row * kSize; }
static_assert(at(kCount) == 0x802F41E8, "the route headers follow the view points");
}  // namespace ObjectiveViewPoint

namespace RouteHeader {
inline constexpr uint32_t kFirst = 0x802F41E8;
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kCount = 3;
inline constexpr uint32_t kLevel = 0x00;       // s32
inline constexpr uint32_t kVariant = 0x04;     // byte
inline constexpr uint32_t kEndAction = 0x05;   // byte
inline constexpr uint32_t kTension = 0x08;     // f32
inline constexpr uint32_t kHeightMark = 0x0C;  // s16, units of 32
inline constexpr uint32_t kFloor = 0x0E;       // s16, units of 32; -1 none
inline constexpr uint32_t kSpeedScale = 0x10;  // byte
inline constexpr uint32_t kEndSegments = 0x11;  // byte per phase 0..2
constexpr uint32_t at(uint32_t row) { return kFirst + row * kSize; }
static_assert(at(kCount) == 0x802F4224, "the route points follow the route headers");
}  // namespace RouteHeader

namespace RoutePoint {
inline constexpr uint32_t kFirst = 0x802F4224;
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kCount = 49;
inline constexpr uint32_t kLevel = 0x00;     // s32
inline constexpr uint32_t kVariant = 0x04;   // byte
inline constexpr uint32_t kNumber = 0x05;    // byte
inline constexpr uint32_t kPosition = 0x06;  // s16 x, y, z, units of 32
inline constexpr uint32_t kAngles = 0x0C;    // s16 x 3, the data's angle unit
inline constexpr uint32_t kSpeed = 0x12;     // byte
inline constexpr uint32_t kPhase = 0x13;     // byte
inline constexpr uint32_t kEvent = 0x14;     // byte
constexpr uint32_t at(uint32_t row) { return kFirst + row * kSize; }
}  // namespace RoutePoint

// Constants of the game's data (doubles).
constexpr uint32_t kViewSegmentLength = 0x80309928;
constexpr uint32_t kRouteSegmentLength = 0x80309930;
constexpr uint32_t kRouteAngleConstants = 0x80309938;  // (divisor, multiplier) per angle, 16 bytes apart
constexpr uint32_t kUnwrapAbove = 0x803099A0;
constexpr uint32_t kUnwrapDown = 0x803099A8;
constexpr uint32_t kUnwrapBelow = 0x803099B0;
constexpr uint32_t kUnwrapUp = 0x803099B8;
constexpr uint32_t kPivotZDivisor = 0x803099C0;
constexpr uint32_t kPivotYDivisor = 0x803099C8;

// The debug print of a control point no row holds.
constexpr uint32_t kViewMissingFormat = 0x80309830;
constexpr uint32_t kViewMissingFile = 0x8030985C;
constexpr uint32_t kViewMissingText = 0x80309864;
constexpr uint32_t kViewMissingLine = 181;
constexpr uint32_t kRouteMissingFormat = 0x80309870;
constexpr uint32_t kRouteMissingFile = 0x8030989C;
constexpr uint32_t kRouteMissingText = 0x803098A4;
constexpr uint32_t kRouteMissingLine = 387;

constexpr int32_t kSegmentTime = 1000;
constexpr uint32_t kRouteMessageWindow = 0x8017;

// The route's message events 4..10: text, extra word and code of window 0x17.
struct RouteMessage {
    uint32_t text;
    uint32_t extra;
    int16_t code;
};
constexpr RouteMessage kRouteMessages[] = {
    {0x803098D8, 0x80303B10, 215}, {0x803098B0, 0x80303AF4, 218}, {0x803098C4, 0x80303B00, 119},
    {0x803098EC, 0x80303B24, 130}, {0x80309900, 0, 213},          {0x8030990C, 0, 211},
    {0x80309918, 0, 209},
};

// The cardinal basis of tension s: B[4j + i] multiplies control value j in coefficient i.
void fill_cardinal_basis(uint8_t* rdram, uint32_t basis, float s) {
    const float values[16] = {-s, 2.0f * s, -s, 0.0f, 2.0f - s, s - 3.0f, 0.0f, 1.0f,
                              s - 2.0f, 3.0f - 2.0f * s, s, 0.0f, s, -s, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 16; ++i) qv::write_f32(rdram, basis + 4 * i, values[i]);
}

// The spline value at t of four control values, with the coefficients
// truncated to integers first.
void evaluate_cardinal(uint8_t* rdram, GuestCpuContext* ctx, uint32_t basis) {
    const float p[4] = {ctx->f32(12), ctx->f32(14), std::bit_cast<float>(ctx->u32(qv::reg::a2)),
                        std::bit_cast<float>(ctx->u32(qv::reg::a3))};
    const float t = std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 4));
    const float t2 = std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 5));
    const float t3 = std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 6));
    auto b = [&](uint32_t i) { return qv::read_f32(rdram, basis + 4 * i); };
    int32_t c[4];
    for (uint32_t i = 0; i < 4; ++i) {
        float sum = b(4 + i) * p[1] + b(i) * p[0];
        sum = sum + b(8 + i) * p[2];
        sum = sum + b(12 + i) * p[3];
        c[i] = qv::trunc_w(sum);
    }
    float value = static_cast<float>(c[1]) * t2 + static_cast<float>(c[0]) * t3;
    value = value + static_cast<float>(c[2]) * t;
    value = value + static_cast<float>(c[3]);
    qv::return_f32(ctx, value);
}

// t of a segment time, and its powers.
struct SplineTime {
    float t, t2, t3;
};
SplineTime spline_time(const uint8_t* rdram, int32_t time, uint32_t length, bool cube_of_square) {
    const float t = static_cast<float>(static_cast<double>(static_cast<float>(time)) / qv::read_f64(rdram, length));
    const float t2 = t * t;
    return {t, t2, cube_of_square ? t2 * t : t * t2};
}

// A path's time advanced by the speed between control points 1 and 2.
int32_t advanced_time(int32_t time, uint8_t speed_a, uint8_t speed_b, uint8_t scale, float t) {
    const float speed = static_cast<float>(speed_a) + static_cast<float>(int32_t{speed_b} - int32_t{speed_a}) * t;
    return qv::trunc_w(speed * static_cast<float>(scale) + static_cast<float>(time));
}

// Time stands still while the level is over or a fade runs.
bool path_time_runs(uint8_t* rdram, GuestCpuContext* ctx) {
    if (gLevelComplete.get(rdram) != 0 || gLevelFailed.get(rdram) != 0) return false;
    qv::call_guest(rdram, ctx, func_802753C0);
    return qv::result_u32(ctx) == 0;
}

// The objective view path's control rows, or false (after the debug print of each one missing).
bool view_rows(uint8_t* rdram, GuestCpuContext* ctx, int32_t level, uint32_t rows[4]) {
    const uint8_t segment = gObjectiveViewSegment.get(rdram);
    bool all = true;
    for (uint32_t j = 0; j < 4; ++j) {
        const uint8_t wanted = static_cast<uint8_t>(segment - 1 + j);
        rows[j] = 0;
        for (uint32_t row = 0; row < ObjectiveViewPoint::kCount && rows[j] == 0; ++row) {
            const uint32_t point = ObjectiveViewPoint::at(row);
            if (qv::read_s32(rdram, point + ObjectiveViewPoint::kLevel) == level &&
                qv::read_u8(rdram, point + ObjectiveViewPoint::kNumber) == wanted) {
                rows[j] = point;
            }
        }
        if (rows[j] == 0) {
            qv::call_guest(rdram, ctx, func_8029A7E4, kViewMissingFormat, kViewMissingFile, kViewMissingText, kViewMissingLine);
            all = false;
        }
    }
    return all;
}

// The route step, step by step.
class RouteStep {
public:
    RouteStep(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, 0x30) {}

    void run() {
        for (uint32_t j = 0; j < 4; ++j) qv::write_u8(rdram_, gRoutePoints.at(j), static_cast<uint8_t>(gRouteSegment.get(rdram_) - 1 + j));
        // A control point no row holds leaves this frame's outputs as they are.
        if (!find_rows()) return;
        time_ = spline_time(rdram_, gRouteTime.get(rdram_), kRouteSegmentLength, true);
        angles();
        position();
        floor();
        gRouteEvent.set(rdram_, 0);
        if (path_time_runs(rdram_, ctx_)) {
            gRouteTime.set(rdram_, advanced_time(gRouteTime.get(rdram_), speed(1), speed(2),
                                                 qv::read_u8(rdram_, header() + RouteHeader::kSpeedScale), time_.t));
        }
        if (gRouteTime.get(rdram_) < kSegmentTime) return;
        segment_end();
        event(qv::read_u8(rdram_, rows_[2] + RoutePoint::kEvent));
    }

private:
    uint32_t header() const { return RouteHeader::at(gRouteHeader.get(rdram_)); }
    uint8_t speed(uint32_t j) const { return qv::read_u8(rdram_, rows_[j] + RoutePoint::kSpeed); }

    uint32_t find_row(uint8_t number, uint8_t phase) const {
        for (uint32_t row = 0; row < RoutePoint::kCount; ++row) {
            const uint32_t point = RoutePoint::at(row);
            if (qv::read_s32(rdram_, point + RoutePoint::kLevel) == gCurrentLevel.get(rdram_) &&
                qv::read_u8(rdram_, point + RoutePoint::kVariant) == gRouteVariant.get(rdram_) &&
                qv::read_u8(rdram_, point + RoutePoint::kNumber) == number && qv::read_u8(rdram_, point + RoutePoint::kPhase) == phase) {
                return point;
            }
        }
        return 0;
    }

    bool find_rows() {
        bool all = true;
        for (uint32_t j = 0; j < 4; ++j) {
            const uint8_t number = qv::read_u8(rdram_, gRoutePoints.at(j));
            rows_[j] = find_row(number, gRoutePhase.get(rdram_));
            if (rows_[j] == 0) rows_[j] = find_row(number, qv::read_u8(rdram_, gRoutePointPhase.at(j)));
            if (rows_[j] == 0) {
                qv::call_guest(rdram_, ctx_, func_8029A7E4, kRouteMissingFormat, kRouteMissingFile, kRouteMissingText, kRouteMissingLine);
                all = false;
            }
        }
        return all;
    }

    float spline(const float p[4]) {
        qv::call_guest(rdram_, ctx_, func_8026A184, p[0], p[1], p[2], p[3], time_.t, time_.t2, time_.t3);
        return qv::result_f32(ctx_);
    }

    // Each angle unwrapped point by point against the one before, then evaluated and scaled.
    void angles() {
        const uint32_t points = frame_.at(0x20);
        for (uint32_t k = 0; k < 3; ++k) {
            for (uint32_t j = 0; j < 4; ++j) {
                qv::write_f32(rdram_, points + 4 * j, static_cast<float>(qv::read_s16(rdram_, rows_[j] + RoutePoint::kAngles + 2 * k)));
            }
            for (uint32_t j = 1; j < 4; ++j) {
                qv::call_guest(rdram_, ctx_, func_8026A2E8, qv::read_f32(rdram_, points + 4 * (j - 1)), points + 4 * j);
            }
            float p[4];
            for (uint32_t j = 0; j < 4; ++j) p[j] = qv::read_f32(rdram_, points + 4 * j);
            const double value = spline(p);
            const uint32_t constants = kRouteAngleConstants + 16 * k;
            const double angle = value / qv::read_f64(rdram_, constants) * qv::read_f64(rdram_, constants + 8);
            qv::write_s16(rdram_, gFocusAngles.at(k), static_cast<int16_t>(qv::trunc_w(angle)));
        }
    }

    void position() {
        for (uint32_t axis = 0; axis < 3; ++axis) {
            float p[4];
            for (uint32_t j = 0; j < 4; ++j) p[j] = static_cast<float>(qv::read_s16(rdram_, rows_[j] + RoutePoint::kPosition + 2 * axis) * 32);
            qv::write_s32(rdram_, gFocusPoint.at(axis), qv::trunc_w(spline(p)));
        }
    }

    void floor() {
        const int16_t floor = qv::read_s16(rdram_, header() + RouteHeader::kFloor);
        if (floor != -1 && qv::read_s32(rdram_, gFocusPoint.at(1)) < floor * 32) qv::write_s32(rdram_, gFocusPoint.at(1), floor * 32);
    }

    // The next segment; the phase's end segment ends the route.
    void segment_end() {
        gRouteTime.set(rdram_, 0);
        const uint8_t segment = static_cast<uint8_t>(gRouteSegment.get(rdram_) + 1);
        gRouteSegment.set(rdram_, segment);
        const uint8_t phase = gRoutePhase.get(rdram_);
        if (phase > 2) return;
        if (segment < qv::read_u8(rdram_, header() + RouteHeader::kEndSegments + phase)) return;
        if (phase == 0) {
            if (gRouteEndAction.get(rdram_) == 1) {
                qv::call_guest(rdram_, ctx_, func_80275270, 0x2000u, 0u, 0.5f);
            } else {
                gCompleteRequest.set(rdram_, 1);
                gPauseRequest.set(rdram_, 1);
            }
        } else if (phase == 1) {
            gFailRequest.set(rdram_, 1);
            gPauseRequest.set(rdram_, 1);
        }
    }

    void event(uint8_t e) {
        switch (e) {
        case 1:
            checkpoint();
            break;
        case 2:
        case 3:
        case 11:
        case 12:
        case 13:
            gRouteEvent.set(rdram_, e);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
            message(e);
            break;
        default:  // 0 and 14 on: nothing
            break;
        }
    }

    // The checkpoint: buildings still standing send the route onto its phase-1 rows.
    void checkpoint() {
        if (gLevelKind.get(rdram_) == 128) {
            gRoutePhase.set(rdram_, 1);
            return;
        }
        qv::call_guest(rdram_, ctx_, func_802C1DD0, 0u);
        if (qv::read_u8(rdram_, Tally::kCurrent + Tally::kBuildingsDestroyed) < gBuildingsTotal.get(rdram_)) {
            gRouteCheckpointMissed.set(rdram_, 1);
            gRoutePhase.set(rdram_, 1);
        }
        gCameraFocusOrbit.set(rdram_, 1);
        gByte_80364A84.set(rdram_, 1);  // the player stands still
    }

    void message(uint8_t e) {
        const RouteMessage& m = kRouteMessages[e - 4];
        gRouteMessageText.set(rdram_, m.text);
        gRouteMessageExtra.set(rdram_, m.extra);
        gRouteMessageCode.set(rdram_, m.code);
        if (!gGameState.get(rdram_).lo_has(0x104)) return;
        qv::call_guest(rdram_, ctx_, func_8026AF6C, kRouteMessageWindow);
        if (e == 10) qv::call_guest(rdram_, ctx_, func_80260DFC);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    uint32_t rows_[4] = {};
    SplineTime time_{};
};

}  // namespace

// Boarding spot: on foot, a parked vehicle of the spot's type inside the
// spot's area and near enough is boarded.
QV_GUEST_FUNCTION(0x802683E0, func_802683E0) {
    if (gVehicleType.get(rdram) != 0 || qv::read_u8(rdram, OnFootInstance::kWalkingOut) != 0) return;
    const uint32_t spot = BoardingSpot::kRow;
    if (qv::read_u8(rdram, spot + BoardingSpot::kLevel) != static_cast<uint32_t>(gCurrentLevel.get(rdram))) return;
    const uint8_t type = qv::read_u8(rdram, spot + BoardingSpot::kType);
    uint32_t record = VehicleRecord::kFirst;
    while (record != gVehicleRecordsEnd.get(rdram) && qv::read_s32(rdram, record + VehicleRecord::kType) != type) {
        record += VehicleRecord::kSize;
    }
    if (record == gVehicleRecordsEnd.get(rdram)) return;
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    const int32_t x = qv::read_s32(rdram, record + VehicleRecord::kX);
    const int32_t y = qv::read_s32(rdram, record + VehicleRecord::kY);
    const int32_t z = qv::read_s32(rdram, record + VehicleRecord::kZ);
    auto corner = [&](uint32_t n, uint32_t axis) {
        return static_cast<int32_t>(qv::read_s16(rdram, spot + BoardingSpot::kCorners + 4 * n + 2 * axis));
    };
    auto inside = [&](uint32_t a, uint32_t b, uint32_t c) {
        qv::call_guest(rdram, ctx, func_802AC4C4, qv::shift_right_arith(x, 5), qv::shift_right_arith(z, 5), corner(a, 0), corner(a, 1),
                       corner(b, 0), corner(b, 1), corner(c, 0), corner(c, 1));
        return qv::result_u32(ctx) != 0;
    };
    if (!inside(0, 1, 2) && !inside(0, 2, 3)) return;
    qv::call_guest(rdram, ctx, func_8026A6F0, x, y, z, qv::read_s32(rdram, gPlayerPos.at(0)), qv::read_s32(rdram, gPlayerPos.at(1)),
                   qv::read_s32(rdram, gPlayerPos.at(2)));
    if (qv::result_s32(ctx) < qv::read_s16(rdram, spot + BoardingSpot::kLimit)) gBoardRequest.set(rdram, type);
}

// Objective view path start of level L.
QV_GUEST_FUNCTION(0x80268664, func_80268664) {
    const int32_t level = ctx->s32(qv::reg::a0);
    gObjectiveView.set(rdram, 0);
    gObjectiveViewHeader.set(rdram, 0);
    for (uint32_t row = 0; row < ObjectiveViewHeader::kCount; ++row) {
        if (qv::read_s32(rdram, ObjectiveViewHeader::at(row) + ObjectiveViewHeader::kLevel) != level) continue;
        gObjectiveView.set(rdram, 1);
        gObjectiveViewHeader.set(rdram, static_cast<uint8_t>(row));
        fill_cardinal_basis(rdram, gObjectiveViewBasis.address, qv::read_f32(rdram, ObjectiveViewHeader::at(row) + ObjectiveViewHeader::kTension));
        gObjectiveViewTime.set(rdram, 0);
        gObjectiveViewSegment.set(rdram, 1);
        return;
    }
}

// Objective view path step of level L: the offset at the current time, then the time advanced.
QV_GUEST_FUNCTION(0x802688C4, func_802688C4) {
    const int32_t level = ctx->s32(qv::reg::a0);
    if (gObjectiveView.get(rdram) == 0) return;
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    uint32_t rows[4];
    // A control point no row holds leaves this frame's outputs as they are.
    if (!view_rows(rdram, ctx, level, rows)) return;
    const SplineTime time = spline_time(rdram, gObjectiveViewTime.get(rdram), kViewSegmentLength, false);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        float p[4];
        for (uint32_t j = 0; j < 4; ++j) p[j] = static_cast<float>(qv::read_s16(rdram, rows[j] + ObjectiveViewPoint::kOffset + 2 * axis) * 32);
        qv::call_guest(rdram, ctx, func_80268D84, p[0], p[1], p[2], p[3], time.t, time.t2, time.t3);
        qv::write_s32(rdram, gObjectiveViewOffset.at(axis), qv::trunc_w(qv::result_f32(ctx)));
    }
    if (path_time_runs(rdram, ctx)) {
        const uint32_t header = ObjectiveViewHeader::at(gObjectiveViewHeader.get(rdram));
        gObjectiveViewTime.set(rdram, advanced_time(gObjectiveViewTime.get(rdram), qv::read_u8(rdram, rows[1] + ObjectiveViewPoint::kSpeed),
                                                    qv::read_u8(rdram, rows[2] + ObjectiveViewPoint::kSpeed),
                                                    qv::read_u8(rdram, header + ObjectiveViewHeader::kSpeedScale), time.t));
    }
    if (gObjectiveViewTime.get(rdram) >= kSegmentTime) {
        gObjectiveViewTime.set(rdram, 0);
        gObjectiveViewSegment.set(rdram, static_cast<uint8_t>(gObjectiveViewSegment.get(rdram) + 1));
    }
}

// Spline value with the objective view basis (f12, f14, a2, a3 = P0..P3; stack: t, t^2, t^3).
QV_GUEST_FUNCTION(0x80268D84, func_80268D84) { evaluate_cardinal(rdram, ctx, gObjectiveViewBasis.address); }

// The same with the route basis.
QV_GUEST_FUNCTION(0x8026A184, func_8026A184) { evaluate_cardinal(rdram, ctx, gRouteBasis.address); }

// Route query of level L: 1 and the end action set when the level has a route.
QV_GUEST_FUNCTION(0x80268EE8, func_80268EE8) {
    const int32_t level = ctx->s32(qv::reg::a0);
    for (uint32_t row = 0; row < RouteHeader::kCount; ++row) {
        if (qv::read_s32(rdram, RouteHeader::at(row) + RouteHeader::kLevel) != level) continue;
        gRouteEndAction.set(rdram, qv::read_u8(rdram, RouteHeader::at(row) + RouteHeader::kEndAction));
        qv::return_u32(ctx, 1);
        return;
    }
    qv::return_u32(ctx, 0);
}

// Route start: the variant by the requested state, the header of level and
// variant (row 0 when none holds them), the basis and a fresh phase 0.
QV_GUEST_FUNCTION(0x80268F54, func_80268F54) {
    gRouteVariant.set(rdram, gGameStatePending.get(rdram) == state_lo(0x800) ? 0 : 1);
    gRouteHeader.set(rdram, 0);
    for (uint32_t row = 0; row < RouteHeader::kCount; ++row) {
        const uint32_t header = RouteHeader::at(row);
        if (qv::read_s32(rdram, header + RouteHeader::kLevel) == gCurrentLevel.get(rdram) &&
            qv::read_u8(rdram, header + RouteHeader::kVariant) == gRouteVariant.get(rdram)) {
            gRouteHeader.set(rdram, static_cast<uint8_t>(row));
            break;
        }
    }
    const uint32_t header = RouteHeader::at(gRouteHeader.get(rdram));
    fill_cardinal_basis(rdram, gRouteBasis.address, qv::read_f32(rdram, header + RouteHeader::kTension));
    gRouteHeightMark.set(rdram, qv::read_s16(rdram, header + RouteHeader::kHeightMark) * 32);
    gRouteTime.set(rdram, 0);
    gRouteSegment.set(rdram, 1);
    for (uint32_t j = 0; j < 4; ++j) qv::write_u8(rdram, gRoutePointPhase.at(j), 0);
    gRoutePhase.set(rdram, 0);
    gRouteCheckpointMissed.set(rdram, 0);
    gCameraFocusOrbit.set(rdram, 0);
}

// Route step, every frame of level object C.
QV_GUEST_FUNCTION(0x80269258, func_80269258) {
    RouteStep step(rdram, ctx);
    step.run();
}

// Angle unwrap (f12 = reference, a1 = address of the angle): at most one correction.
QV_GUEST_FUNCTION(0x8026A2E8, func_8026A2E8) {
    const float reference = ctx->f32(12);
    const uint32_t address = ctx->u32(qv::reg::a1);
    const float value = qv::read_f32(rdram, address);
    const float d = value - reference;
    if (static_cast<double>(d) > qv::read_f64(rdram, kUnwrapAbove)) {
        qv::write_f32(rdram, address, static_cast<float>(static_cast<double>(value) - qv::read_f64(rdram, kUnwrapDown)));
    } else if (qv::read_f64(rdram, kUnwrapBelow) > static_cast<double>(d)) {
        qv::write_f32(rdram, address, static_cast<float>(static_cast<double>(value) + qv::read_f64(rdram, kUnwrapUp)));
    }
}

// Decimal text (a0 = value, a1 = buffer), without leading zeros.
QV_GUEST_FUNCTION(0x8026A378, func_8026A378) {
    int32_t value = ctx->s32(qv::reg::a0);
    uint32_t out = ctx->u32(qv::reg::a1);
    bool started = false;
    for (int32_t divisor = 100000000; divisor != 0; divisor /= 10) {
        const int32_t digit = value / divisor;
        if (started || digit != 0) {
            qv::write_u8(rdram, out++, static_cast<uint8_t>('0' + digit));
            started = true;
        }
        value -= digit * divisor;
    }
    if (!started) qv::write_u8(rdram, out++, '0');
    qv::write_u8(rdram, out, 0);
}

// Pivot matrix (a0..a2 = pivot, a3 = angle about z, stack: angle about y,
// the Mtx): a rotation about the pivot, as a fixed-point matrix.
QV_GUEST_FUNCTION(0x8026A454, func_8026A454) {
    const float x = static_cast<float>(static_cast<int16_t>(ctx->u32(qv::reg::a0)));
    const float y = static_cast<float>(static_cast<int16_t>(ctx->u32(qv::reg::a1)));
    const float z = static_cast<float>(static_cast<int16_t>(ctx->u32(qv::reg::a2)));
    const int16_t angle_z = static_cast<int16_t>(ctx->u32(qv::reg::a3));
    const int16_t angle_y = static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const uint32_t mtx = qv::guest_arg_u32(rdram, ctx, 5);
    qv::GuestStackFrame frame(rdram, ctx, 0xA0);
    const uint32_t m = frame.at(0x18);
    const uint32_t step = frame.at(0x58);
    qv::call_guest(rdram, ctx, guTranslateF, m, -x, -y, -z);
    const float z_degrees = static_cast<float>(static_cast<double>(angle_z) / qv::read_f64(rdram, kPivotZDivisor));
    qv::call_guest(rdram, ctx, guRotateF, step, z_degrees, 0.0f, 0.0f, 1.0f);
    qv::call_guest(rdram, ctx, guMtxCatF, m, step, m);
    const float y_degrees = static_cast<float>(static_cast<double>(angle_y) / qv::read_f64(rdram, kPivotYDivisor));
    qv::call_guest(rdram, ctx, guRotateF, step, y_degrees, 0.0f, 1.0f, 0.0f);
    qv::call_guest(rdram, ctx, guMtxCatF, m, step, m);
    qv::call_guest(rdram, ctx, guTranslateF, step, x, y, z);
    qv::call_guest(rdram, ctx, guMtxCatF, m, step, m);
    qv::call_guest(rdram, ctx, guMtxF2L, m, mtx);
}
