#include "renderer/gpu/render_target.h"

namespace Kiln {

RenderTarget::RenderTarget(uint32_t addressForName, uint32_t usage, const rhi::RenderMultisampling& multisampling,
                           bool usesHDR)
    : multisampling(multisampling), addressForName(addressForName), usage(usage), usesHDR(usesHDR) {}

}  // namespace Kiln
