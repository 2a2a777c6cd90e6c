#include <gtest/gtest.h>

// Leaks of system libraries that SDL's video start-up loads and never frees
// (the D-Bus client), kept out of the leak check of every test program.
// libdbus keeps a buffer that only dbus_shutdown frees, and SDL (which opens
// the bus for its video subsystem) never calls it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
    // Guest code runs on several host threads; death tests re-run the binary
    // rather than fork a process that holds other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
