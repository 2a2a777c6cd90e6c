#include "tests/support/exact_line.h"

#include <cinttypes>
#include <cstdio>

#include "core/events/event_counters.h"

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

namespace {

std::string fatal_line_with(std::string_view symbol, unsigned address, uint64_t vi, uint64_t gfx, uint64_t audio) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "{\"event\":\"fatal\",\"symbol\":\"%.*s\",\"address\":\"0x%08X\",\"vi\":%" PRIu64
                  ",\"gfx\":%" PRIu64 ",\"audio\":%" PRIu64 "}",
                  static_cast<int>(symbol.size()), symbol.data(), address, vi, gfx, audio);
    return exact_line(buffer);
}

}  // namespace

std::string fatal_line(std::string_view symbol, unsigned address) { return fatal_line_with(symbol, address, 0, 0, 0); }

std::string forked_fatal_line(std::string_view symbol, unsigned address) {
    return fatal_line_with(symbol, address, vi_count.load(), gfx_task_count.load(), audio_task_count.load());
}

}  // namespace qv::test
