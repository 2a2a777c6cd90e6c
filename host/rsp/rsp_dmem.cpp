#include "host/rsp/rsp_dmem.h"

namespace qv {

alignas(16) uint8_t rsp_dmem[kRspDmemSize];

}  // namespace qv
