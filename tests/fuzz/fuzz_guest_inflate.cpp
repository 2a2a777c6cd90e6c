// Fuzz target: the game's DEFLATE decoder on a random stream in guest memory,
// called through the guest-function lookup. The first byte chooses the host
// decoding accelerator (bit 0); the rest is the stream. A stream or an output
// that runs off guest memory ends in the "guest_bounds" fatal event: observed
// here, an outcome and not a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/events/fatal_event.h"
#include "core/guest/guest_call.h"
#include "core/guest/guest_cpu_context.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_registry.h"
#include "tests/support/inflate_tables.h"
#include "translated/decompress/inflate.h"

namespace {

constexpr uint32_t kInflate = 0x802994F8;
constexpr uint32_t kTables = 0x8004B400;
constexpr uint32_t kOutput = 0x803A0000;  // past the decoder's globals
constexpr uint32_t kInput = 0x80800000;   // the last MiB: a stream that never ends soon runs off
constexpr uint32_t kStackTop = 0x807F0000;
constexpr size_t kMaxStream = 64 * 1024;

struct GuestFatal {
    uint32_t address;
};

[[noreturn]] void observe_fatal(std::string_view symbol, uint32_t address) {
    if (symbol != "guest_bounds") std::abort();  // any other fatal event is a finding
    throw GuestFatal{address};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > kMaxStream) return 0;
    qv::set_fatal_event_handler(observe_fatal);
    qv::set_inflate_accelerator((data[0] & 1) != 0);
    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(kStackTop);
    qv::test::seed_inflate_tables(ram.get());
    qv::copy_to_guest(ram.get(), kInput, std::span<const uint8_t>(data + 1, size - 1));
    qv::test::set_inflate_buffers(ram.get(), kInput, 0, kOutput, kTables);
    try {
        qv::call_guest(ram.get(), &ctx, qv::lookup_guest_function(kInflate));
        const int32_t result = qv::result_s32(&ctx);
        if (result < 0 || result > 2) std::abort();  // 0 done, 1 and 2 a corrupt stream
    } catch (const GuestFatal&) {
        return 0;
    }
    return 0;
}
