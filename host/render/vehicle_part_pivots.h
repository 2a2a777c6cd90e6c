// The vehicle-part pivot registry (declared for game code in
// core/hooks/vehicle_part_pivots.h). Until it is built, reaching it ends the
// program with "not_built:register_vehicle_part_pivots", unless a test has put
// a fake in its place.
#pragma once

#include <cstdint>

#include "core/hooks/vehicle_part_pivots.h"

namespace qv {

using VehiclePartPivotsFake = void (*)(uint8_t* rdram, uint32_t model_base, uint32_t matrix_base, uint32_t part_table);

// Puts a fake in the registry's place; nullptr takes it away.
void set_vehicle_part_pivots_fake(VehiclePartPivotsFake fake);

}  // namespace qv
