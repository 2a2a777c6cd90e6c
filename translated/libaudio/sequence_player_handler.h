// What the two sequence players share: their constructor and their handler,
// which differ only in the reader they step, their tempo, loop and stop rows.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"

namespace qv::al {

enum class SequenceKind { kCompact, kMidi };

// The player's handler body: handles the due events; returns microseconds until it is due again.
int32_t run_sequence_player(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, SequenceKind kind);

// The constructor's steps shared by both players, with the handler's guest address.
void build_sequence_player(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, uint32_t config, uint32_t handler);

}  // namespace qv::al
