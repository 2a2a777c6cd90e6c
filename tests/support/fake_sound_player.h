// A fake of the game's sound-effect calls for code that starts, steers and
// stops sounds: a pool of sound instances in guest memory, handle words
// filled by the play call and cleared on release only while they still hold
// the released instance, and one line per event the game posts.
//
// Lines: "play(54) = 0x80500000" (the instance, 0 when none was free),
// "control(0x80500000, 16, 0x3F000000)", "stop(0x80500000)", and "debug(stop
// 0)" / "debug(control 0)" for a call on a null instance, which posts nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/guest/guest_registry.h"

namespace qv::test {

class FakeSoundPlayer {
public:
    static constexpr uint32_t kPool = 0x80500000;  // instances, kInstanceSize bytes each
    static constexpr uint32_t kInstanceSize = 0x40;
    static constexpr uint32_t kHandleWord = 0x30;  // u32: the handle word the play call was given
    static constexpr uint32_t kPitch = 0x2C;       // f32: the last pitch ratio
    static constexpr uint32_t kFlags = 0x3E;       // byte: 0x10 while not stopped
    static constexpr uint32_t kState = 0x3F;       // byte: 1 while playing, 0 free

    // rdram: the guest RAM the instances and handle words live in.
    FakeSoundPlayer(uint8_t* rdram, uint32_t instances = 4);
    ~FakeSoundPlayer();
    FakeSoundPlayer(const FakeSoundPlayer&) = delete;
    FakeSoundPlayer& operator=(const FakeSoundPlayer&) = delete;

    // The sound player's turn: every stop posted since releases its instance.
    void handle_events();
    // The sound ends by itself.
    void release(uint32_t instance);
    bool playing(uint32_t instance) const;

    const std::vector<std::string>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    void play(GuestCpuContext* ctx);
    void state(GuestCpuContext* ctx);
    void stop(GuestCpuContext* ctx);
    void control(GuestCpuContext* ctx);
    uint32_t instance(uint32_t index) const { return kPool + index * kInstanceSize; }

    uint8_t* rdram_;
    uint32_t count_;
    std::vector<uint32_t> stopped_;
    std::vector<std::string> events_;
    std::vector<std::unique_ptr<GuestFake>> fakes_;
};

}  // namespace qv::test
