#include "core/guest/widescreen.h"

#include <atomic>

namespace qv {
namespace {

std::atomic<bool> widescreen_on{false};

}  // namespace

bool widescreen() { return widescreen_on.load(std::memory_order_relaxed); }

void set_widescreen(bool on) { widescreen_on.store(on, std::memory_order_relaxed); }

}  // namespace qv
