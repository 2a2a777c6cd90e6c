#include "tests/support/screen_setup_patch_fake.h"

#include <cstdint>

namespace qv::test {

namespace {
bool refusing = false;  // the game thread is the test's own thread
}  // namespace

ScreenSetupPatchRefusal::ScreenSetupPatchRefusal() { refusing = true; }
ScreenSetupPatchRefusal::~ScreenSetupPatchRefusal() { refusing = false; }

}  // namespace qv::test

// The link-time wrap of qv::patch_screen_setup_display_list (its mangled name).
extern "C" {
uint32_t __real__ZN2qv31patch_screen_setup_display_listEPhjjj(uint8_t*, uint32_t, uint32_t, uint32_t);

uint32_t __wrap__ZN2qv31patch_screen_setup_display_listEPhjjj(uint8_t* rdram, uint32_t memory_size,
                                                               uint32_t list_address, uint32_t command_count) {
    if (qv::test::refusing) return command_count;
    return __real__ZN2qv31patch_screen_setup_display_listEPhjjj(rdram, memory_size, list_address, command_count);
}
}
