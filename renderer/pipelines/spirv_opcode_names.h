#pragma once

// The SPIR-V name of an opcode ("OpIAdd"), generated from SPIRV-Headers when
// the program is built; "OpUnknown" for numbers it does not define.

#include <cstdint>

namespace Kiln {

const char* spirvOpcodeName(uint32_t opcode);

}  // namespace Kiln
