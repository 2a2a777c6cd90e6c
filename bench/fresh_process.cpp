#include "bench/fresh_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "tests/support/run_program.h"

extern char** environ;

namespace qv::bench {
namespace {

int64_t to_ns(const timeval& t) { return int64_t{t.tv_sec} * 1'000'000'000 + int64_t{t.tv_usec} * 1000; }

}  // namespace

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t process_cpu_ns() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return to_ns(usage.ru_utime) + to_ns(usage.ru_stime);
}

std::string own_executable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

FreshProcessRun run_until_line(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& marker, bool from_stdout) {
    FreshProcessRun run;
    const test::CStringArray argv = test::program_arguments(program, arguments);

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        run.error = "pipe failed";
        return run;
    }
    const int watched = from_stdout ? STDOUT_FILENO : STDERR_FILENO;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, from_stdout ? STDERR_FILENO : STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], watched);

    const int64_t start = steady_ns();
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        run.error = "cannot start " + program;
        return run;
    }

    std::string text;
    bool found = false;
    char buffer[4096];
    while (!found) {
        ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        size_t at = text.find(marker);
        if (at != std::string::npos) {
            size_t begin = text.rfind('\n', at);
            begin = begin == std::string::npos ? 0 : begin + 1;
            size_t end = text.find('\n', at);
            if (end == std::string::npos) continue;  // the rest of the line is still coming
            run.wall_ms = static_cast<double>(steady_ns() - start) / 1e6;
            run.line = text.substr(begin, end - begin);
            found = true;
        }
    }
    kill(child, SIGKILL);
    close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {}
    run.cpu_ms = static_cast<double>(to_ns(usage.ru_utime) + to_ns(usage.ru_stime)) / 1e6;
    if (!found) run.error = "no line with " + marker + " in: " + text.substr(0, 400);
    return run;
}

}  // namespace qv::bench
