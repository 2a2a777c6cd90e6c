// Running the real program in a child process and collecting what it printed.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv::test {

class TempDir;

struct ProgramResult {
    int exit_code = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Strings as the null-terminated array of pointers that posix_spawn takes
// for argv and envp; the pointers lead into the array's own copies.
class CStringArray {
public:
    explicit CStringArray(std::vector<std::string> strings);
    CStringArray(const CStringArray&) = delete;
    CStringArray& operator=(const CStringArray&) = delete;
    char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// The program's path followed by the arguments, as argv.
CStringArray program_arguments(const std::string& program, const std::vector<std::string>& arguments);

// The program as configured; the same program accepting the synthetic fixture
// image, whose boot entry returns at once; the one that accepts it and runs
// the real game code; and the one whose boot draws a synthetic picture each
// frame (tests/support/fixture_frame_boot.h).
const char* program_path();
const char* fixture_program_path();
const char* fixture_game_program_path();
const char* fixture_frames_program_path();
// The small program with a guest-function registry of its own
// (tests/support/own_registry/own_registry_program.cpp); only ever the one built here.
const char* own_registry_program_path();

// A started child. `environment` entries are set (an empty value sets the
// variable to ""), `unset` names are removed. A child still running when the
// object goes is killed.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {},
                   const std::vector<std::string>& unset = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return child_; }
    // Whether the child has not ended yet.
    bool running() const;
    // What the child printed on stderr so far.
    std::string err() const;
    // Waits until stderr holds the text; false when the child ended first.
    bool wait_for_err(const std::string& text) const;
    // Waits for the child's end.
    ProgramResult finish();

private:
    std::unique_ptr<TempDir> capture_;
    pid_t child_ = -1;
    // What err() has read of the child's stderr so far.
    mutable std::mutex err_mutex_;
    mutable std::string err_;
};

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = {},
                          const std::vector<std::string>& unset = {});

}  // namespace qv::test
