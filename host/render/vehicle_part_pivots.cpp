#include "host/render/vehicle_part_pivots.h"

#include "core/events/fatal_event.h"

namespace qv {

namespace {
VehiclePartPivotsFake installed_fake = nullptr;
}  // namespace

void set_vehicle_part_pivots_fake(VehiclePartPivotsFake fake) { installed_fake = fake; }

void register_vehicle_part_pivots(uint8_t* rdram, uint32_t model_base, uint32_t matrix_base, uint32_t part_table) {
    if (installed_fake == nullptr) not_built("register_vehicle_part_pivots");
    installed_fake(rdram, model_base, matrix_base, part_table);
}

}  // namespace qv
