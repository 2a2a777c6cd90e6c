// A framebuffer operation a workload runs before or after a pair's draws
// (copies, reinterpretations, RAM writes).
//
// What is built so far: the record's kind; the operations and their data come
// with the framebuffer operations.
#pragma once

#include <cstdint>

namespace Kiln {

struct FramebufferOperation {
    uint32_t type = 0;
};

}  // namespace Kiln
