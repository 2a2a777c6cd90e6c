#include "tests/support/format_arguments.h"

#include "core/guest/guest_memory.h"
#include "core/guest/guest_registers.h"

namespace qv::test {

int format_conversions(const uint8_t* rdram, uint32_t format) {
    int conversions = 0;
    for (uint32_t a = format; read_u8(rdram, a) != 0; ++a) {
        if (read_u8(rdram, a) != '%') continue;
        if (read_u8(rdram, a + 1) == '%') {
            ++a;
            continue;
        }
        ++conversions;
    }
    return conversions;
}

int sprintf_arguments(const uint8_t* rdram, const GuestCpuContext* ctx) {
    return 2 + format_conversions(rdram, ctx->u32(reg::a1));
}

}  // namespace qv::test
