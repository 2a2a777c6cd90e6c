#include "translated/libaudio/audio_command_writer.h"

#include <mutex>
#include <vector>

namespace qv::al {
namespace {

struct ListRoom {
    uint32_t list;
    uint32_t commands;
};

std::mutex lists_mutex;
std::vector<ListRoom>& lists() {
    static std::vector<ListRoom> registered;
    return registered;
}

}  // namespace

namespace detail {
thread_local CommandLimit command_limit;
}

void register_audio_command_list(uint32_t list, uint32_t commands) {
    std::lock_guard lock(lists_mutex);
    for (ListRoom& room : lists()) {
        if (room.list == list) {
            room.commands = commands;
            return;
        }
    }
    lists().push_back({list, commands});
}

void clear_audio_command_lists() {
    std::lock_guard lock(lists_mutex);
    lists().clear();
}

uint32_t audio_command_list_capacity(uint32_t list) {
    std::lock_guard lock(lists_mutex);
    for (const ListRoom& room : lists()) {
        if (room.list == list) return room.commands;
    }
    return 0;
}

AudioCommandListBound::AudioCommandListBound(uint32_t list) {
    const uint32_t commands = audio_command_list_capacity(list);
    detail::command_limit.end = commands == 0 ? UINT64_MAX : uint64_t{list} + 8 * uint64_t{commands};
    detail::command_limit.overflowed = false;
}

AudioCommandListBound::~AudioCommandListBound() { detail::command_limit = {}; }

bool AudioCommandListBound::take_overflow() {
    const bool overflowed = detail::command_limit.overflowed;
    detail::command_limit.overflowed = false;
    return overflowed;
}

void AudioCommandListBound::refuse_all() { detail::command_limit.end = 0; }

}  // namespace qv::al
