// The vehicle-part pivot registry (declared for game code in
// core/hooks/vehicle_part_pivots.h). Tests of game code may put a fake in the
// place of registration.
#pragma once

#include <cstdint>

#include "core/hooks/vehicle_part_pivots.h"

namespace qv {

using VehiclePartPivotsFake = void (*)(uint8_t* rdram, uint32_t model_base, uint32_t matrix_base, uint32_t part_table);

// Puts a fake in the registration's place; nullptr brings the registry back.
void set_vehicle_part_pivots_fake(VehiclePartPivotsFake fake);

// Empties the registry (tests).
void clear_vehicle_part_pivots();

}  // namespace qv
