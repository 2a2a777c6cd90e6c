// Comparing a display list in guest memory with the commands a test expects.
//
// A list is written as rows of its two words, w0 then w1, in the order the
// builder appends them. same_list reads as many commands as there are rows
// from the list's first address and names the first command that differs,
// with its index, address and both words; a test then shows what the builder
// wrote around it from the failure text alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qv::test {

struct GfxRow {
    uint32_t w0;
    uint32_t w1;
};
using GfxRows = std::vector<GfxRow>;

// Rows joined in order: a set-up block, then a band, then a closing sync.
GfxRows operator+(GfxRows first, const GfxRows& second);

// The commands from `list` onward, as many as `count`.
GfxRows guest_list(const uint8_t* rdram, uint32_t list, uint32_t count);

// The list at `list` holds exactly the expected rows. `end` is the address the
// builder returned (or left in its cursor word): it must lie just past the
// last row, so that a builder appending more or fewer commands fails too.
::testing::AssertionResult same_list(const uint8_t* rdram, uint32_t list, uint32_t end, const GfxRows& expected);

}  // namespace qv::test
