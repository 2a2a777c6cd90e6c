#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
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

std::string RunningProgram::err() const { return slurp(*capture_ / "err"); }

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

const char* program_path() { return OSTRIVEL_PROGRAM; }

const char* fixture_program_path() { return OSTRIVEL_FIXTURE_PROGRAM; }
const char* fixture_game_program_path() { return OSTRIVEL_FIXTURE_GAME_PROGRAM; }
const char* fixture_frames_program_path() { return OSTRIVEL_FIXTURE_FRAMES_PROGRAM; }

}  // namespace qv::test
