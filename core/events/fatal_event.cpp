#include "core/events/fatal_event.h"

#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"

namespace qv {
namespace {

std::atomic<FatalEventHandler> fatal_event_handler{nullptr};

}  // namespace

void set_fatal_event_handler(FatalEventHandler handler) { fatal_event_handler.store(handler); }

void fatal_event(std::string_view symbol, uint32_t address) {
    if (FatalEventHandler handler = fatal_event_handler.load()) handler(symbol, address);
    std::string line = format_text("{\"event\":\"fatal\",\"symbol\":\"%s\",\"address\":\"0x%08X\",\"vi\":%" PRIu64
                                   ",\"gfx\":%" PRIu64 ",\"audio\":%" PRIu64 "}\n",
                                   json_escape(symbol).c_str(), address, vi_count.load(), gfx_task_count.load(),
                                   audio_task_count.load());
    write_event_line(line, true);
    _exit(kFatalExitCode);
}

void not_built(std::string_view name, uint32_t address) {
    std::string symbol = "not_built:";
    symbol += name;
    fatal_event(symbol, address);
}

}  // namespace qv
