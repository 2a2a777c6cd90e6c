// The command table the port gives the game's line microcode: its tasks are
// walked as F3D lists whose two line commands draw screen-space quads. The
// microcode is recognised by its fixed addresses and checked against the
// fingerprints of its text and data segments.
#pragma once

#include <cstdint>

#include "renderer/hle/gbi.h"

namespace Kiln {
class Interpreter;
}

namespace qv {

// Physical addresses of the line microcode's segments and the bytes hashed.
inline constexpr uint32_t kL3DTextAddress = 0x207090;
inline constexpr uint32_t kL3DDataAddress = 0x210690;
inline constexpr uint32_t kL3DTextBytes = 4008;
inline constexpr uint32_t kL3DDataBytes = 2048;

// XXH3-64 of both segments. Not measured yet: while either is this value, the
// first line task reports what it measured once and is not checked.
inline constexpr uint64_t kL3DFingerprintUnknown = 0xFFFFFFFFFFFFFFFFull;
inline constexpr uint64_t kL3DTextFingerprint = kL3DFingerprintUnknown;
inline constexpr uint64_t kL3DDataFingerprint = kL3DFingerprintUnknown;

// The fingerprints the check compares with (tests put their own in).
void set_l3d_fingerprints(uint64_t text, uint64_t data);

// Installs the adapter table when the task's microcode is the line microcode
// (addresses masked to 26 bits); a microcode that fails the check ends the
// program with "l3d_fingerprint".
void apply_l3d_adapter(Kiln::Interpreter& interpreter, uint32_t text_address, uint32_t data_address);

// The two line commands: 0xB5 one line, 0xBF a triangle's three edges.
void l3d_line(Kiln::State* state, Kiln::CommandPointer& pointer);
void l3d_triangle(Kiln::State* state, Kiln::CommandPointer& pointer);

}  // namespace qv
