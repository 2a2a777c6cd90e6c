// The shared part of the front-end routines that keep their display-list
// pointer in a stack slot of their own frame: the slot, guest calls with
// their result, commands appended at the pointer, and sound cues.
#pragma once

#include <cstdint>

#include "core/guest/display_list_writer.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/sound_effects.h"

class ListSlotRoutine {
protected:
    ListSlotRoutine(uint8_t* rdram, GuestCpuContext* ctx, uint32_t slot) : rdram_(rdram), ctx_(ctx), slot_(slot) {}

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint32_t result() const { return qv::result_u32(ctx_); }
    uint32_t list() const { return qv::read_u32(rdram_, slot_); }
    void set_list(uint32_t list) { qv::write_u32(rdram_, slot_, list); }
    void push(uint32_t w0, uint32_t w1) { set_list(qv::write_gfx_command(rdram_, list(), w0, w1)); }
    void sound(uint32_t id) { start_sound(rdram_, ctx_, id); }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t slot_;
};
