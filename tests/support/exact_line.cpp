#include "tests/support/exact_line.h"

#include <cstdio>

namespace qv::test {

std::string exact_line(std::string_view line) {
    std::string pattern = "(^|\n)";
    for (char c : line) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern.push_back('\\');
        pattern.push_back(c);
    }
    pattern += "(\n|$)";
    return pattern;
}

std::string fatal_line(std::string_view symbol, unsigned address) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "{\"event\":\"fatal\",\"symbol\":\"%.*s\",\"address\":\"0x%08X\",\"vi\":0,\"gfx\":0,\"audio\":0}",
                  static_cast<int>(symbol.size()), symbol.data(), address);
    return exact_line(buffer);
}

}  // namespace qv::test
