#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "tests/support/run_program.h"

extern char** environ;

namespace qv::test {
namespace {

// The server writes its display number to this descriptor once it takes connections.
constexpr int kDisplayDescriptor = 3;
constexpr auto kStartLimit = std::chrono::seconds(60);

void end(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// The number the server wrote, or empty when it closed the pipe or the time ran out.
std::string read_display_number(int from) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (number.empty() || number.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{from, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) == 0) return {};
        char part[16];
        const ssize_t got = read(from, part, sizeof part);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};
        number.append(part, static_cast<size_t>(got));
    }
    number.pop_back();
    return number;
}

}  // namespace

XServer::XServer() {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("XServer: no pipe for the display number");
    // The writing end goes to the server as descriptor 3: it must not be 3 already, or the
    // copy would keep its close-on-exec flag.
    const int writer = fcntl(pipe_ends[1], F_DUPFD_CLOEXEC, kDisplayDescriptor + 1);
    close(pipe_ends[1]);
    pipe_ends[1] = writer;
    if (writer < 0) {
        close(pipe_ends[0]);
        throw std::runtime_error("XServer: no pipe for the display number");
    }
    const CStringArray argv = program_arguments(
        "Xvfb", {"-displayfd", std::to_string(kDisplayDescriptor), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset"});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], kDisplayDescriptor);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        throw std::runtime_error("XServer: cannot start Xvfb (scripts/setup.sh installs it)");
    }
    const std::string number = read_display_number(pipe_ends[0]);
    close(pipe_ends[0]);
    if (number.empty()) {
        end(pid_);
        throw std::runtime_error("XServer: Xvfb did not report a display");
    }
    display_ = ":" + number;
}

XServer::~XServer() { end(pid_); }

}  // namespace qv::test
