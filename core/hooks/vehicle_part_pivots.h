// The renderer's registry of vehicle-part pivot points, which game code reports
// its vehicle models to (the part-animation pass) and clears entries of (the
// vehicle record creation). The display-list hooks attach a part's pivot to
// its matrix so that interpolated frames rotate the part about it.
#pragma once

#include <cstdint>
#include <map>

namespace qv {

// A part's pivot in model units.
struct VehiclePartPivot {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float padding = 0.0f;

    bool operator==(const VehiclePartPivot&) const = default;
};
static_assert(sizeof(VehiclePartPivot) == 16);

// Pivots by matrix offset (relative to the matrix base).
using VehiclePartPivotMap = std::map<uint32_t, VehiclePartPivot>;
// Pivot maps by physical base address (model base and matrix base).
using VehiclePartPivotRegistry = std::map<uint32_t, VehiclePartPivotMap>;

// Registers the pivots of the parts in part_table under the model and matrix
// bases; with part_table 0 removes the entries registered under matrix_base
// (model_base plays no part then). Bit 31 of every address is ignored.
void register_vehicle_part_pivots(uint8_t* rdram, uint32_t model_base, uint32_t matrix_base, uint32_t part_table);

// The pivots the part table describes: for each active part and each of its
// records, the model-space point its rest transform carries to the origin.
// Records that cannot be read or whose transform is singular give nothing.
VehiclePartPivotMap parse_vehicle_part_pivots(const uint8_t* rdram, uint32_t model_base, uint32_t matrix_base,
                                              uint32_t part_table);

// A copy of the whole registry, taken under its lock.
VehiclePartPivotRegistry snapshot_vehicle_part_pivots();

}  // namespace qv
