// A fixture for the modules of the ground-vehicle form (types 3, 4, 5, 8,
// 10, 13, 14 and 15): the module fixture with every further routine the form reaches
// recorded, the keyed channel setters noting "kspeed(0x802C2190, 45)",
// "kdirection(..)", "kmode(..)", "kstart(..)" and "kkey(0x802C21B8, 17, 0)",
// the engine pitch noting "pitch(11)" and the held-trigger sound "held(143)",
// the sprite slot count reporting `used_slots_`, and one row of addresses per type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "tests/support/module_fixture.h"

namespace qv::test {

struct GroundVehicleType {
    uint8_t type;
    uint32_t channels, motion, x, buffer_size;
    uint32_t deflection_heading, puff_countdown, deflected, throttle_lock;
    GuestFunction *init, *enter, *exit_check, *exit, *parked, *rider_board, *rider_update, *driven, *draw;
    GuestFunction *trigger, *control, *marks, *turn_rate, *ground_parameters;
    uint16_t engine_sound, held_sound;
    int32_t length, width;
    uint32_t scale, radius, size_a, size_b;
    uint32_t ignore_list;
    uint32_t ground_divisor;  // 0: type 4's fixed rates
};

// Types 4, 8, 13, 14 and 15 in that order.
const std::vector<GroundVehicleType>& ground_vehicle_types();
// Types 3, 5 and 10: the form with parts of their own.
const std::vector<GroundVehicleType>& parted_vehicle_types();
// Any of both lists.
const GroundVehicleType& ground_vehicle_type(uint8_t type);

class GroundVehicleTest : public ModuleTest {
protected:
    GroundVehicleTest();

    // The position and both display-list buffers (from kHeap) of a type.
    void place(const GroundVehicleType& t, int32_t x, int32_t y, int32_t z);
    // Driving on the fakes: the scratch snapshot saved and restored for real,
    // the contact step storing the new x and z, and the buildings pass
    // reporting a building hit while `hit_building_`.
    void drive_on_fakes();
    bool hit_building_ = false;

    void set_speed(const GroundVehicleType& t, int16_t speed);
    int16_t speed(const GroundVehicleType& t);
    void set_contact_state(const GroundVehicleType& t, uint32_t point, uint8_t state);
    void set_flag(uint32_t flag, bool held);
    // Sound ids played through the sound bank, in order.
    std::vector<uint32_t> sound_plays() const;
    // Lines of the keyed setters and the other notes, without the routines.
    std::vector<std::string> notes() const;
    // The recorded lines with each noted routine's own line left out (its note stands for it).
    std::vector<std::string> recorded() const;

    uint32_t used_slots_ = 0;  // what the sprite slot count reports in t0

private:
    std::vector<std::unique_ptr<GuestFake>> keyed_;
};

}  // namespace qv::test
