#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/software_vulkan.h"

// A test program run by hand reads the tests' leak suppressions too (LSAN_OPTIONS, which ctest sets, comes
// after these defaults). The table of suppressions used stays off stderr, which program tests read.
#define OSTRIVEL_LEAK_OPTIONS "suppressions=" OSTRIVEL_LEAK_SUPPRESSIONS ":print_suppressions=0"
extern "C" const char* __lsan_default_options() { return OSTRIVEL_LEAK_OPTIONS; }

int main(int argc, char** argv) {
    qv::test::keep_vulkan_loaded();
    // The programs a test starts read the same suppressions when the test program was started by hand.
    setenv("LSAN_OPTIONS", OSTRIVEL_LEAK_OPTIONS, 0);
    // Guest code runs on several host threads; death tests re-run the binary
    // rather than fork a process that holds other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
