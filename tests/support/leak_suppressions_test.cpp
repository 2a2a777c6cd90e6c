#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace leak_suppressions_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)

// Allocates on a thread of its own that then ends, so that no stack or register
// the leak check scans at exit still holds the block.
[[gnu::noinline]] void leak_on_purpose() {
    std::thread([] {
        char* volatile block = new char[100];
        block[0] = 1;
    }).join();
}

bool failed(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }
#endif

}  // namespace

TEST(LeakSuppressionsTest, ALeakOfTheProjectsOwnCodeIsStillReported) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check is part of the sanitized build";
#else
    // The child inherits the tests' suppressions, in LSAN_OPTIONS and the test main's defaults alike.
    EXPECT_EXIT(
        {
            leak_on_purpose();
            std::exit(0);
        },
        failed,
        "LeakSanitizer: detected memory leaks.*Direct leak of 100 byte.*leak_suppressions_test\\.cpp");
#endif
}

}  // namespace leak_suppressions_test
