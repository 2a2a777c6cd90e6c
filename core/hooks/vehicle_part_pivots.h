// The renderer's registry of vehicle-part pivot points, which game code reports
// its vehicle models to (the part-animation pass) and clears entries of (the
// vehicle record creation).
#pragma once

#include <cstdint>

namespace qv {

// Registers the pivots of the parts in part_table under the model and matrix
// bases; with part_table 0 removes the entries registered under matrix_base
// (model_base plays no part then). Bit 31 of both bases is ignored.
void register_vehicle_part_pivots(uint8_t* rdram, uint32_t model_base, uint32_t matrix_base, uint32_t part_table);

}  // namespace qv
