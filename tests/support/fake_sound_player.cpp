#include "tests/support/fake_sound_player.h"

#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "tests/support/call_recorder.h"
#include "translated/game/game_globals.h"

namespace qv::test {

namespace {
constexpr uint8_t kNotStopped = 0x10;

// A value as the call lines print it.
std::string word(uint32_t value) {
    const std::string line = call_line("", {value});
    return line.substr(1, line.size() - 2);
}
}  // namespace

FakeSoundPlayer::FakeSoundPlayer(uint8_t* rdram, uint32_t instances) : rdram_(rdram), count_(instances) {
    for (uint32_t i = 0; i < count_; ++i) {
        for (uint32_t b = 0; b < kInstanceSize; ++b) write_u8(rdram_, instance(i) + b, 0);
    }
    fakes_.push_back(std::make_unique<GuestFake>("func_80260650", [this](uint8_t*, GuestCpuContext* ctx) { play(ctx); }));
    fakes_.push_back(std::make_unique<GuestFake>("func_80260634", [this](uint8_t*, GuestCpuContext* ctx) { state(ctx); }));
    fakes_.push_back(std::make_unique<GuestFake>("func_802608C8", [this](uint8_t*, GuestCpuContext* ctx) { stop(ctx); }));
    fakes_.push_back(
        std::make_unique<GuestFake>("func_80260AB8", [this](uint8_t*, GuestCpuContext* ctx) { control(ctx); }));
}

FakeSoundPlayer::~FakeSoundPlayer() = default;

void FakeSoundPlayer::play(GuestCpuContext* ctx) {
    const int16_t id = static_cast<int16_t>(ctx->u32(reg::a1));
    const uint32_t handle = ctx->u32(reg::a2);
    const int32_t level = gCurrentLevel.get(rdram_);
    if (id == 0 || ((id == 20 || id == 21) && (level == 38 || level == 49))) {
        ctx->set_u32(reg::v0, 0);
        return;
    }
    uint32_t found = 0;
    for (uint32_t i = 0; i < count_ && found == 0; ++i) {
        if (read_u8(rdram_, instance(i) + kState) == 0) found = instance(i);
    }
    if (found != 0) {
        write_u8(rdram_, found + kState, 1);
        write_u8(rdram_, found + kFlags, kNotStopped);
        write_u32(rdram_, found + kHandleWord, handle);
    }
    if (handle != 0) write_u32(rdram_, handle, found);
    events_.push_back("play(" + std::to_string(id) + ") = " + word(found));
    ctx->set_u32(reg::v0, found);
}

void FakeSoundPlayer::state(GuestCpuContext* ctx) {
    const uint32_t sound = ctx->u32(reg::a0);
    ctx->set_u32(reg::v0, sound == 0 ? 0 : read_u8(rdram_, sound + kState));
}

void FakeSoundPlayer::stop(GuestCpuContext* ctx) {
    const uint32_t sound = ctx->u32(reg::a0);
    if (sound == 0) {
        events_.push_back("debug(stop 0)");
        return;
    }
    write_u8(rdram_, sound + kFlags, read_u8(rdram_, sound + kFlags) & ~kNotStopped);
    stopped_.push_back(sound);
    events_.push_back("stop(" + word(sound) + ")");
}

void FakeSoundPlayer::control(GuestCpuContext* ctx) {
    const uint32_t sound = ctx->u32(reg::a0);
    const uint32_t type = ctx->u32(reg::a1) & 0xFFFF;
    const uint32_t value = ctx->u32(reg::a2);
    if (sound == 0) {
        events_.emplace_back("debug(control 0)");
        return;
    }
    if (type == 16) write_u32(rdram_, sound + kPitch, value);
    events_.push_back(call_line("control", {sound, type, value}));
}

void FakeSoundPlayer::handle_events() {
    std::vector<uint32_t> stopped;
    stopped.swap(stopped_);
    for (uint32_t sound : stopped) release(sound);
}

void FakeSoundPlayer::release(uint32_t sound) {
    if (read_u8(rdram_, sound + kState) == 0) return;
    const uint32_t handle = read_u32(rdram_, sound + kHandleWord);
    if (handle != 0 && read_u32(rdram_, handle) == sound) write_u32(rdram_, handle, 0);
    write_u8(rdram_, sound + kState, 0);
    stopped_.erase(std::remove(stopped_.begin(), stopped_.end(), sound), stopped_.end());
}

bool FakeSoundPlayer::playing(uint32_t sound) const { return read_u8(rdram_, sound + kState) != 0; }

}  // namespace qv::test
