// The level objects of one synthetic level end to end. The level holds every
// kind of level object: all level-data lists, the game-data tables, a ripple
// row, a drift row, a flee spawn, sagging spans, a moving building of each
// motion kind (through a stand-in for the buildings pass), a particle burst
// and a projectile started, and a ghost recorded and replayed. It runs the
// loads in the level start sequence's order, the inits in the level start's
// order, then two frames (draw buffers 0 and 1), each with the updates in the
// frame step's order and guards and the draws in the frame draw's order and
// arguments. The frame records start as a pattern: the frame changes bytes
// only inside the areas of the record being built, the areas do not overlap,
// and the list decodes to known commands whose addresses lie in guest RAM.
// Callees outside the level objects are the fixture's fakes, except the
// matrix and float library, the random integers, the key table, the block
// copy and the front end's commit of the run, which run their real bodies.
//
// A second fixture runs the game's own level start, frame step and frame draw
// with their other callees faked and compares the level-object entries they
// reach with the documented lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/frame_step_callees.h"
#include "tests/support/level_objects_fixture.h"
#include "tests/support/level_path_callees.h"
#include "tests/support/ripple_surface_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kCursorWord = 0x80480000;
constexpr uint32_t kStructureEnd = 0x803FB8B0;
constexpr uint32_t kStructures = 0x803F9330;
constexpr uint32_t kRecordOn = 0x8039CA62;
constexpr uint32_t kVblankCount = 0x803156C0;
constexpr uint8_t kPattern = 0xA5;

// The level: one of the five with sagging spans.
constexpr int32_t kFrameLevel = 4;
constexpr uint32_t kSpanData = 0x80460000;        // the level data record of span n at + 0x100 n
constexpr uint32_t kBurstKindData = 0x80462000;   // burst kind 0, its animations from + 0x80
constexpr uint32_t kBuildingStates = 0x80464000;  // 16 bytes of motion state per moving building
constexpr int16_t kPushBlockTexture = 0x35;
constexpr int16_t kDriftTexture = 0x77;
constexpr uint32_t kFleeTexture = 1350, kTintTexture = 2712;
constexpr uint32_t kDialTexture = 0x760, kType10Icon = 0x996, kType1Icon = 0x998;
constexpr uint32_t kDialBytes = 3200, kIconBytes = 2048;

struct Area {
    uint32_t offset, size;
};

// A moving building: home in world units, motion kind and parameter.
struct MovingBuilding {
    int32_t x, y, z;
    uint32_t kind, parameter;
};
const MovingBuilding kMovingBuildings[] = {
    {3200, 0, 3200, 1, 7}, {6400, 0, 3200, 2, 7}, {3200, 0, 6400, 3, 1}, {6400, 0, 6400, 4, 7}, {9600, 0, 3200, 5, 7}};

class LevelObjectsFrameTest : public test::RippleSurfaceTest {
protected:
    LevelObjectsFrameTest() {
        gCurrentLevel.set(rdram(), kFrameLevel);
        gLevelKind.set(rdram(), 2);
        write_u8(rdram(), RippleSurfaceRow::at(kRow) + RippleSurfaceRow::kLevel, kFrameLevel);
        write_u8(rdram(), RippleSurfaceRow::at(2) + RippleSurfaceRow::kLevel, 9);
        write_f32(rdram(), 0x8030DA00, static_cast<float>(3.141592653589793 / 180.0));  // degrees to radians

        seed_boxes_and_blocks();
        seed_overlays();
        seed_moving_geometry();
        seed_bursts_and_projectiles();
        fake_world();
    }

    void seed_boxes_and_blocks() {
        // Explosive box kind 0, push block kind 0, refill box kind 0 and their assets.
        const int16_t box_kind[] = {10, -10, 0, 20, -30, 30, 0x11, 0x12, 0x13, 0x14, 96, 128};
        for (uint32_t k = 0; k < 12; ++k) write_s16(rdram(), ExplosiveBoxKind::at(0) + 2 * k, box_kind[k]);
        const uint32_t block = PushBlockKind::at(0);
        write_s16(rdram(), block + PushBlockKind::kTextureId, kPushBlockTexture);
        write_u8(rdram(), block + PushBlockKind::kTextureWidth, 32);
        write_u8(rdram(), block + PushBlockKind::kTextureHeight, 32);
        write_s16(rdram(), block + PushBlockKind::kRadius, 96);
        write_s16(rdram(), block + PushBlockKind::kCaptureDistance, 10);
        write_s32(rdram(), block + PushBlockKind::kHoleDepth, 320);
        const int16_t refill_kind[] = {-40, 40, 0, 80, -40, 40, 0x41, 0x42, 40, 3};
        for (uint32_t k = 0; k < 10; ++k) write_s16(rdram(), RefillBoxKind::at(0) + 2 * k, refill_kind[k]);
        write_u8(rdram(), RefillBoxKind::at(0) + RefillBoxKind::kVehicleType, 10);
        for (uint32_t id : {0x11u, 0x12u, 0x13u, 0x14u}) asset_size(id, 0x200);
        asset_size(kPushBlockTexture, 0x800);
        asset_size(0x41, 0x100);
        asset_size(0x42, 0x100);
        for (uint32_t type = 0; type < 20; ++type) {
            write_s16(rdram(), gExplosiveBoxPushCap.at(type), 100);
            write_s16(rdram(), gPushBlockSpeedCap.at(type), 100);
        }
        for (uint32_t type = 0; type < 19; ++type) write_s32(rdram(), gRduPickupRadius.at(type), 10);
    }

    // The flee item, the tint, the burst rings, the gauges, the marker, pointer and locator
    // (no radar: the level's flag byte has neither 0x01 nor 0x80).
    void seed_overlays() {
        seed_bytes(FleeItemSpawn::kFirst, {static_cast<uint8_t>(kFrameLevel), 0});
        seed_halves(FleeItemSpawn::kFirst + FleeItemSpawn::kX, {100, 20, static_cast<uint16_t>(-50)});
        write_vertices(gFleeItemQuad.address, {{-8, 0, -8, 0, 0, 0, 0xFFFFFFFF},
                                               {8, 0, -8, 0, 0x3E0, 0, 0xFFFFFFFF},
                                               {8, 16, 8, 0, 0x3E0, 0x3E0, 0xFFFFFFFF},
                                               {-8, 16, 8, 0, 0, 0x3E0, 0xFFFFFFFF}});
        asset_size(kFleeTexture, 2048);
        asset_size(kTintTexture, 0x800);
        asset_size(kDialTexture, kDialBytes);
        asset_size(kType10Icon, kIconBytes);
        asset_size(kType1Icon, kIconBytes);
        write_f64(rdram(), 0x8030CBA0, 240.0);   // the needle's factor
        write_f64(rdram(), 0x8030CBA8, -120.0);  // and base, degrees
        seed_floats(0x8030C7D8, {1.0f});         // the burst rings' scales and growth
        write_f64(rdram(), 0x8030C7E0, 1.1);
        seed_floats(0x8030C7E8, {2.0f, 0.5f});
        write_f32(rdram(), 0x8030C540, 510.0f);  // the marker's colour ramp
        // The pointer's turn and the locator's angle.
        const std::pair<uint32_t, double> turn[] = {{0x8030C7F0, 1.0},    {0x8030C7F8, 0.0},   {0x8030C800, 0.0},
                                                    {0x8030C808, 0.0},    {0x8030C810, 1.0},   {0x8030C818, 0.0},
                                                    {0x8030C550, 4096.0}, {0x8030C558, 360.0}, {0x8030C560, 180.0}};
        for (const auto& [address, value] : turn) write_f64(rdram(), address, value);
        seed_floats(0x8030C820, {20000.0f, 256.0f});
        gHudAlpha.set(rdram(), 255);
        gTargetDistance.set(rdram(), 1234);
        // Level object B, far from the player, and its nearest target.
        gTrackedObjectMode.set(rdram(), 1);
        seed_words(gRouteObjectPos.at(0), {32000, 0, 32000});
        seed_words(gTargetPoint.at(0), {40000, 0, 40000});
    }

    // The drift row, the sagging spans and the moving buildings' paths and waypoints.
    void seed_moving_geometry() {
        namespace Drift = DriftQuadLevel;
        const uint32_t row = Drift::at(0);
        write_u8(rdram(), row + Drift::kLevel, kFrameLevel);
        const int16_t halves[][2] = {
            {Drift::kXMin, -100},   {Drift::kZMin, -50},     {Drift::kXMax, 100},
            {Drift::kZMax, 50},     {Drift::kHeightMin, 10}, {Drift::kHeightMax, 20},
            {Drift::kSpeedMin, 5},  {Drift::kSpeedMax, 9},   {Drift::kTextureId, kDriftTexture},
            {Drift::kWidthMin, 20}, {Drift::kWidthMax, 40},  {Drift::kDepthMin, 10},
            {Drift::kDepthMax, 30}};
        for (const auto& [field, value] : halves) write_s16(rdram(), row + static_cast<uint32_t>(field), value);
        seed_bytes(row + Drift::kQuadCount, {4});
        seed_bytes(row + Drift::kTextureWidth, {32});
        seed_bytes(row + Drift::kTextureHeight, {16});
        seed_bytes(row + Drift::kAlpha, {0x80});
        asset_size(static_cast<uint32_t>(kDriftTexture), 1024);

        // Span 1 of the level data: 100 x 50 level units from the origin, measured along x.
        seed_halves(kSpanData + 0x100, {0, 0, 100, 0, 100, 50, 0, 50});
        const std::pair<uint32_t, float> weights[] = {{0x8030C7A4, 1.0f}, {0x8030C7D4, 0.5f}};
        for (const auto& [address, weight] : weights) write_f32(rdram(), address, weight);
        write_f64(rdram(), 0x8030C758, 3.14159265358979);
        write_f64(rdram(), 0x8030C750, 6.28318530717959);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(0));

        // Kind 3 follows path 1; kind 4 starts at a waypoint of this level with every exit open.
        write_f32(rdram(), 0x8030CD50, 0.3f);    // the orbit's axis
        write_f64(rdram(), 0x8030CD48, 1000.0);  // the spline's divisor
        const uint32_t path = MotionPath::at(1);
        write_s32(rdram(), path + MotionPath::kPointCount, 4);
        write_f32(rdram(), path + MotionPath::kTension, 0.5f);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t point = path + MotionPath::kPoints + MotionPathPoint::kSize * i;
            write_s16(rdram(), point + MotionPathPoint::kX, static_cast<int16_t>(10 * (i + 1)));
            write_s16(rdram(), point + MotionPathPoint::kAngleX, static_cast<int16_t>(30 * i));
        }
        const uint32_t waypoint = RoamWaypoint::at(0);
        write_u8(rdram(), waypoint + RoamWaypoint::kLevel, kFrameLevel);
        write_s16(rdram(), waypoint + RoamWaypoint::kX, 6400 / 32);
        write_s16(rdram(), waypoint + RoamWaypoint::kZ, 6400 / 32);
        write_u8(rdram(), waypoint + RoamWaypoint::kExits, 15);
        write_s32(rdram(), kBuildingStates + 16 * 3 + 8, -1);  // the roamer has passed no waypoint yet
    }

    // Burst kind 0 (3 particles a frame for 2 frames) and projectile kind 0.
    void seed_bursts_and_projectiles() {
        namespace Kind = BurstKind;
        for (uint32_t k = 0; k < Kind::kKindCount; ++k) write_u32(rdram(), gBurstKinds.at(k), kBurstKindData);
        seed_words(kBurstKindData, {kBurstKindData + 0x80, kBurstKindData + 0x90, kBurstKindData + 0xA0, 20});
        write_s16(rdram(), kBurstKindData + Kind::kSpeed, 64);
        write_s16(rdram(), kBurstKindData + Kind::kSpeedSpread, 8);
        seed_bytes(kBurstKindData + Kind::kLifetime, {30, 4, 16, 8, static_cast<uint8_t>(-2), 3, 2, 40, 3});
        seed_bytes(kBurstKindData + Kind::kColor, {0x11, 0x22, 0x33, 0x44});
        write_u8(rdram(), kBurstKindData + Kind::kTexelSize, 2);
        seed_halves(kBurstKindData + 0x80, {2, 11, 12});
        seed_halves(kBurstKindData + 0x90, {3, 21, 22, 23});
        seed_halves(kBurstKindData + 0xA0, {1, 31});
        write_f32(rdram(), 0x8030DA00, static_cast<float>(3.141592653589793 / 180.0));
        write_f64(rdram(), 0x8030CBB0, 360.0);  // the particles' tilt and heading to degrees
        write_f64(rdram(), 0x8030CBB8, 4096.0);
        write_f64(rdram(), 0x8030CBC0, 360.0);

        write_s16(rdram(), ProjectileKind::at(0) + ProjectileKind::kRadius, 48);
        for (uint32_t q = 0; q < 4; ++q) write_f64(rdram(), gProjectileAngleScale.at(q), 65536.0 / (1 << q));
        write_f64(rdram(), 0x8030CD10, 4096.0);  // the projectiles' angles to degrees
        write_f64(rdram(), 0x8030CD18, 360.0);
        write_f64(rdram(), 0x8030CD20, 2048.0);
        write_f64(rdram(), 0x8030CD28, 180.0);
        write_u16(rdram(), CollisionQuery::field(CollisionQuery::kContactAngleA), CollisionQuery::kNoContactA);
        write_u16(rdram(), CollisionQuery::field(CollisionQuery::kContactAngleB), CollisionQuery::kNoContactB);
    }

    // The world code's side: structures, floors, surfaces and probes that find nothing; the
    // other subsystems' routines the modules reach.
    void fake_world() {
        set_grid(1024, 1024, 10);
        set_frame_cells({0, 1, 2, 0xFFFF});
        calls_.on("func_802CE9A4").effect([](uint8_t* ram, GuestCpuContext*) {
            write_u32(ram, kStructureEnd, kStructures);
        });
        calls_.on("func_802CE9C8", 3);
        calls_.on("func_802CE6F8", 3).effect([](uint8_t*, GuestCpuContext* ctx) {
            ctx->set_u32(reg::v0, static_cast<uint32_t>(ctx->s32(reg::a2)));
        });
        calls_.on({{"func_802AACD4", 5}, {"func_802AAE1C", 5}, {"func_802CE65C", 4}, {"func_802CE4F0", 3},
                   {"func_802CDF94", 1}, {"func_802CE5BC", 6}, {"func_8029B930"},    {"func_802CE3B8", 1},
                   {"func_802A6F6C"},    {"func_802CDB70", 2}, {"func_802CEA68", 2}, {"func_802CDAE8", 2},
                   {"func_802CDA10", 3}, {"func_802AC61C", 5}, {"func_802608C8", 1}, {"func_8029A7E4", 1},
                   {"func_8026205C", 1}, {"func_8026AF6C", 1}, {"func_802BD10C", 1}, {"func_802C1B9C"},
                   {"func_8029DBF0", 1}, {"func_802AC1A0", 1}, {"func_8026A378", 2}, {"func_80259DC8", 18},
                   {"func_80278324", 3}, {"func_802C1F30", 5}});
        calls_.on("func_802AA6D0", 8);
        calls_.on("func_802BCE40");  // no standing target to mark
        calls_.on("func_8026A610", 4).returns(1000);
        calls_.on("func_802AD7D4", 1).returns(0x1000);
        calls_.on("func_802C1EE0", 1).effect([](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::v0, kSpanData + 0x100 * c->u32(reg::a0));
        });
        calls_.on("func_8026A5CC", 3).real();
        calls_.on("func_8026A828", 2).real();  // the random draws, in the order the modules make them
        calls_.on("func_802CE880", 5).real();  // the key table, with the keys the modules use
        calls_.on("func_802CE90C", 1).real();
        calls_.on("func_802CE958", 1).real();
        const std::pair<const char*, int> math[] = {
            {"guTranslateF", 4}, {"guScaleF", 4},  {"guRotateF", 5},   {"guMtxCatF", 3}, {"guMtxF2L", 2},
            {"guMtxXFMF", 7},    {"guMtxCatL", 3}, {"guTranslate", 4}, {"guRotate", 5},  {"guNormalize", 3}};
        for (const auto& [name, words] : math) calls_.on(name, words).real();
        calls_.on("sqrtf", 0, true).real();
    }

    // Lists of the level data block, each in a room of its own: {start, end}.
    std::pair<uint32_t, uint32_t> list(uint32_t offset, std::initializer_list<int16_t> halves) {
        const uint32_t start = level_list(offset, halves);
        return {start, start + 2u * static_cast<uint32_t>(halves.size())};
    }

    // A module entry, marked in the recorded calls so that its callees' lines can be told apart.
    template <class... Args>
    void entry(const char* name, GuestFunction* function, Args... args) {
        calls_.note(std::string("@") + name);
        call_guest(rdram(), ctx(), function, args...);
    }
    template <class... Args>
    void draw(const char* name, GuestFunction* function, Args... args) {
        entry(name, function, kCursorWord, args...);
    }

    // The vehicle modules' side of the driven update: a burst and a projectile started.
    void vehicle_starts() {
        entry("func_80288284", func_80288284, 0u, 320, 64, -320, 0);
        started_.push_back(result_u32(ctx()));
        entry("func_80292288", func_80292288, 640u, 3200, 64, 3200, 3264, 64, 3200, 0u, 420u);
        started_.push_back(result_u32(ctx()));
    }

    // The buildings pass: each moving building takes the next matrix slot and one command of each list.
    void buildings_pass(uint32_t record) {
        for (uint32_t i = 0; i < std::size(kMovingBuildings); ++i) {
            const MovingBuilding& b = kMovingBuildings[i];
            entry("func_802933A0", func_802933A0, b.x, b.y, b.z, b.kind,
                  record + FrameRecord::kMovingBuildingMatrices + 64 * i, kBuildingStates + 16 * i,
                  record + FrameRecord::kBuildingMainListA + 8 * i, record + FrameRecord::kBuildingMainListB + 8 * i,
                  b.parameter, b.x, b.y, b.z);
        }
    }

    void run_frame(uint32_t buffer, GameState state) {
        gGameState.set(rdram(), state);
        gFrameIndex.set(rdram(), static_cast<uint8_t>(buffer));
        const uint32_t record = FrameRecord::at(buffer);
        const uint32_t type = gVehicleType.get(rdram());
        const bool paused = gPaused.get(rdram()) != 0;
        // The frame step's updates.
        write_s32(rdram(), kVblankCount, read_s32(rdram(), kVblankCount) + 2);
        if (buffer == 0) vehicle_starts();
        if (read_u8(rdram(), kRecordOn) != 0 && !paused) entry("func_80294F00", func_80294F00);
        if (!paused) {
            entry("func_8028F794", func_8028F794, type);
            entry("func_80291FAC", func_80291FAC, type);
            if (!state.lo_has(0x1801)) entry("func_8026FEC4", func_8026FEC4);
            entry("func_80281CE4", func_80281CE4);
        }
        buildings_pass(record);
        entry("func_8027E9B8", func_8027E9B8, buffer);
        if (!paused) {
            entry("func_8028DF14", func_8028DF14, type);
            entry("func_802906C0", func_802906C0, type);
            entry("func_80292830", func_80292830);
            entry("func_8028C874", func_8028C874, type);
        }
        entry("func_802886A0", func_802886A0);
        if (!paused) entry("func_802CF1A4", func_802CF1A4);
        entry("func_80277620", func_80277620, gModeFrames.get(rdram()));
        entry("func_8027D810", func_8027D810, static_cast<uint32_t>(kFrameLevel));

        // The frame draw's level object draws, into the record's main list.
        const bool playing = state.lo_has(0x104);
        const uint32_t start = record + FrameRecord::kMainDisplayList;
        write_u32(rdram(), kCursorWord, start);
        draw("func_8027F1F8", func_8027F1F8, buffer, 0u);
        entry("func_802CEEFC", func_802CEEFC, read_u32(rdram(), kCursorWord), buffer,
              record + FrameRecord::kPickupLists, record + FrameRecord::kPickupMatrices);
        write_u32(rdram(), kCursorWord, result_u32(ctx()));
        draw("func_802701A8", func_802701A8, record);
        draw("func_80281E44", func_80281E44);
        draw("func_8028E9E4", func_8028E9E4, record);
        draw("func_802917B0", func_802917B0, record);
        draw("func_80292EB8", func_80292EB8, record);
        draw("func_8028CB30", func_8028CB30, record);
        draw("func_80288DF0", func_80288DF0, buffer);
        draw("func_80295120", func_80295120, record);
        if (state.hi_has(0x20000010) || state.lo_has(0x3905)) draw("func_80280F34", func_80280F34, buffer);
        draw("func_8027F1F8", func_8027F1F8, buffer, 1u);
        if (gTrackedObjectMode.get(rdram()) != 0) draw("func_8028273C", func_8028273C, buffer);
        if (gByte_80364A68.get(rdram()) != 0 && playing) draw("func_80286C60", func_80286C60, record, buffer, type);
        if (state.hi_has(0x20000000) || state.lo_has(0x0400220C)) draw("func_80278324", func_80278324, record, buffer);
        if (state == state_lo(0x100) && gTrackedObjectMode.get(rdram()) != 0) {
            draw("func_80276E50", func_80276E50, record, buffer, player(0), player(1), player(2));
        }
        if (gByte_80364A6A.get(rdram()) != 0 && playing) draw("func_80287530", func_80287530, record, buffer, type);
        if (gByte_80364A6C.get(rdram()) != 0 && playing) draw("func_80287C68", func_80287C68, record, buffer, type);
        if (playing) draw("func_80282224", func_80282224, type);
        entry("func_80275478", func_80275478, record, kCursorWord, 0u);
        if (state == state_lo(0x4) && gTrackedObjectMode.get(rdram()) != 0) {
            draw("func_80282C80", func_80282C80, record, player(0), player(1), player(2), object_b(0), object_b(1),
                 object_b(2));
        }
        // No radar: the level's flag byte has neither 0x01 nor 0x80.
        list_end_ = read_u32(rdram(), kCursorWord);
    }

    uint32_t player(uint32_t axis) { return read_u32(rdram(), gPlayerPos.at(axis)); }
    uint32_t object_b(uint32_t axis) { return read_u32(rdram(), gRouteObjectPos.at(axis)); }

    // The offsets of a record that differ from the pattern, outside the areas given.
    std::vector<uint32_t> changed_outside(uint32_t buffer, const std::vector<Area>& areas) {
        std::vector<uint32_t> outside;
        const std::vector<uint8_t> bytes = guest_bytes(FrameRecord::at(buffer), FrameRecord::kSize);
        for (uint32_t offset = 0; offset < FrameRecord::kSize; ++offset) {
            if (bytes[offset] == kPattern) continue;
            const bool inside = std::any_of(areas.begin(), areas.end(), [offset](const Area& a) {
                return offset >= a.offset && offset < a.offset + a.size;
            });
            if (!inside) outside.push_back(offset);
        }
        return outside;
    }

    // The entries whose calls drew random numbers, one name per draw, in order.
    std::vector<std::string> random_draws() const {
        std::vector<std::string> drawn;
        std::string current;
        for (const std::string& line : calls_.lines()) {
            if (line.rfind('@', 0) == 0) current = line.substr(1);
            if (line.rfind("func_8026A828(", 0) == 0) drawn.push_back(current);
        }
        return drawn;
    }

    // The key-table calls (put, release, membership) with the entry that made them.
    std::vector<std::pair<std::string, uint32_t>> key_calls_by_entry() const {
        std::vector<std::pair<std::string, uint32_t>> found;
        std::string current;
        for (const std::string& line : calls_.lines()) {
            if (line.rfind('@', 0) == 0) current = line.substr(1);
            for (const char* name : {"func_802CE880(", "func_802CE90C(", "func_802CE958("}) {
                if (line.rfind(name, 0) != 0) continue;
                const size_t open = line.find('(') + 1;
                found.emplace_back(current, static_cast<uint32_t>(std::stoul(line.substr(open), nullptr, 0)));
            }
        }
        return found;
    }

    uint32_t list_end_ = 0;
    std::vector<uint32_t> started_;
};

TEST_F(LevelObjectsFrameTest, TheLoadsInitsUpdatesAndDrawsOfOneLevelMeetAsTheFrameOrdersThem) {
    // The ghost's inits on a kind-2 level started in (0, 0x2000), a best run
    // committed before, and the model the level start sequence loads for it.
    func_80294E30(rdram(), ctx());
    func_80294E88(rdram(), ctx());
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t s = GhostSample::kReplayBuffer + GhostSample::kSize * i;
        write_s32(rdram(), s + GhostSample::kX, 3200 * static_cast<int32_t>(i + 1));
        write_s16(rdram(), s + GhostSample::kTime, static_cast<int16_t>(10 * i));
    }
    gGhostReplayCount.set(rdram(), 2);
    gGhostAvailable.set(rdram(), 1);
    func_80294EB8(rdram(), ctx());
    gWord_803BDB00.set(rdram(), 0x80450000);
    gWord_803BDB04.set(rdram(), 0x80450100);
    gWord_803BDB08.set(rdram(), 0x80450200);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap);  // the ghost's buffers are its own

    // Loads in the level start sequence's order; each takes its blocks from the heap in turn.
    std::vector<uint32_t> heap = {gHeapTop.get(rdram())};
    const auto blocks = list(0x3C, {1, 200, 0, 200, 0, 0});
    call_guest(rdram(), ctx(), func_8028FDA0, blocks.first, blocks.second);
    heap.push_back(gHeapTop.get(rdram()));
    list(0x28, {600, 0, 600, 1});                                              // one pickup {x, y, z, tag}
    seed_words(kSection + 0x10, {0x100, 0x40, 0x200, 0, 0, 0x300, 0, 0x380});  // its model's list offsets
    ctx()->set_u32(reg::t0, kLevelBlock);
    func_802CEAA0(rdram(), ctx());
    heap.push_back(gHeapTop.get(rdram()));
    // One message trigger beyond reach (threshold, code and mode, passes and sound, fired).
    const auto triggers = list(0x58, {30000, 0x0001, 0x0200, 0});
    gWord_803BE6FC.set(rdram(), triggers.first);
    gWord_803BE700.set(rdram(), triggers.second);
    const auto beacons = list(0x34, {300, 0, 300});
    call_guest(rdram(), ctx(), func_8026FBB0, beacons.first, beacons.second);
    heap.push_back(gHeapTop.get(rdram()));
    const auto boxes = list(0x38, {400, 0, 400, 0x0003, 64, 10});
    call_guest(rdram(), ctx(), func_8028D4C0, boxes.first, boxes.second);
    heap.push_back(gHeapTop.get(rdram()));
    const auto refills = list(0x20, {500, 0, 500, 0});
    call_guest(rdram(), ctx(), func_8028C190, refills.first, refills.second);
    heap.push_back(gHeapTop.get(rdram()));

    EXPECT_EQ(gPushBlockCount.get(rdram()), 1);
    EXPECT_EQ(gPickupCount.get(rdram()), 1);
    EXPECT_EQ(gExplosiveBoxCount.get(rdram()), 1);
    EXPECT_EQ(gRefillBoxCount.get(rdram()), 1);
    EXPECT_EQ(heap[1] - heap[0], 0x800u);            // the push block texture
    EXPECT_EQ(gPickupModel.get(rdram()), kSection);  // the pickups' model section, then their buffers
    EXPECT_GT(heap[2], heap[1]);
    EXPECT_GT(heap[3], heap[2]);  // the beacon table
    EXPECT_GE(gRduBeacons.get(rdram()), heap[2]);
    EXPECT_LT(gRduBeacons.get(rdram()), heap[3]);
    EXPECT_GE(heap[4] - heap[3], 4 * 0x200u);  // the box textures, then its vertex block
    EXPECT_EQ(heap[5] - heap[4], 0x100u + 0x100u + 0x80u);
    EXPECT_EQ(read_u32(rdram(), RefillBoxRecord::at(0) + RefillBoxRecord::kVertices), heap[5] - 0x80);

    // The inits in the level start's order, the gauges asked for by the level's vehicles;
    // each init's growth of the heap is its own blocks, one after the other.
    for (qv::GuestVar<uint8_t> wanted : {gByte_80364A69, gByte_80364A6B, gLoadOverlayC}) wanted.set(rdram(), 1);
    struct Init {
        const char* name;
        std::function<void()> run;
        uint32_t growth;  // 0: checked on its own below
    };
    const uint32_t level = kFrameLevel;
    const Init inits[] = {
        {"func_802775C0", [&] { entry("func_802775C0", func_802775C0); }, 2 * 0xC80},  // two image buffers
        {"func_80286A00", [&] { entry("func_80286A00", func_80286A00); }, kDialBytes + 3 * 0x80},
        {"func_802873AC", [&] { entry("func_802873AC", func_802873AC); }, kIconBytes + 0x40},
        {"func_80287AE4", [&] { entry("func_80287AE4", func_80287AE4); }, kIconBytes + 0x40},
        {"func_802821D0", [&] { entry("func_802821D0", func_802821D0); }, 0x800 + 0x800},  // texture and room
        {"func_80282728", [&] { entry("func_80282728", func_80282728); }, 0},
        {"func_80281A70", [&] { entry("func_80281A70", func_80281A70, level); }, 2048},
        {"func_80288220", [&] { entry("func_80288220", func_80288220); }, BurstTextureCache::kRoomBytes},
        {"func_80292240", [&] { entry("func_80292240", func_80292240); }, 0},
        {"func_8027E344", [&] { entry("func_8027E344", func_8027E344, level); }, 0},
        {"func_802807D8", [&] { entry("func_802807D8", func_802807D8, level); }, 1024},
    };
    for (const Init& init : inits) {
        SCOPED_TRACE(init.name);
        const uint32_t before = gHeapTop.get(rdram());
        init.run();
        if (std::string(init.name) == "func_8027E344") {
            // The ripple surface: two vertex buffers, two box blocks, two sub-lists, then its textures.
            EXPECT_EQ(read_u32(rdram(), gRippleVertexBuffers.at(0)), before);
            const uint32_t blocks_in_order[] = {
                read_u32(rdram(), gRippleVertexBuffers.at(0)), read_u32(rdram(), gRippleVertexBuffers.at(1)),
                read_u32(rdram(), gRippleBoxBuffers.at(0)),    read_u32(rdram(), gRippleBoxBuffers.at(1)),
                read_u32(rdram(), gRippleSubLists.at(0)),      read_u32(rdram(), gRippleSubLists.at(1)),
                read_u32(rdram(), gRippleTextures.at(0)),      read_u32(rdram(), gRippleTextures.at(1)),
                read_u32(rdram(), gRippleTextures.at(2))};
            EXPECT_TRUE(std::is_sorted(std::begin(blocks_in_order), std::end(blocks_in_order)));
            EXPECT_EQ(gHeapTop.get(rdram()), read_u32(rdram(), gRippleTextures.at(2)) + 2048);
        } else {
            EXPECT_EQ(gHeapTop.get(rdram()) - before, init.growth);
        }
    }
    EXPECT_EQ(gRippleActive.get(rdram()), 1);
    EXPECT_EQ(gFleeItemCount.get(rdram()), 1);
    for (qv::GuestVar<uint8_t> active : {gByte_80364A68, gByte_80364A6A, gByte_80364A6C}) {
        EXPECT_EQ(active.get(rdram()), 1);
    }

    // Two frames of play on foot, far from every object: (0, 4), then the map state (0, 0x100).
    set_player(-20000, 0, -20000, 0);
    gGameStateHi.set(rdram(), 0);
    gModeFrames.set(rdram(), 10);
    fill_guest(rdram(), FrameRecord::at(0), kPattern, FrameRecord::kSize * FrameRecord::kCount);

    const std::vector<Area> areas = {
        {FrameRecord::kRadarSweepMatrix, 64},
        {FrameRecord::kExplosiveBoxMatrices, 64 * FrameRecord::kExplosiveBoxMatrixRoom},
        {FrameRecord::kPushBlockMatrices, 64 * FrameRecord::kPushBlockMatrixRoom},
        {FrameRecord::kProjectileMatrices, 64 * FrameRecord::kProjectileMatrixRoom},
        {FrameRecord::kMovingBuildingMatrices, 64 * static_cast<uint32_t>(std::size(kMovingBuildings))},
        {FrameRecord::kPickupMatrices, 64 * FrameRecord::kPickupMatrixRoom},
        {FrameRecord::kGhostMatrix, 64},
        {FrameRecord::kTargetPointerMatrix, 64},
        {FrameRecord::kSpriteVertices, 16 * FrameRecord::kSpriteVertexRoom},
        {FrameRecord::kMainDisplayList, FrameRecord::kMainDisplayListEnd - FrameRecord::kMainDisplayList},
        {FrameRecord::kPickupLists, FrameRecord::kPickupListSize * FrameRecord::kPickupListRoom},
        {FrameRecord::kBuildingMainListA, FrameRecord::kBuildingMainListBytes},
        {FrameRecord::kBuildingMainListB, FrameRecord::kBuildingMainListBytes},
    };
    for (size_t a = 0; a < areas.size(); ++a) {
        for (size_t b = a + 1; b < areas.size(); ++b) {
            EXPECT_TRUE(areas[a].offset + areas[a].size <= areas[b].offset ||
                        areas[b].offset + areas[b].size <= areas[a].offset)
                << a << " and " << b;
        }
    }

    const GameState states[] = {state_lo(0x4), state_lo(0x100)};
    for (uint32_t buffer = 0; buffer < 2; ++buffer) {
        SCOPED_TRACE(buffer);
        const std::vector<uint8_t> other = guest_bytes(FrameRecord::at(1 - buffer), FrameRecord::kSize);
        run_frame(buffer, states[buffer]);
        // The pickup drew its sub-list and its matrix into this record's areas.
        const std::vector<uint8_t> untouched(FrameRecord::kPickupListSize, kPattern);
        EXPECT_NE(guest_bytes(FrameRecord::at(buffer) + FrameRecord::kPickupLists, FrameRecord::kPickupListSize),
                  untouched);
        EXPECT_NE(guest_bytes(FrameRecord::at(buffer) + FrameRecord::kPickupMatrices, 64),
                  std::vector<uint8_t>(64, kPattern));
        EXPECT_EQ(guest_bytes(FrameRecord::at(1 - buffer), FrameRecord::kSize), other);
        EXPECT_EQ(changed_outside(buffer, areas), std::vector<uint32_t>{});

        // Each moving building loaded its slot's matrix in both building lists.
        for (uint32_t i = 0; i < std::size(kMovingBuildings); ++i) {
            const uint32_t record = FrameRecord::at(buffer);
            const uint32_t slot = (record + FrameRecord::kMovingBuildingMatrices + 64 * i) & 0x1FFFFFFF;
            EXPECT_EQ(read_u32(rdram(), record + FrameRecord::kBuildingMainListA + 8 * i + 4), slot) << i;
            EXPECT_EQ(read_u32(rdram(), record + FrameRecord::kBuildingMainListB + 8 * i + 4), slot) << i;
        }

        // The list: every command known, every address in guest RAM.
        const uint32_t start = FrameRecord::at(buffer) + FrameRecord::kMainDisplayList;
        ASSERT_GT(list_end_, start);
        ASSERT_LE(list_end_, FrameRecord::at(buffer) + FrameRecord::kMainDisplayListEnd);
        for (uint32_t at = start; at < list_end_; at += 8) {
            const uint32_t w0 = read_u32(rdram(), at), w1 = read_u32(rdram(), at + 4);
            const std::string command = decode_f3d(w0, w1);
            EXPECT_NE(command.rfind("command ", 0), 0u) << command;
            const uint32_t op = w0 >> 24;
            const bool carries_address = op == 0x01 || op == 0x03 || op == 0x04 || op == 0x06 || op == 0xFD ||
                                         (op == 0xBC && (w0 & 0xFF) == 0x06);
            if (!carries_address) continue;
            const uint32_t segment = w1 >> 24;
            EXPECT_TRUE(segment == 0 || segment == 2 || segment == 0x80) << command;
            EXPECT_LT(w1 & 0x00FFFFFF, 0x00800000u) << command;
        }
    }
    // On foot the modules' keys are 0..7, 0x100 + i or 0x10000 + i, each module its own.
    for (const std::string& line : key_table()) {
        const uint32_t key = static_cast<uint32_t>(std::stoul(line.substr(4), nullptr, 0));
        EXPECT_TRUE(key < 8 || (key >= 0x100 && key < 0x200) || (key >= 0x10000 && key < 0x10100)) << line;
    }
    const std::vector<std::pair<std::string, uint32_t>> key_calls = key_calls_by_entry();
    EXPECT_FALSE(key_calls.empty());
    for (const auto& [name, key] : key_calls) {
        const bool push_block = name == "func_802906C0" || name == "func_80291FAC";
        const bool explosive_box = name == "func_8028DF14" || name == "func_8028F794";
        const bool refill_box = name == "func_8028C874";
        EXPECT_TRUE((push_block && key < 8) || (explosive_box && key >= 0x100 && key < 0x200) ||
                    (refill_box && key >= 0x10000 && key < 0x10100))
            << name << " used key " << key;
    }
    // The burst and the projectile started; the burst emitted; the drifting quads drew their
    // random values at their init, before any emission.
    EXPECT_EQ(started_, (std::vector<uint32_t>{1, 1}));
    const std::vector<std::string> draws = random_draws();
    const auto first_emission = std::find(draws.begin(), draws.end(), "func_802886A0");
    ASSERT_NE(first_emission, draws.end());
    EXPECT_NE(std::find(draws.begin(), first_emission, "func_802807D8"), first_emission);
    EXPECT_EQ(std::find(first_emission, draws.end(), "func_802807D8"), draws.end());
    // One sample a frame, and the ghost drawn in both; the run's commit makes it the best run.
    EXPECT_EQ(gGhostRecordCount.get(rdram()), 2);
    EXPECT_EQ(lines_with("func_802AA6D0(").size(), 2u);
    call_guest(rdram(), ctx(), func_80295A20, 1000u);
    EXPECT_EQ(gGhostBestTime.get(rdram()), 1000);
    EXPECT_EQ(gGhostReplayCount.get(rdram()), 2);
    EXPECT_EQ(read_s32(rdram(), GhostSample::kReplayBuffer + GhostSample::kX), -20000);
}

// The game's own level start, frame step and frame draw with every other
// callee faked: the level-object entries they reach, in order, with the
// arguments a0..a3 their documentation gives (fewer where it gives fewer).
constexpr int32_t kPathLevel = 4;
constexpr uint32_t kPathCourse = 0x8039C4B8;
constexpr uint32_t kPathBlock = 0x80480000;
constexpr uint32_t kPathCountWord = 0x80358078;

// Each entry and the number of its documented arguments that the comparison keeps.
const std::map<std::string, size_t, std::less<>> kLevelObjectEntries = {
    // The level start's ghost inits, the target marker reset, the start sequence and the module inits.
    {"func_80294E30", 0},
    {"func_80294E88", 0},
    {"func_80294EB8", 0},
    {"func_80275430", 0},
    {"func_802A1674", 2},
    {"func_802CF628", 0},
    {"func_802775C0", 0},
    {"func_80286A00", 0},
    {"func_802873AC", 0},
    {"func_80287AE4", 0},
    {"func_802821D0", 0},
    {"func_80282728", 0},
    {"func_80281A70", 1},
    {"func_80288220", 0},
    {"func_80292240", 0},
    {"func_8027E344", 1},
    {"func_802807D8", 1},
    // The frame step's updates and its frame draw.
    {"func_80294F00", 0},
    {"func_8028F794", 1},
    {"func_80291FAC", 1},
    {"func_8026FEC4", 0},
    {"func_80281CE4", 0},
    {"func_8027E9B8", 1},
    {"func_8028DF14", 1},
    {"func_802906C0", 1},
    {"func_80292830", 0},
    {"func_8028C874", 1},
    {"func_802886A0", 0},
    {"func_802CF1A4", 0},
    {"func_80277620", 1},
    {"func_8027D810", 1},
    {"func_8024C414", 1},
    // The frame draw's level object draws.
    {"func_8027F1F8", 3},
    {"func_802CEEFC", 4},
    {"func_802701A8", 1},
    {"func_80281E44", 1},
    {"func_8028E9E4", 2},
    {"func_802917B0", 2},
    {"func_80292EB8", 2},
    {"func_8028CB30", 2},
    {"func_80288DF0", 2},
    {"func_80295120", 2},
    {"func_80280F34", 2},
    {"func_8028273C", 2},
    {"func_80286C60", 4},
    {"func_80278324", 1},
    {"func_80276E50", 4},
    {"func_80287530", 4},
    {"func_80287C68", 4},
    {"func_80282224", 2},
    {"func_80275478", 3},
    {"func_80282C80", 4},
    {"func_8028376C", 4},
};

// A recorded line cut to its entry's documented arguments; empty for other callees.
std::string entry_line(const std::string& line) {
    const size_t open = line.find('(');
    const auto entry = kLevelObjectEntries.find(std::string_view(line).substr(0, open));
    if (entry == kLevelObjectEntries.end()) return {};
    size_t end = open + 1;
    for (size_t kept = 0; kept < entry->second; ++kept) {
        end = line.find_first_of(",)", end);
        if (kept + 1 < entry->second) end += 2;  // past ", "
    }
    return line.substr(0, entry->second == 0 ? open + 1 : end) + ")";
}

std::string path_hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, value < 10 ? "%u" : "0x%X", value);
    return text;
}

class LevelObjectsGamePathTest : public test::GuestTest {
protected:
    LevelObjectsGamePathTest() {
        calls_.on(test::mode_switch_callees());
        calls_.on(test::level_start_callees());
        calls_.on(test::frame_step_callees());
        calls_.on(test::frame_draw_callees());
        calls_.on({{"guTranslate", 4}, {"guOrtho", 8}, {"guPerspective", 7}, {"func_8029A7E4"}});
        calls_.on("func_80257490", 2).real();  // the heap's alignment
        calls_.on({{"func_802558C8", 2}, {"func_802559F8", 2}});
        // The ghost's inits run for real: the recorder's switch is theirs.
        for (const char* init : {"func_80294E30", "func_80294E88", "func_80294EB8"}) calls_.on(init).real();
        calls_.on("func_80286038", 1).real();
        // The start sequence: the level's vehicles ask for the three gauge overlays.
        calls_.on("func_802A1674").effect([](uint8_t* r, GuestCpuContext*) {
            gByte_80364A69.set(r, 1);
            gByte_80364A6B.set(r, 1);
            gLoadOverlayC.set(r, 1);
        });
        // The frame draw's two entries that return the list pointer hand it back where it was.
        // The pickups' pointer is noted to show it lies in the frame record's list.
        calls_.on("func_80271FD0").effect([](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, c->u32(reg::a0)); });
        calls_.on("func_802CEEFC").effect([this](uint8_t*, GuestCpuContext* c) {
            pickups_list_ = c->u32(reg::a0);
            c->set_u32(reg::v0, pickups_list_);
        });
        calls_.on("func_80275478").effect([this](uint8_t*, GuestCpuContext* c) { list_word_ = c->u32(reg::a1); });
        calls_.on("func_8024C414").real();

        gCurrentLevel.set(rdram(), kPathLevel);
        write_u8(rdram(), LevelMission::at(kPathLevel) + LevelMission::kKind, 2);
        gSaveSlot.set(rdram(), 1);
        write_u8(rdram(), SaveSlotRecord::at(1) + SaveSlotRecord::kLevelGrade + kPathLevel, 3);  // finished before
        gWord_803643C8.set(rdram(), ObjectTypeRecord::kRoomFirst);
        gWord_803643CC.set(rdram(), ObjectTypeRecord::kRoomFirst);
        gWindowNextId.set(rdram(), -1);
        gWindowScale.set(rdram(), 1.0f);
        seed_words(gRouteObjectPos.at(0), {0x400, 0x500, 0x600});
    }

    // The mode switch into the level, then the level start from (0, 0x2000).
    void start_level() {
        gGameStatePending.set(rdram(), state_lo(0x2000));
        func_80255DC8(rdram(), ctx());
        heap_start_ = gHeapTop.get(rdram());
        calls_.on("func_8025615C", 3).effect([this](uint8_t* r, GuestCpuContext* c) {
            data_block_ = c->u32(reg::a1);
            write_u32(r, c->u32(reg::a2), 0x100);
        });
        calls_.clear();
        call_guest(rdram(), ctx(), func_80256A34, kPathCourse);
        seed_words(gPlayerPos.at(0), {0x100, 0x200, 0x300});  // where the player has gone since the start
    }

    // One frame step in the state given; the frame built is the other buffer's.
    // The pickups' call, whose a0 is the list pointer itself: inside the list of the record built.
    std::string pickups_line(uint32_t buffer) {
        const uint32_t record = FrameRecord::at(buffer);
        EXPECT_GE(pickups_list_, record + FrameRecord::kMainDisplayList);
        EXPECT_LT(pickups_list_, record + FrameRecord::kMainDisplayListEnd);
        return "func_802CEEFC(" + path_hex(pickups_list_) + ", " + path_hex(buffer) + ", " +
               path_hex(record + FrameRecord::kPickupLists) + ", " + path_hex(record + FrameRecord::kPickupMatrices) +
               ")";
    }

    void frame(GameState state, bool paused) {
        calls_.clear();
        gGameState.set(rdram(), state);
        gGameStatePending.set(rdram(), GameState{});
        gPaused.set(rdram(), paused ? 1 : 0);
        gModeFrames.set(rdram(), 10);
        call_guest(rdram(), ctx(), func_802475D8);
    }

    // The level-object entries of the recorded calls, the list pointer's word as "&ptr".
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const std::string& line : calls_.lines()) {
            std::string kept = entry_line(line);
            if (kept.empty()) continue;
            const std::string word = path_hex(list_word_);
            for (size_t at = kept.find(word); list_word_ != 0 && at != std::string::npos; at = kept.find(word, at)) {
                kept.replace(at, word.size(), "&ptr");
            }
            out.push_back(kept);
        }
        return out;
    }

    test::CallRecorder calls_;
    uint32_t heap_start_ = 0, data_block_ = 0, list_word_ = 0, pickups_list_ = 0;
};

TEST_F(LevelObjectsGamePathTest, AKindTwoLevelStartedFromTheStartStateRunsTheGhostInitsAndTheModuleInitsInOrder) {
    start_level();
    const std::string level = path_hex(kPathLevel);
    EXPECT_TRUE(test::same_calls(
        entries(), {"func_80294E30()", "func_80294E88()", "func_80294EB8()", "func_80275430()",
                    "func_802A1674(" + path_hex(data_block_) + ", " + path_hex(kPathCourse) + ")", "func_802CF628()",
                    "func_802775C0()", "func_80286A00()", "func_802873AC()", "func_80287AE4()", "func_802821D0()",
                    "func_80282728()", "func_80281A70(" + level + ")", "func_80288220()", "func_80292240()",
                    "func_8027E344(" + level + ")", "func_802807D8(" + level + ")"}));
    EXPECT_EQ(gByte_8039CA62.get(rdram()), 1);  // recording armed
    EXPECT_EQ(gByte_8039CA61.get(rdram()), 0);  // no best run to replay yet

    // The mode switch kept the ghost buffers (0x80055400..0x80075400) out of the heap.
    EXPECT_GE(heap_start_, GhostSample::kRecordBuffer + 0x10000);
    EXPECT_GE(data_block_, heap_start_);
}

TEST_F(LevelObjectsGamePathTest, TheFrameStepReachesTheUpdatesAndDrawsInTheirOrderUnderTheirGuards) {
    start_level();
    gTrackedObjectMode.set(rdram(), 1);
    for (qv::GuestVar<uint8_t> active : {gByte_80364A68, gByte_80364A6A, gByte_80364A6C}) active.set(rdram(), 1);
    gVehicleType.set(rdram(), 3);

    // Playing (0, 4), not paused, buffer 0 built: every update, and the draws of play.
    gFrameIndex.set(rdram(), 1);
    frame(state_lo(0x4), false);
    const std::string r0 = path_hex(FrameRecord::at(0));
    EXPECT_TRUE(test::same_calls(entries(), {"func_80294F00()",
                                             "func_8028F794(3)",
                                             "func_80291FAC(3)",
                                             "func_8026FEC4()",
                                             "func_80281CE4()",
                                             "func_8027E9B8(0)",
                                             "func_8028DF14(3)",
                                             "func_802906C0(3)",
                                             "func_80292830()",
                                             "func_8028C874(3)",
                                             "func_802886A0()",
                                             "func_802CF1A4()",
                                             "func_80277620(0xA)",
                                             "func_8027D810(4)",
                                             "func_8024C414(" + r0 + ")",
                                             "func_8027F1F8(&ptr, 0, 0)",
                                             pickups_line(0),
                                             "func_802701A8(&ptr)",
                                             "func_80281E44(&ptr)",
                                             "func_8028E9E4(&ptr, " + r0 + ")",
                                             "func_802917B0(&ptr, " + r0 + ")",
                                             "func_80292EB8(&ptr, " + r0 + ")",
                                             "func_8028CB30(&ptr, " + r0 + ")",
                                             "func_80288DF0(&ptr, 0)",
                                             "func_80295120(&ptr, " + r0 + ")",
                                             "func_80280F34(&ptr, 0)",
                                             "func_8027F1F8(&ptr, 0, 1)",
                                             "func_8028273C(&ptr, 0)",
                                             "func_80286C60(&ptr, " + r0 + ", 0, 3)",
                                             "func_80278324(&ptr)",
                                             "func_80287530(&ptr, " + r0 + ", 0, 3)",
                                             "func_80287C68(&ptr, " + r0 + ", 0, 3)",
                                             "func_80282224(&ptr, 3)",
                                             "func_80275478(" + r0 + ", &ptr, 0)",
                                             "func_80282C80(&ptr, " + r0 + ", 0x100, 0x200)"}));

    // Paused in the map state (0, 0x100), buffer 1 built: only the updates that run while
    // paused; the player locator instead of the pointer; the marker may revisit (window 0x49).
    gWindowCurrentId.set(rdram(), 0x49);
    frame(state_lo(0x100), true);
    const std::string r1 = path_hex(FrameRecord::at(1));
    EXPECT_TRUE(test::same_calls(entries(), {"func_8027E9B8(1)",
                                             "func_802886A0()",
                                             "func_80277620(0xA)",
                                             "func_8027D810(4)",
                                             "func_8024C414(" + r1 + ")",
                                             "func_8027F1F8(&ptr, 1, 0)",
                                             pickups_line(1),
                                             "func_802701A8(&ptr)",
                                             "func_80281E44(&ptr)",
                                             "func_8028E9E4(&ptr, " + r1 + ")",
                                             "func_802917B0(&ptr, " + r1 + ")",
                                             "func_80292EB8(&ptr, " + r1 + ")",
                                             "func_8028CB30(&ptr, " + r1 + ")",
                                             "func_80288DF0(&ptr, 1)",
                                             "func_80295120(&ptr, " + r1 + ")",
                                             "func_80280F34(&ptr, 1)",
                                             "func_8027F1F8(&ptr, 1, 1)",
                                             "func_8028273C(&ptr, 1)",
                                             "func_80286C60(&ptr, " + r1 + ", 1, 3)",
                                             "func_80276E50(&ptr, " + r1 + ", 1, 0x100)",
                                             "func_80287530(&ptr, " + r1 + ", 1, 3)",
                                             "func_80287C68(&ptr, " + r1 + ", 1, 3)",
                                             "func_80282224(&ptr, 3)",
                                             "func_80275478(" + r1 + ", &ptr, 1)"}));
}

// The radar belongs to levels whose flag byte has bit 0x01 or 0x80: a level of kind 0x80 in play.
TEST_F(LevelObjectsGamePathTest, TheRadarIsDrawnLastOnALevelOfKind0x80InPlay) {
    write_u8(rdram(), LevelMission::at(kPathLevel) + LevelMission::kKind, 0x80);
    start_level();
    gTrackedObjectMode.set(rdram(), 1);
    frame(state_lo(0x4), false);
    const std::vector<std::string> reached = entries();
    ASSERT_GE(reached.size(), 2u);
    const std::string r = path_hex(FrameRecord::at(gFrameIndex.get(rdram())));
    const std::string fb = path_hex(gFrameIndex.get(rdram()));
    EXPECT_EQ(reached[reached.size() - 2], "func_80282C80(&ptr, " + r + ", 0x100, 0x200)");
    EXPECT_EQ(reached.back(), "func_8028376C(&ptr, " + r + ", " + fb + ", 0x100)");
}

}  // namespace
}  // namespace qv
