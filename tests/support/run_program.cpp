#include "tests/support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace qv::test {
namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The ctest entries that run a test suite a second time against the Release programs pick the suites
// by this name (cmake/TestSuitesList.cmake); a test that starts a program is in such a suite.
bool runs_against_release_programs(const std::string& suite) {
    static const std::regex kRunSuite("RunTest(/[0-9]+)?$");
    return std::regex_search(suite, kRunSuite);
}

// A program path as built, or the same program in OSTRIVEL_PROGRAM_DIR when that is set.
std::string program_in_place(const char* built) {
    const char* folder = std::getenv("OSTRIVEL_PROGRAM_DIR");
    if (folder == nullptr || *folder == '\0') return built;
    return (std::filesystem::path(folder) / std::filesystem::path(built).filename()).string();
}

}  // namespace

CStringArray::CStringArray(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (std::string& text : strings_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

CStringArray program_arguments(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return CStringArray(std::move(all));
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment,
                               const std::vector<std::string>& unset)
    : capture_(std::make_unique<TempDir>()) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const bool project_program = program == program_path() || program == fixture_program_path() ||
                                 program == fixture_game_program_path() || program == fixture_frames_program_path();
    if (test != nullptr && project_program) {
        if (!runs_against_release_programs(test->test_suite_name())) {
            ADD_FAILURE() << "a test that starts a program belongs in a test suite whose name ends in RunTest, so "
                             "that it runs against the Release programs too (README, Tests that start the "
                             "program); " << test->test_suite_name() << " does not";
        }
    }
    const std::string out_path = (*capture_ / "out").string();
    const std::string err_path = (*capture_ / "err").string();

    const CStringArray argv = program_arguments(program, arguments);

    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        bool replaced = environment.count(name) > 0;
        for (const std::string& u : unset) replaced = replaced || u == name;
        if (!replaced) env.push_back(text);
    }
    for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
    const CStringArray envp(std::move(env));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int spawned = posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
}

RunningProgram::~RunningProgram() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {}
}

std::string RunningProgram::err() const {
    // The file only grows: what was read before is kept, and only what the
    // child wrote since is read (the whole-game runs ask many times a second).
    std::lock_guard lock(err_mutex_);
    std::ifstream file(*capture_ / "err", std::ios::binary);
    file.seekg(static_cast<std::streamoff>(err_.size()));
    char buffer[1 << 16];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) err_.append(buffer, static_cast<size_t>(file.gcount()));
    return err_;
}

bool RunningProgram::running() const {
    // The child stays to be reaped by `finish`.
    siginfo_t info{};
    return child_ > 0 && waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

bool RunningProgram::wait_for_err(const std::string& text) const {
    while (err().find(text) == std::string::npos) {
        if (!running()) return err().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ProgramResult RunningProgram::finish() {
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {}
    child_ = -1;
    ProgramResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(*capture_ / "out");
    result.err = slurp(*capture_ / "err");
    return result;
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          const std::vector<std::string>& unset) {
    return RunningProgram(program, arguments, environment, unset).finish();
}

const char* program_path() {
    static const std::string path = program_in_place(OSTRIVEL_PROGRAM);
    return path.c_str();
}

const char* fixture_program_path() {
    static const std::string path = program_in_place(OSTRIVEL_FIXTURE_PROGRAM);
    return path.c_str();
}

const char* fixture_game_program_path() {
    static const std::string path = program_in_place(OSTRIVEL_FIXTURE_GAME_PROGRAM);
    return path.c_str();
}

const char* fixture_frames_program_path() {
    static const std::string path = program_in_place(OSTRIVEL_FIXTURE_FRAMES_PROGRAM);
    return path.c_str();
}

const char* own_registry_program_path() { return OSTRIVEL_OWN_REGISTRY_PROGRAM; }

}  // namespace qv::test
