// The audio microcode is translated separately; until it is, reaching it stops the program.
#include "host/rsp/audio_microcode.h"

#include "core/events/fatal_event.h"

namespace qv {

uint32_t quarvak_audio_rsp(uint8_t*, uint32_t ucode_address) { not_built("quarvak_audio_rsp", ucode_address); }

}  // namespace qv
