// The register convention of isin12 and icos12 (fixed_point_sine.cpp), for
// the routines that call them and keep registers of their own.
#pragma once

#include "core/guest/guest_registers.h"

// The floating registers isin12 and icos12 do not keep.
inline constexpr qv::RegisterSet kFixedSineFloatChanges =
    qv::RegisterSet::fprs({0, 2}) | qv::RegisterSet::fpr_range(4, 16);
// Everything they may change: at, fp (the result) and those floating registers.
inline constexpr qv::RegisterSet kFixedSineChanges =
    qv::RegisterSet::gprs({qv::reg::at, qv::reg::fp}) | kFixedSineFloatChanges;
