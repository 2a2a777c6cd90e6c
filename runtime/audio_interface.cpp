#include "runtime/audio_interface.h"

#include "core/guest/guest_memory.h"
#include "runtime/runtime_state.h"

namespace guestos {
namespace {

constexpr uint32_t kBytesWithoutCallback = 100;
constexpr double kReserveFactor = 0.5;
constexpr double kReserveMultiplier = 2.0;

}  // namespace

void ai_set_frequency(uint32_t frequency) {
    Runtime& state = runtime();
    if (state.audio.set_frequency != nullptr) state.audio.set_frequency(frequency);
    state.audio_frequency.store(frequency);
}

void ai_set_next_buffer(uint8_t* rdram, uint32_t buffer, uint32_t length) {
    Runtime& state = runtime();
    const uint32_t count = length / 2;
    if (count == 0 || state.audio.queue_samples == nullptr) return;
    // The whole buffer must lie in guest memory before its host address is handed
    // on.
    const uint32_t offset = qv::guest_offset(buffer, count * 2);
    state.audio.queue_samples(reinterpret_cast<int16_t*>(rdram + offset), count);
}

uint32_t ai_get_length() {
    Runtime& state = runtime();
    const uint32_t queued = state.audio.get_frames_remaining != nullptr
                                ? static_cast<uint32_t>(4 * state.audio.get_frames_remaining())
                                : kBytesWithoutCallback;
    const uint32_t reserve = static_cast<uint32_t>(static_cast<double>(state.audio_frequency.load() / 60) *
                                                   kReserveFactor * kReserveMultiplier);
    return queued > reserve ? queued - reserve : 0;
}

}  // namespace guestos
