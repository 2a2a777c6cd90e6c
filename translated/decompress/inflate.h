// The DEFLATE decoder keeps host copies of its lookup tables to decode the
// common codes in one step, with the same results as the table walk. Tests
// turn it off to check the two against each other. On by default.
#pragma once

namespace qv {

void set_inflate_accelerator(bool enabled);

}  // namespace qv
