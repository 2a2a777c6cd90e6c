// The audio library's accessor of a sequence player's state word.
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"

// (player) -> 0 stopped, 1 playing, 2 stopping.
QV_GUEST_FUNCTION(0x802D4E10, alCSPGetState) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    qv::return_u32(ctx, qv::read_u32(rdram, player + qv::al::ALCSPlayer::state));
}
