#include "host/rsp/rsp_vector_unit.h"

#include <cstring>

namespace qv::rsp {
namespace {

// The vt element that element i of the selected vector comes from.
unsigned selected_element(unsigned e, unsigned i) {
    if (e <= 1) return i;
    if (e <= 3) return (i & ~1u) | (e & 1);
    if (e <= 7) return (i & ~3u) | (e & 3);
    return e - 8;
}

struct ShuffleTable {
    alignas(16) uint8_t patterns[16][16];
    ShuffleTable() {
        for (unsigned e = 0; e < 16; ++e) {
            for (unsigned host_byte = 0; host_byte < 16; ++host_byte) {
                const unsigned element = 7 - host_byte / 2;
                const unsigned source_lane = 7 - selected_element(e, element);
                patterns[e][host_byte] = static_cast<uint8_t>(source_lane * 2 + (host_byte & 1));
            }
        }
    }
};

}  // namespace

const uint8_t (&element_shuffles())[16][16] {
    static const ShuffleTable table;  // built once, on first use, thread-safe
    return table.patterns;
}

void reset(RspVectorUnit& vu) { std::memset(static_cast<void*>(&vu), 0, sizeof vu); }

}  // namespace qv::rsp
