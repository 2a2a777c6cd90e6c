#include "tests/support/format_arguments.h"

#include <cstdio>
#include <string>

#include "core/guest/guest_call.h"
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

void sprintf_into_guest(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t buffer = ctx->u32(reg::a0);
    uint32_t a = ctx->u32(reg::a1);
    uint32_t next = 2;
    std::string out;
    while (const uint8_t ch = read_u8(rdram, a++)) {
        if (ch != '%') {
            out += static_cast<char>(ch);
            continue;
        }
        std::string spec = "%";
        while (true) {
            const char c = static_cast<char>(read_u8(rdram, a++));
            spec += c;
            if (c == '%' && spec.size() == 2) {
                out += '%';
                break;
            }
            if (c == 'd' || c == 'u' || c == 'x' || c == 'X' || c == 'c' || c == 's') {
                const uint32_t word = guest_arg_u32(rdram, ctx, next++);
                char text[256];
                if (c == 's') {
                    std::snprintf(text, sizeof text, spec.c_str(), read_guest_string(rdram, word).c_str());
                } else if (c == 'd') {
                    std::snprintf(text, sizeof text, spec.c_str(), static_cast<int>(word));
                } else {
                    std::snprintf(text, sizeof text, spec.c_str(), static_cast<unsigned>(word));
                }
                out += text;
                break;
            }
            if (c == 0) return;  // a format cut short: nothing is written
        }
    }
    for (size_t i = 0; i <= out.size(); ++i) write_u8(rdram, buffer + static_cast<uint32_t>(i), i < out.size() ? static_cast<uint8_t>(out[i]) : 0);
}

}  // namespace qv::test
