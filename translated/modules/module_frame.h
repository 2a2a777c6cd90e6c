// The frame every vehicle type module shares: init, the driven update's
// ground parameters, collision block, deflection response and publishing,
// the parked update, the draw, the exit and the snapshots. Each helper makes
// the shared routines' calls in their order with their registers; a module
// calls them with its own constants.
//
// gp holds the type's VehicleMotion while any of these run.
#pragma once

#include <cstdint>
#include <functional>

#include "core/guest/guest_toolkit.h"
#include "translated/modules/module_layout.h"

namespace ModuleFrame {

// The part-animation channel accessors, by table and index.
void channel_start(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t target);
void channel_stop(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index);
void channel_rewind(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index);
void channel_key(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t key, float phase);
void channel_sub_part(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t flag,
                      float rate);
// The mode bytes +20 (play speed), +17 (direction) and +18 (mode), in that order.
void channel_modes(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t speed,
                   uint32_t direction, uint32_t mode);
void channel_speed(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t speed);
void channel_direction(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index, uint32_t direction);
struct ChannelState {
    bool running;
    uint32_t key;
    float phase;
};
ChannelState channel_read(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t index);
// Builds in channel 31 the blend from one channel's pose to another's.
void channel_blend(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t from, uint32_t to);

// The model data address stored, both display-list buffers taken from the
// level heap and the model registered (v0, v1 = the buffers, a0 = the type).
struct Buffers {
    uint32_t a, b;
};
Buffers register_model(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, uint32_t model,
                       uint32_t registration_a1);
// The channel table set up and channel 0's first pose in both buffers.
void first_pose(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t model, const Buffers& buffers);
// The body matrix of the first pose copied from buffer B into buffer A.
void copy_body_matrix(uint8_t* rdram, GuestCpuContext* ctx, const Buffers& buffers, uint32_t model);
// The part-animation pass into `written`, `other` holding the last pose.
void animation_pass(uint8_t* rdram, GuestCpuContext* ctx, uint32_t table, uint32_t written, uint32_t other);
// The integer distance between two points (into s1).
int32_t point_distance(uint8_t* rdram, GuestCpuContext* ctx, int32_t x1, int32_t y1, int32_t z1, int32_t x2,
                       int32_t y2, int32_t z2);

// The display-list buffer written this frame, and the other one.
uint32_t frame_buffer(const uint8_t* rdram, const VehicleInstance::Layout& layout);
uint32_t other_buffer(const uint8_t* rdram, const VehicleInstance::Layout& layout);
// The object matrix's offset inside a display-list buffer, from the model data.
uint32_t matrix_offset(const uint8_t* rdram, uint32_t model);

struct InitConstants {
    VehicleInstance::Layout layout;
    uint32_t registration_a1;  // 0, or 1 for the types that pass 1
    int16_t offsets_a[2];      // (x, z) of contact point 0; the others mirror it
    int16_t offsets_b[2];
    const int16_t* bands;      // 15 values (low, high, step per row); null: the type does not drive
    uint32_t box_scale;        // 16.16
    uint32_t radius, size_a, size_b;
    GuestFunction* driven;
};

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
// `own_fields` sets the type's own fields before the ground placement;
// `own_channels` sets the type's channels once the table is set up and both
// buffers hold the first pose; `before_update` runs after the object-type
// record, just before the one driven update, and `after_update` right after
// it, before the body matrix copy.
void init(uint8_t* rdram, GuestCpuContext* ctx, const InitConstants& constants,
          const std::function<void()>& own_fields, const std::function<void()>& own_channels = {},
          const std::function<void()>& before_update = {}, const std::function<void()>& after_update = {});

// The enter's camera halves of the type, and its engine sound when it has one.
void boarding_camera(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type);

// Ground parameters of the type being updated.
void ground_parameters(uint8_t* rdram, float fall_factor, uint8_t step_limit, uint8_t step_divisor);

// Trigger volumes at the position.
void trigger_volumes(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, uint32_t a3);

struct DriveConstants {
    int32_t turn_rate;
    int32_t brake_step;
    uint32_t grip;
    uint32_t skid_sound;  // s7 of the heading follow
    uint32_t clamp_t8;
    float length;         // f2 of the clamp and drag
    uint32_t clamp_t7;
    bool coasting_drag;   // the coasting drag after the drive input
    uint32_t deflection_heading;  // address; 0: no reverse-direction heading
    bool deflected;
    int32_t contact_length, contact_width;  // t9, fp of the ground contact step
    uint8_t probe_mode;                     // the byte the contact step reads
    uint32_t contact_type;                  // t8 of the ground contact step
    bool split_input;        // steering and throttle called apart instead of the drive input
    uint32_t throttle_lock;  // address of a byte: while non-zero it counts down and the throttle is skipped; 0: none
    bool throttle_only = false;  // no steering: the throttle alone in place of the drive input
    // Replaces the advanced x before the contact step stores it (the position
    // words still hold this frame's start); null: none.
    int32_t (*track_x)(uint8_t* rdram, int32_t advanced_x) = nullptr;
};
// The drive of the types that cannot steer (7, 11, 17 and 18): the throttle
// alone, brake step 6, grip 9000 without the skid sound, length and width 160.
DriveConstants throttle_only_drive(uint32_t type);
// Drive input to the ground contact step (step 5 of the driven frame).
void drive(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout,
           const DriveConstants& constants);

// The ground contact step to the new x, z (t0, t1) with the type's length,
// width and number; it stores x, z and y.
void contact_step(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, int32_t x, int32_t z,
                  int32_t length, int32_t width, uint32_t type);

// The part-animation pass into this frame's buffer, and the type's draw.
void animate(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, GuestFunction* draw);

struct CollisionConstants {
    uint32_t ignore_list;
    uint32_t a2, a3, t0, t2, t3;
    uint32_t type;  // t8
};
// The collision query at the position, the vehicle test and the collision test.
void query(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout,
           const CollisionConstants& constants);
// The hit-list owner and the building test.
void buildings(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, uint32_t type);
// The query, then the buildings.
void collide(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout,
             const CollisionConstants& constants);
// The query's contact and hit bytes.
bool query_contact(const uint8_t* rdram);
bool query_hit(const uint8_t* rdram);
void clear_query_contact(uint8_t* rdram);

// After a hit: the deflection steps, the new heading at `heading` and the
// deflected byte set; without one the byte cleared. `bisector`: the
// contact-range bisector runs before the deflection.
void deflect(uint8_t* rdram, GuestCpuContext* ctx, float factor, uint32_t heading, uint32_t deflected,
             bool bisector = false);
// The deflection's turn: reversal, deflected turn by `factor` (its heading
// stored at `heading`, the target heading and the follow angle), the turn
// toward it and the post-collision speed step.
void deflected_turn(uint8_t* rdram, GuestCpuContext* ctx, float factor, uint32_t heading);

// The player copies: position, `speed` and the two headings.
void player_copies(uint8_t* rdram, const VehicleInstance::Layout& layout, int16_t speed);
// The player copies with the motion's speed, and the record update.
void publish(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, uint32_t type);

// The parked update (the draw is the type's own).
void parked(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, uint32_t type,
            GuestFunction* draw);

// The draw: object matrix, collision boxes and (not on foot) shadow points.
// `upright` sets pitch and roll to 0.
void draw(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, uint32_t scale, bool upright);
// The same, upright at the given yaw; `boxes` false leaves the collision
// boxes where they were.
void draw_at_yaw(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, uint32_t scale,
                 int16_t yaw, bool boxes);

// After the draw of a type that carries faces: its moving surfaces and its
// face group (type `group`) follow the pose of this frame's buffer.
void carried_faces(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout, uint32_t group);

// Exit: the buffer copy, then the vehicle sounds stop.
void exit(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout);
// The buffer copy alone: the buffer written last over the other.
void hold_final_pose(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout);

// Save (v0 = 178) and restore, a0 = the snapshot.
void save_snapshot(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout);
void restore_snapshot(uint8_t* rdram, GuestCpuContext* ctx, const VehicleInstance::Layout& layout);

}  // namespace ModuleFrame
