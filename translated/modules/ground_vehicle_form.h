// The ground-vehicle form: one body for the modules of the ground vehicles
// that share an instance layout, exit check, exit, parked update, rider
// hooks, draw and driven-update skeleton, each driven by a constant row of
// its type. A module keeps its row and its thin entries; the steps that
// differ by type (the control step, the enter's channels, the own fields at
// init) are the module's own and reach the form through the row's routines
// and the entries' hooks.
//
// gp holds the type's VehicleMotion while any of these run.
#pragma once

#include <cstdint>
#include <functional>

#include "core/guest/guest_toolkit.h"
#include "translated/modules/module_layout.h"

namespace GroundVehicleForm {

// The building bounce: the speed v is put back the other way with its
// magnitude held in [least, most] (0: no upper bound; a speed of 0 counts
// as forward), then halved by an arithmetic shift when `halve` is set.
struct BounceRule {
    int16_t reverse_least, reverse_most;
    int16_t forward_least, forward_most;
    bool halve;
};
int32_t bounced_speed(const BounceRule& rule, int32_t speed);

// The turn rate into s3: fixed values, or the speed over a divisor rounded
// to nearest (the game-data float on the ground).
struct TurnRule {
    bool fixed;
    int32_t airborne_rate, ground_rate;  // fixed
    float airborne_divisor;              // divided
    uint32_t ground_divisor;             // address of an f32 (game data)
};

// Ground marks: the vehicle-space points (a2, a3) and (x2, z2), turned by
// the target heading; `width` is the stack word +36.
struct MarkRule {
    int32_t x1, z1, x2, z2;
    uint32_t width;
};

// Skid puffs: at most `points` starts at shadow points 1.. with their sizes,
// while fewer than `slot_limit` sprite effect slots are used.
struct PuffRule {
    uint32_t slot_limit;
    uint32_t points;
    uint32_t sizes[4];
    uint32_t first_point = 1;
    uint32_t a3 = 1;  // the sprite start's a3
};

struct Row {
    VehicleInstance::Layout layout;
    // The type's own fields behind its buffers.
    uint32_t grip_word;           // u16 holding the grip; 0: the grip is the constant `grip`
    uint32_t deflection_heading;  // u16
    uint32_t puff_countdown;      // byte
    uint32_t deflected;           // byte
    uint32_t throttle_lock;       // byte; 0: the type has no throttle lock

    int16_t offsets_a[2], offsets_b[2];  // (x, z) of contact point 0 of each set
    int16_t bands[15];                   // (low, high, step) of the five speed bands
    bool doubles_bands;                  // the band doubling runs at init
    int32_t length, width;               // ground contact step t9, fp; length also as the drag's f2
    uint32_t scale;                      // collision boxes and the object matrix
    uint32_t radius, size_a, size_b;     // object-type record
    uint16_t engine_sound, held_sound;   // held_sound 0: the type has no held-trigger sound
    uint16_t grip;                       // the grip when grip_word is 0
    int32_t brake_step;
    TurnRule turn;
    float fall_factor;
    uint8_t step_limit, step_divisor;
    uint32_t ignore_list;
    uint32_t query_a2, impact_size, impact_threshold;
    uint32_t deflection_factor;  // address of an f32 (game data)
    bool records_engine_level;   // gEngineSoundLevel := speed before the ground parameters
    bool empties_second_hit_list;
    BounceRule bounce;
    MarkRule marks;
    PuffRule puffs;

    // The module's routines at its own addresses.
    GuestFunction* trigger;
    GuestFunction* control;
    GuestFunction* turn_rate;
    GuestFunction* ground_parameters;
    GuestFunction* driven;
    GuestFunction* draw;

    // What the types with parts of their own change in the form.
    uint32_t registration_a1 = 0;       // model registration a1
    bool combined_input = false;        // the drive input step instead of steering and throttle apart
    bool bisector = false;              // the contact-range bisector in the collision response
    bool rider_sets_driven_byte = true;  // the rider update sets the driven byte before its contact step
};

// The steps a type adds to or changes in the form's driven frame; each is
// optional.
struct DrivenSteps {
    std::function<void()> before_draw;         // after the part-animation pass
    std::function<void(bool hit)> queried;     // after the collision query, with its hit flag
    std::function<bool()> skips_buildings;     // true: no buildings test this frame
    std::function<void()> bounce;              // in place of the form's bounce after a building hit
    std::function<void()> no_building;         // after a frame without a hit and without a building hit
    std::function<void()> after_publish;       // after the player copies and the record update
};

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address;
// `own_fields` clears or sets the type's own fields.
void init(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, const std::function<void()>& own_fields);
// Enter: the skid latch cleared, `own_channels`, the camera and the engine.
void enter(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, const std::function<void()>& own_channels = {});
// Exit check into v0.
void exit_check(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
// Exit: stopped, the buffer copy, the sounds stop.
void exit(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
void parked(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
// Rider-board hook: anchors in the frame of the moving surface of carrier a3.
void rider_board(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
// Rider update: carried with the surface of carrier a3, then settled.
void rider_update(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
// The held-trigger sound (when the row has one), the control step, the
// boost, driving, the draw, the collision response and the building bounce
// (a throttle lock of 5 when the row has one).
void driven(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, const DrivenSteps& steps = {});
void draw(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
void trigger(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
void turn_rate(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
void ground_parameters(uint8_t* rdram, const Row& row);

// The control-step pieces every type of the form has.
void marks(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
// The ground-mark routine with the row's points, a0 and the stack words +40,
// +44 and +48, when contact point 2 is on the ground on a surface class below
// 3 and the surface flag is clear.
void lay_marks(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t a0, uint32_t strength_a,
               uint32_t strength_b, uint32_t last);
void puffs(uint8_t* rdram, GuestCpuContext* ctx, const Row& row);
// Engine pitch with s5 = |speed| >> shift.
void engine_pitch(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t shift);
// The travel channel of a table from the speed: direction (+17) 1 while
// reversing, rate (+20) |speed| / divisor; then the engine pitch at that rate.
void travel_channel(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t index, int32_t divisor);
// A phase moved toward `rest` by `step` without passing it.
float toward(float value, float rest, float step);
// A tilting part: away from the band limit (the speed-band limit test with
// v1 = margin) B or Z lowers it by the f32 at `down` to 0.0, else A raises it
// by the f32 at `up` to 1.0; otherwise it moves toward 0.5 by the f32 at `rest`.
float tilt(uint8_t* rdram, GuestCpuContext* ctx, uint32_t margin, float value, uint32_t down, uint32_t up,
           uint32_t rest);
// A lean within 0.5 -/+ 0.5 x |speed| / reach: D-pad left lowers it by the
// f32 at `down`, else D-pad right raises it by the f32 at `up`; without
// either it moves toward 0.5 by the f32 at `rest`.
// `bound` is the type's bound routine (s2 = 1 for the high bound, f0 out).
float lean(uint8_t* rdram, GuestCpuContext* ctx, float value, GuestFunction* bound, uint32_t down, uint32_t up,
           uint32_t rest);
float lean_bound(const uint8_t* rdram, const Row& row, float reach, bool high);
// A byte part worked by D-pad left and right: 5 a frame within 0..100,
// back toward 50 by 10 without input.
uint8_t side_value(const uint8_t* rdram, uint8_t value);
// The control step of the plain types: the type's marks routine, puffs and
// the engine pitch at |speed| / 32.
void plain_control(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, GuestFunction* marks_routine);
// A sprite puff of the record every type throws, at shadow point `point`.
void start_puff(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t point, uint32_t size);
// A sprite of `record` placed once at shadow point `point` of the type's group.
void start_sprite(uint8_t* rdram, GuestCpuContext* ctx, const Row& row, uint32_t record, uint32_t point,
                  uint32_t size, uint32_t a3);

int32_t speed(const uint8_t* rdram, const Row& row);
// The scale the boost hands to the screen effect.
inline constexpr float kBoostEffectScale = 0.25f;
// The screen effect of a boost or a skid: a0 = 6, a1 = the scale (also in f12), a2 = 100.
void start_screen_effect(uint8_t* rdram, GuestCpuContext* ctx);
bool airborne(const uint8_t* rdram, const Row& row);

// Keyed channel accessors (the key in v0).
void keyed_speed(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t value);
void keyed_direction(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t value);
void keyed_mode(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t value);
void keyed_start(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t value);
void keyed_key(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t position, float phase);
// A keyed channel's modes +20, +17, +18 all 0, then started with -1.
void keyed_hold(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key);

}  // namespace GroundVehicleForm
