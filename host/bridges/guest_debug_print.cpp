#include "host/bridges/guest_debug_print.h"

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"

namespace qv {

std::string format_guest_print(const uint8_t* rdram, const GuestCpuContext* ctx) {
    std::string format = read_guest_string(rdram, ctx->u32(reg::a0));
    std::string out;
    uint32_t argument = 1;  // a1 is the first argument after the format
    auto next_argument = [&]() -> uint32_t {
        uint32_t n = argument++;
        if (n < 4) return ctx->u32(reg::a0 + static_cast<int>(n));
        return read_u32(rdram, ctx->u32(reg::sp) + 4 * n);
    };
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out.push_back(c);
            continue;
        }
        ++i;
        if (format[i] == '%') {
            out.push_back('%');
            continue;
        }
        while (i < format.size() && ((format[i] >= '0' && format[i] <= '9') || format[i] == 'l')) ++i;
        if (i == format.size()) break;
        uint32_t value = next_argument();
        switch (format[i]) {
            case 'd':
            case 'i':
                out += format_text("%d", static_cast<int32_t>(value));
                break;
            case 'u':
                out += format_text("%u", value);
                break;
            case 'x':
            case 'X':
                out += format_text("%x", value);
                break;
            case 'c':
                out.push_back(static_cast<char>(value & 0xFF));
                break;
            case 's':
                out += read_guest_string(rdram, value);
                break;
            default:
                out += "<format>";
                break;
        }
    }
    return out;
}

}  // namespace qv

QV_GUEST_FUNCTION(0x8029A7E4, func_8029A7E4) {
    // Guest text is printed as a plain line: its own line feeds stay, other
    // control characters are replaced so they cannot corrupt the stream. A
    // text without a line feed of its own ends its line all the same, so the
    // next event starts a line of its own; an empty text prints nothing.
    std::string text = qv::format_guest_print(rdram, ctx);
    if (text.empty()) return;
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) c = '?';
    }
    if (text.back() != '\n') text.push_back('\n');
    qv::write_event_line("guest: " + text, true);
}
