// Placing things on the level-select globe: an angle difference wrapped into
// a half-open range, a latitude and longitude turned into a point on a
// sphere, and the four vertices of a square marker lying tangent to the
// sphere at a point (for a level's angles plus an offset, or for any point).
// They only compute: they write through the pointers they are given.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_records.h"
#include "translated/objects/object_records.h"

namespace {

// The fold of a latitude beyond a pole and the wrap of the longitude (doubles
// of the front-end segment's data).
constexpr uint32_t kLatitudeUpper = 0x802104C0;  // a latitude >= it is folded
constexpr uint32_t kLatitudeLower = 0x802104C8;  // a latitude < it is folded
constexpr uint32_t kFoldPivot = 0x802104D0;
constexpr uint32_t kFoldHigh = 0x802104D8;  // folded latitude = this - latitude at or above the pivot
constexpr uint32_t kFoldLow = 0x802104E0;   // below it
constexpr uint32_t kFoldTurn = 0x802104E8;  // added to the longitude of a folded latitude
constexpr uint32_t kLongitudeHigh = 0x802104F0, kLongitudeHighWrap = 0x802104F8;
constexpr uint32_t kLongitudeLow = 0x80210500, kLongitudeLowWrap = 0x80210508;
// Angle scales of the three coordinates.
constexpr uint32_t kXLongitudeScale = 0x80210510, kXLatitudeScale = 0x80210518;
constexpr uint32_t kYLatitudeScale = 0x80210520;
constexpr uint32_t kZLongitudeScale = 0x80210528, kZLatitudeScale = 0x80210530;

// The marker's two scale divisors: below the double the float stands in.
constexpr uint32_t kFirstDivisorFloor = 0x802104A0, kFirstDivisorSubstitute = 0x802104A8;
constexpr uint32_t kSecondDivisorFloor = 0x802104B0, kSecondDivisorSubstitute = 0x802104B8;
constexpr float kMarkerTurn = 45.0f;  // degrees about the point's own axis

constexpr uint32_t kMarkerSphereRadius = 0x80210498;  // f32

float angle_times(const uint8_t* rdram, float angle, uint32_t scale) {
    return static_cast<float>(double{angle} * qv::read_f64(rdram, scale));
}

float guest_trig(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* function, float angle) {
    qv::call_guest(rdram, ctx, function, angle);
    return qv::result_f32(ctx);
}

float guest_sqrtf(uint8_t* rdram, GuestCpuContext* ctx, float value) {
    qv::call_guest(rdram, ctx, sqrtf, value);
    return qv::result_f32(ctx);
}

// A vertex coordinate: the float truncated toward zero, its low 16 bits stored.
void store_coordinate(uint8_t* rdram, uint32_t address, float value) {
    qv::write_u16(rdram, address, static_cast<uint16_t>(qv::trunc_w(value)));
}

struct Vec3 {
    float x, y, z;
};

// |v| / 50 x 2 / size in double precision, the substitute below the floor.
float marker_divisor(uint8_t* rdram, GuestCpuContext* ctx, Vec3 v, float size, uint32_t floor, uint32_t substitute) {
    const float length = guest_sqrtf(rdram, ctx, (v.x * v.x + v.y * v.y) + v.z * v.z);
    const auto divisor = static_cast<float>(double{length} / 50.0 * 2.0 / double{size});
    return qv::read_f64(rdram, floor) > double{divisor} ? qv::read_f32(rdram, substitute) : divisor;
}

class MarkerSquare {
public:
    MarkerSquare(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {}

    void run(uint32_t vertices, Vec3 p, uint32_t width, uint32_t height, float size, bool flip);

private:
    static constexpr uint32_t kFrameSize = 0xF0;
    static constexpr uint32_t kRotation = 0xA0;     // 4 x 4 floats
    static constexpr uint32_t kTransformed = 0x94;  // x, y, z of a transformed corner

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
};

void MarkerSquare::run(uint32_t vertices, Vec3 p, uint32_t width, uint32_t height, float size, bool flip) {
    const Vec3 a{-p.z, 0.0f, p.x};
    const Vec3 b{p.x * p.y, -(p.z * p.z + p.x * p.x), p.y * p.z};
    const float s1 = marker_divisor(rdram_, ctx_, a, size, kFirstDivisorFloor, kFirstDivisorSubstitute);
    const Vec3 t1{a.x / s1, a.y / s1, a.z / s1};
    const float s2 = marker_divisor(rdram_, ctx_, b, size, kSecondDivisorFloor, kSecondDivisorSubstitute);
    const Vec3 t2{b.x / s2, b.y / s2, b.z / s2};

    const uint32_t rotation = frame_.at(kRotation);
    qv::call_guest(rdram_, ctx_, guRotateF, rotation, kMarkerTurn, p.x, p.y, p.z);
    const Vec3 corners[4] = {{p.x + t1.x, p.y + t1.y, p.z + t1.z},
                             {p.x + t2.x, p.y + t2.y, p.z + t2.z},
                             {p.x - t1.x, p.y - t1.y, p.z - t1.z},
                             {p.x - t2.x, p.y - t2.y, p.z - t2.z}};
    const uint32_t out = frame_.at(kTransformed);
    for (uint32_t k = 0; k < 4; ++k) {
        qv::call_guest(rdram_, ctx_, guMtxXFMF, rotation, corners[k].x, corners[k].y, corners[k].z, out, out + 4,
                       out + 8);
        const uint32_t vertex = ObjectVtx::at(vertices, k);
        store_coordinate(rdram_, vertex + ObjectVtx::kX, qv::read_f32(rdram_, out));
        store_coordinate(rdram_, vertex + ObjectVtx::kY, qv::read_f32(rdram_, out + 4));
        store_coordinate(rdram_, vertex + ObjectVtx::kZ, qv::read_f32(rdram_, out + 8));
    }

    // s10.5 texture coordinates of the picture's last texel; a side of 0 gives -64.
    const auto s = static_cast<uint16_t>(static_cast<int32_t>(width - 1) << 6);
    const auto v = static_cast<uint16_t>(static_cast<int32_t>(height - 1) << 6);
    const uint16_t texture[4][2] = {{0, v}, {s, v}, {s, 0}, {0, 0}};
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t vertex = ObjectVtx::at(vertices, k);
        qv::write_u16(rdram_, vertex + ObjectVtx::kS, texture[k][0]);
        qv::write_u16(rdram_, vertex + ObjectVtx::kT, flip ? texture[3 - k][1] : texture[k][1]);
    }
}

}  // namespace

// f0 = f14 - f12 wrapped once into [-h, h), h the float in a2.
QV_GUEST_FUNCTION(0x801FD6B8, func_801FD6B8) {
    const float a = ctx->f32(12), b = ctx->f32(14);
    const float h = std::bit_cast<float>(ctx->u32(qv::reg::a2));
    const float d = b - a;
    float result = d;
    if (!(-h <= d && d < h)) result = d >= h ? d - (h + h) : d + (h + h);
    qv::return_f32(ctx, result);
}

// The point of latitude *a0 and longitude *a1 (degrees, folded in place) on
// a sphere of radius sp + 20, into the floats at a2, a3 and sp + 16.
QV_GUEST_FUNCTION(0x801FD484, func_801FD484) {
    const uint32_t latitude = ctx->u32(qv::reg::a0), longitude = ctx->u32(qv::reg::a1);
    const uint32_t x_out = ctx->u32(qv::reg::a2), y_out = ctx->u32(qv::reg::a3);
    const uint32_t z_out = qv::guest_arg_u32(rdram, ctx, 4);
    const float radius = std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 5));

    const double lat = qv::read_f32(rdram, latitude);
    if (lat >= qv::read_f64(rdram, kLatitudeUpper) || lat < qv::read_f64(rdram, kLatitudeLower)) {
        const uint32_t fold = lat >= qv::read_f64(rdram, kFoldPivot) ? kFoldHigh : kFoldLow;
        qv::write_f32(rdram, latitude, static_cast<float>(qv::read_f64(rdram, fold) - lat));
        qv::write_f32(rdram, longitude,
                      static_cast<float>(double{qv::read_f32(rdram, longitude)} + qv::read_f64(rdram, kFoldTurn)));
    }
    const double lon = qv::read_f32(rdram, longitude);
    if (lon >= qv::read_f64(rdram, kLongitudeHigh)) {
        qv::write_f32(rdram, longitude, static_cast<float>(lon - qv::read_f64(rdram, kLongitudeHighWrap)));
    } else if (lon < qv::read_f64(rdram, kLongitudeLow)) {
        qv::write_f32(rdram, longitude, static_cast<float>(lon + qv::read_f64(rdram, kLongitudeLowWrap)));
    }

    const float phi = qv::read_f32(rdram, latitude), lambda = qv::read_f32(rdram, longitude);
    const float c1 = guest_trig(rdram, ctx, func_80257514, angle_times(rdram, -lambda, kXLongitudeScale));
    const float c2 = guest_trig(rdram, ctx, func_80257514, angle_times(rdram, phi, kXLatitudeScale));
    qv::write_f32(rdram, x_out, (c1 * c2) * radius);
    qv::write_f32(rdram, y_out, radius * guest_trig(rdram, ctx, func_802574F0, angle_times(rdram, phi, kYLatitudeScale)));
    const float s1 = guest_trig(rdram, ctx, func_802574F0, angle_times(rdram, -lambda, kZLongitudeScale));
    const float c3 = guest_trig(rdram, ctx, func_80257514, angle_times(rdram, phi, kZLatitudeScale));
    qv::write_f32(rdram, z_out, (s1 * c3) * radius);
}

// The four vertices at a0 of a square marker tangent to the sphere at the
// point (a1, a2, a3), turned 45 degrees about it: picture w x h (sp + 16,
// sp + 20), size sp + 24, t flipped when sp + 28 is set.
QV_GUEST_FUNCTION(0x801FCF38, func_801FCF38) {
    const uint32_t vertices = ctx->u32(qv::reg::a0);
    const Vec3 p{std::bit_cast<float>(ctx->u32(qv::reg::a1)), std::bit_cast<float>(ctx->u32(qv::reg::a2)),
                 std::bit_cast<float>(ctx->u32(qv::reg::a3))};
    const uint32_t width = qv::guest_arg_u32(rdram, ctx, 4) & 0xFF;
    const uint32_t height = qv::guest_arg_u32(rdram, ctx, 5) & 0xFF;
    const float size = std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 6));
    const bool flip = (qv::guest_arg_u32(rdram, ctx, 7) & 0xFF) != 0;
    MarkerSquare(rdram, ctx).run(vertices, p, width, height, size, flip);
}

// The marker of level a1 at its angles plus the offsets a2 (latitude) and a3
// (longitude), on the marker sphere; the picture, size and flip as for
// func_801FCF38.
QV_GUEST_FUNCTION(0x801FCE74, func_801FCE74) {
    const uint32_t vertices = ctx->u32(qv::reg::a0);
    const uint32_t menu = LevelMenuRecord::at(ctx->u32(qv::reg::a1) & 0xFF);
    const float latitude_offset = std::bit_cast<float>(ctx->u32(qv::reg::a2));
    const float longitude_offset = std::bit_cast<float>(ctx->u32(qv::reg::a3));
    const uint32_t width = qv::guest_arg_u32(rdram, ctx, 4) & 0xFF;
    const uint32_t height = qv::guest_arg_u32(rdram, ctx, 5) & 0xFF;
    const uint32_t size = qv::guest_arg_u32(rdram, ctx, 6);
    const uint32_t flip = qv::guest_arg_u32(rdram, ctx, 7) & 0xFF;

    constexpr uint32_t kFrameSize = 0x48;
    constexpr uint32_t kPoint = 0x20, kLatitude = 0x2C, kLongitude = 0x30;  // x, y, z then the angle copies
    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    const uint32_t point = frame.at(kPoint);
    qv::write_f32(rdram, frame.at(kLatitude), qv::read_f32(rdram, menu + LevelMenuRecord::kLatitude) + latitude_offset);
    qv::write_f32(rdram, frame.at(kLongitude),
                  qv::read_f32(rdram, menu + LevelMenuRecord::kLongitude) + longitude_offset);
    qv::call_guest(rdram, ctx, func_801FD484, frame.at(kLatitude), frame.at(kLongitude), point, point + 4, point + 8,
                   qv::read_f32(rdram, kMarkerSphereRadius));
    qv::call_guest(rdram, ctx, func_801FCF38, vertices, qv::read_f32(rdram, point), qv::read_f32(rdram, point + 4),
                   qv::read_f32(rdram, point + 8), width, height, size, flip);
}
