#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Guest code runs on several host threads; death tests re-run the binary
    // rather than fork a process that holds other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
