#include <gtest/gtest.h>

// Leaks of system libraries, kept out of the leak check of every test program:
// libdbus keeps a buffer that only dbus_shutdown frees, and SDL (which opens
// the bus for its video subsystem) never calls it; the software Vulkan driver
// keeps a few objects of its shader compiler until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libvulkan_lvp.so\n"; }

int main(int argc, char** argv) {
    // Guest code runs on several host threads; death tests re-run the binary
    // rather than fork a process that holds other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
