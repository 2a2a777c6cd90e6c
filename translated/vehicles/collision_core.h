// The pieces of the collision code that its routines share: the sphere a
// test is made with, the face tests, the side rule, the contact range
// arithmetic, the contact rules and the box table searches. Each guest
// routine of the collision code is a thin register wrapper over one of
// these; the passes call them directly.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv::vehicles {

// A sphere: centre and radius in one unit for both (quarter units against faces).
struct Sphere {
    int32_t x, y, z, r;
};

// --- faces ---------------------------------------------------------------

// The side of a point (quarter units) against a face's plane: true on the
// side of the world origin.
bool on_origin_side(const uint8_t* rdram, uint32_t face, int32_t x, int32_t y, int32_t z);
// The side of the query position (shifted right by 2).
bool query_on_origin_side(const uint8_t* rdram, uint32_t face);

// A face whose normal has length 0 is never touched.
bool degenerate_face(const uint8_t* rdram, uint32_t face);

struct FootPoint {
    bool reached;
    int32_t x, y, z;
    int32_t distance;  // |distance| from the plane, rounded
};
// The plane test; the foot is stored in the query when reached.
FootPoint plane_test(uint8_t* rdram, uint32_t face, const Sphere& sphere);

struct Projected {
    int32_t pu, pv, au, av, bu, bv, cu, cv;
};
Projected project(const uint8_t* rdram, uint32_t face, int32_t x, int32_t y, int32_t z);
bool inside_triangle(const Projected& p);
bool edge_cut(const uint8_t* rdram, uint32_t face, const Sphere& sphere);
bool vertex_within(const uint8_t* rdram, uint32_t face, const Sphere& sphere);

// The whole face test: plane, then inside, else edge, else vertex.
bool face_touched(uint8_t* rdram, uint32_t face, const Sphere& sphere);
// The same test for a face the walk's reach test (face_plane.h) has not set
// aside: that test only finds faces the plane test would find out of reach.
bool face_touched_within_reach(uint8_t* rdram, uint32_t face, const Sphere& sphere);

// Sphere overlap: the distance of the centres below the sum of the radii.
bool spheres_overlap(const Sphere& first, const Sphere& second);

// --- contact range -------------------------------------------------------

int32_t range_span(const uint8_t* rdram);
bool range_set(const uint8_t* rdram);  // the range differs from (0, 4095)
// Merges the half-turn (start, end); either may lie outside 0..4095.
void merge_half_turn(uint8_t* rdram, int32_t start, int32_t end);
// The 12-bit heading from own toward other (x and z only), by the arcsine table.
int32_t heading_toward(uint8_t* rdram, GuestCpuContext* ctx, int32_t own_x, int32_t own_z, int32_t other_x,
                       int32_t other_z);
// Merges the half-turn pointing away from the other centre.
void merge_away_from(uint8_t* rdram, GuestCpuContext* ctx, int32_t own_x, int32_t own_z, int32_t other_x,
                     int32_t other_z);

// --- contact rules -------------------------------------------------------

// Whether the query's no-recoil list names the extra-box number.
bool on_no_recoil_list(const uint8_t* rdram, uint32_t number);
// Appends the extra-box number to the first hit list (unless it is there).
void add_to_hit_list(uint8_t* rdram, GuestCpuContext* ctx, uint32_t number);
void face_contact(uint8_t* rdram, GuestCpuContext* ctx, uint32_t face, uint32_t number);
void group7_rule(uint8_t* rdram, uint32_t face);
// True when the face counted as an ordinary contact.
bool gate_contact(uint8_t* rdram, GuestCpuContext* ctx, uint32_t face, uint32_t number, uint32_t type);

// --- box tables ----------------------------------------------------------

// The main record of a type before the end record, 0 when there is none.
uint32_t main_box_of(const uint8_t* rdram, uint32_t type);
// The first extra record of a type before the end record, 0 when there is none.
uint32_t first_extra_box_of(const uint8_t* rdram, uint32_t type);
// Whether the extra record continues a run of the owner: inside the room, not
// the end record, owned by it.
bool in_extra_run(const uint8_t* rdram, uint32_t record, uint32_t owner);
Sphere box_sphere(const uint8_t* rdram, uint32_t record);

// --- world passes --------------------------------------------------------

// The broad pass (true at the first touch) and the detailed pass (every face
// recorded), for the vehicle type and extra-box number.
bool broad_world_pass(uint8_t* rdram, GuestCpuContext* ctx, const Sphere& sphere, uint32_t type);
void detailed_world_pass(uint8_t* rdram, GuestCpuContext* ctx, const Sphere& sphere, uint32_t type,
                         uint32_t number);
// Writes the query's cell list for a centre in quarter units.
void cell_lookup(uint8_t* rdram, int32_t x, int32_t z);

}  // namespace qv::vehicles
