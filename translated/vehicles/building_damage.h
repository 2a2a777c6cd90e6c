// The damage step of a damaging touch, shared by the buildings pass: adds
// the touch's damage to one building part, shakes the camera, fires the
// part's effects and wrecks the part at 100.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv::vehicles {

struct DamagingTouch {
    uint32_t building;  // BuildingRecord
    uint32_t part;      // from 1
    uint32_t type;      // vehicle type, 255 for no vehicle
    uint32_t box;       // the hitting extra box
    uint32_t rank;      // its rank among the type's boxes, from 1
};

void damage_building_part(uint8_t* rdram, GuestCpuContext* ctx, const DamagingTouch& touch);

}  // namespace qv::vehicles
