// The program as the end-to-end tests run it: it accepts the synthetic
// fixture image, and the game's boot entry returns at once, so start-up, the
// runtime, the renderer, the main loop and the shutdown run without game code.
#include "core/guest/guest_registry.h"
#include "host/entry/program_main.h"

int main(int argc, char** argv) {
    qv::GuestFake boot("func_802447C0", [](uint8_t*, GuestCpuContext*) {});
    return qv::program_main(argc, argv);
}
