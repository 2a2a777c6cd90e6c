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

// The fatal event line a child forked now prints (death_test_style "fast"): it
// inherits the process's event counters as they stand, which earlier tests of
// the process may have moved.
std::string forked_fatal_line(std::string_view symbol, unsigned address);

}  // namespace qv::test
