// Fuzz target: the translated audio microcode on a random command list over
// random DMEM and guest RAM.
//
// Input: an 8-byte task header, then the image's chunks (guest_image_input.h;
// space 1 is DMEM).
//   bytes 0-3  the command list's guest address, as the task record holds it
//   bytes 4-7  the list's length in bytes
// DMEM starts as the task runner leaves it: the synthetic microcode data
// segment (constants, jump table, resampling tables) over zeros; the DMEM
// chunks are laid over it, but for its dispatch area (0x010-0x10F: the jump
// table, and the tables that opcodes 16-127 read as jump targets): the
// microcode dispatches a command wherever the table sends it, and a target
// that starts the block again (0x0C0, 0x130, 0x188) repeats the block
// forever, as the console's RSP would. That table is the game's, from the
// verified ROM; the list's address and length then go where the task record
// keeps them. A list or a buffer that runs off guest memory ends in
// the "guest_bounds" fatal event: observed here, an outcome. So is a jump to a
// target the microcode does not know (exit reason 3). The length is cut to
// 64 KiB (the game's lists are a few KiB): a longer one only walks zeros, one
// no-op after the other, and would slow every input down to a few runs a second.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "core/events/fatal_event.h"
#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "host/rsp/audio_microcode.h"
#include "host/rsp/rsp_dmem.h"
#include "tests/fuzz/guest_image_input.h"
#include "tests/support/audio_microcode_data.h"

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr uint8_t kDmemSpace = 1;
constexpr uint32_t kTaskDataPointer = 0xFF0;
constexpr uint32_t kTaskDataSize = 0xFF4;
constexpr uint32_t kMaxListBytes = 0x10000;
constexpr uint32_t kDispatchStart = 0x010;
constexpr uint32_t kDispatchEnd = 0x110;

struct GuestFatal {};

[[noreturn]] void observe_fatal(std::string_view symbol, uint32_t) {
    if (symbol != "guest_bounds") std::abort();  // any other fatal event is a finding
    throw GuestFatal{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes) return 0;
    qv::set_fatal_event_handler(observe_fatal);
    const std::span<const uint8_t> input(data, size);
    const uint32_t list = qv::fuzz::read_big_endian(input, 0, 4);
    const uint32_t list_bytes = std::min(qv::fuzz::read_big_endian(input, 4, 4), kMaxListBytes);

    static const qv::test::AudioMicrocodeData microcode_data;
    std::memset(qv::rsp_dmem, 0, sizeof qv::rsp_dmem);
    microcode_data.load_dmem();
    qv::GuestRam ram = qv::allocate_guest_ram();
    qv::fuzz::for_each_image_chunk(input.subspan(kHeaderBytes), [&ram](const qv::fuzz::ImageChunk& chunk) {
        if (chunk.space == kDmemSpace) {
            const uint32_t offset = chunk.offset % qv::kRspDmemSize;
            const size_t length = std::min<size_t>(chunk.bytes.size(), qv::kRspDmemSize - offset);
            for (size_t i = 0; i < length; ++i) {
                const uint32_t address = offset + static_cast<uint32_t>(i);
                if (address < kDispatchStart || address >= kDispatchEnd) qv::rsp::dmem_byte(address) = chunk.bytes[i];
            }
        } else {
            qv::fuzz::lay_guest_ram_chunk(ram.get(), chunk);
        }
    });
    qv::rsp::sw(kTaskDataPointer, 0, list);
    qv::rsp::sw(kTaskDataSize, 0, list_bytes);
    try {
        const uint32_t reason = qv::quarvak_audio_rsp(ram.get(), 0);
        if (reason != qv::kAudioRspFinished && reason != qv::kAudioRspUnknownTarget) std::abort();
    } catch (const GuestFatal&) {
        return 0;
    }
    return 0;
}
