#include <gtest/gtest.h>

#include "tests/support/software_vulkan.h"

// A test program run by hand reads the tests' leak suppressions too (LSAN_OPTIONS, which ctest sets, comes
// after these defaults). The table of suppressions used stays off stderr, which program tests read.
extern "C" const char* __lsan_default_options() { return "suppressions=" OSTRIVEL_LEAK_SUPPRESSIONS ":print_suppressions=0"; }

int main(int argc, char** argv) {
    qv::test::keep_vulkan_loaded();
    // Guest code runs on several host threads; death tests re-run the binary
    // rather than fork a process that holds other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
