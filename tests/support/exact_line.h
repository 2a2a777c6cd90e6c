// Matching an exact output line in death tests.
#pragma once

#include <string>
#include <string_view>

namespace qv::test {

// A regular expression that matches the text literally and nothing else,
// anchored to a whole line of the captured stderr.
std::string exact_line(std::string_view line);

// The fatal event line for a symbol and address with all counters at zero.
std::string fatal_line(std::string_view symbol, unsigned address);

}  // namespace qv::test
