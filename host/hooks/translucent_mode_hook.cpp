#include "core/hooks/translucent_mode_hook.h"

#include <array>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

struct ModeEntry {
    uint32_t mode;
    uint32_t replacement;
};
constexpr std::array<ModeEntry, 3> kModes{
    {{0x00552078, 0x00552230}, {0x005049D8, 0x00504A50}, {0x00553078, 0x00553078}}};

constexpr uint32_t variant(uint32_t mode) { return (mode & 0x3333FFFF) | 0x0C080000; }

// The guest function's frame.
constexpr uint32_t kFrameMode = 0x28;
constexpr uint32_t kFrameIndex = 0x2C;
constexpr uint32_t kFrameFound = 0x33;
constexpr uint32_t kFrameSource = 0x40;

struct Hit {
    uint32_t index;
    uint32_t replacement;
};

std::optional<Hit> find_mode(uint32_t mode) {
    for (uint32_t i = 0; i < kModes.size(); ++i) {
        if (mode == kModes[i].mode) return Hit{i, kModes[i].replacement};
        if (mode == variant(kModes[i].mode)) return Hit{i, variant(kModes[i].replacement)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint32_t> translucent_mode_replacement(uint32_t mode) {
    std::optional<Hit> hit = find_mode(mode);
    if (!hit) return std::nullopt;
    return hit->replacement;
}

void report_guest_render_mode_fault(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t sp = ctx->u32(reg::sp);
    write_event_line(format_text("{\"event\":\"guest_render_mode_fault\",\"pc\":\"80278D38\","
                                 "\"mode\":\"%08X\",\"source\":\"%08X\","
                                 "\"index\":%d,\"level\":%d,\"vi\":%llu}\n",
                                 read_u32(rdram, sp + kFrameMode), read_u32(rdram, sp + kFrameSource),
                                 read_s32(rdram, sp + kFrameIndex), gCurrentLevel.get(rdram),
                                 static_cast<unsigned long long>(vi_count.load())),
                     true);
}

void extend_translucent_mode(uint8_t* rdram, GuestCpuContext* ctx, int phase) {
    const uint32_t sp = ctx->u32(reg::sp);
    const uint32_t mode = read_u32(rdram, sp + kFrameMode);
    std::optional<Hit> hit = find_mode(mode);
    if (!hit) {
        report_guest_render_mode_fault(rdram, ctx);
        fatal_event("unsupported_translucent_mode", mode);
    }
    if (phase == 1) {
        ctx->set_u32(reg::t7, hit->replacement);
        return;
    }
    if (read_s32(rdram, sp + kFrameIndex) < 3) return;  // the guest found the mode itself
    write_event_line(format_text("{\"event\":\"translucent_mode_extended\","
                                 "\"from\":\"%08X\",\"to\":\"%08X\","
                                 "\"level\":%d}\n",
                                 mode, hit->replacement, gCurrentLevel.get(rdram)),
                     true);
    write_s32(rdram, sp + kFrameIndex, static_cast<int32_t>(hit->index));
    write_u8(rdram, sp + kFrameFound, 1);
}

}  // namespace qv
