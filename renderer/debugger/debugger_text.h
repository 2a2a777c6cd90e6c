// Text lines the debugger tab and the draw-call details share.
#pragma once

#include <cstdint>

#include "renderer/base/matrix4.h"

namespace Kiln {

// The label, then the four rows "%f %f %f %f", indented.
void textMatrix(const char* label, const Matrix4& matrix);
// "<label> %u (%0.2f)": a 10.2 fixed-point coordinate and its value.
void textFixedCoordinate(const char* label, uint32_t value);
// The label, then on the same line a name.
void textNamed(const char* label, const char* name);

}  // namespace Kiln
