#include "renderer/rhi/render_object_serial.h"

#include <atomic>

namespace rhi {

uint64_t nextRenderObjectSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace rhi
