// The register convention of isin12 and icos12 (fixed_point_sine.cpp), for
// the routines that call them and keep registers of their own, and what the
// two compute and write, for callers that make their memory effects themselves.
#pragma once

#include <cstdint>

#include "core/guest/guest_registers.h"

// The floating registers isin12 and icos12 do not keep.
inline constexpr qv::RegisterSet kFixedSineFloatChanges =
    qv::RegisterSet::fprs({0, 2}) | qv::RegisterSet::fpr_range(4, 16);
// Everything they may change: at, fp (the result) and those floating registers.
inline constexpr qv::RegisterSet kFixedSineChanges =
    qv::RegisterSet::gprs({qv::reg::at, qv::reg::fp}) | kFixedSineFloatChanges;

enum class FixedSeries { Sine, Cosine };

// The frame the two open below sp: ra, v1 and a0 as doublewords.
inline constexpr uint32_t kFixedSineFrameSize = 24;

// The 16.16 result isin12 (Sine) or icos12 (Cosine) leaves in fp for the
// 12-bit angle it finds in v1, with the frame it writes below sp: ra, v1 (the
// angle) and a0 as doublewords. The registers themselves are not touched.
int32_t fixed_point_series_in_memory(uint8_t* rdram, uint32_t sp, uint64_t ra, uint32_t angle, uint64_t a0,
                                     FixedSeries series);

// Whether isin12, icos12, fsin and fcos all run their own bodies.
bool fixed_sine_runs_own_bodies();
