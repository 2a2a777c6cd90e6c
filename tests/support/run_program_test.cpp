#include "tests/support/run_program.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace run_program_test {

// The ctest entries that run against the Release programs pick suites by name, so a test that starts a
// program in a suite of another name would run against the sanitized programs only.
TEST(RunProgramTest, StartingAProgramOutsideARunSuiteFails) {
    EXPECT_NONFATAL_FAILURE(qv::test::run_program(qv::test::program_path(), {"--help"}),
                            "a test that starts a program belongs in a test suite whose name ends in RunTest");
}

// In the entries of the Release programs every program comes from their folder.
TEST(RunProgramRunTest, TheProgramsComeFromTheProgramFolderWhenOneIsSet) {
    const char* folder = std::getenv("OSTRIVEL_PROGRAM_DIR");
    if (folder == nullptr) GTEST_SKIP() << "no program folder set: the programs of this build run";
    for (const char* program : {qv::test::program_path(), qv::test::fixture_program_path(),
                                qv::test::fixture_game_program_path(), qv::test::fixture_frames_program_path()}) {
        ASSERT_EQ(access(program, X_OK), 0) << program;
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(program).parent_path(), folder)) << program;
    }
    const qv::test::ProgramResult result = qv::test::run_program(qv::test::program_path(), {"--help"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

// The child's stderr as it grows: each read holds everything written so far,
// in order, also past the size of one read of the file.
TEST(RunProgramRunTest, ErrHoldsAllTheChildWroteSoFarAsItGrows) {
    const qv::test::TempDir folder;
    const std::filesystem::path go_on = folder / "go_on";
    const std::string script = "printf 'one\\n' >&2; while [ ! -e '" + go_on.string() +
                               "' ]; do sleep 0.01; done; head -c 200000 /dev/zero | tr '\\0' x >&2; printf 'end\\n' >&2";
    qv::test::RunningProgram program("/bin/sh", {"-c", script});
    ASSERT_TRUE(program.wait_for_err("one\n"));
    EXPECT_EQ(program.err(), "one\n");
    EXPECT_EQ(program.err(), "one\n");
    qv::test::write_test_file(go_on, std::string());
    ASSERT_TRUE(program.wait_for_err("end\n"));
    const std::string expected = "one\n" + std::string(200000, 'x') + "end\n";
    EXPECT_EQ(program.err(), expected);
    EXPECT_EQ(program.finish().err, expected);
}

}  // namespace run_program_test
