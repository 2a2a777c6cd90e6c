#include "core/desktop/file_chooser.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace qv {
namespace {

std::optional<std::filesystem::path> find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> split_extensions(const std::string& extensions) {
    std::vector<std::string> out;
    std::stringstream list(extensions);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// "*.dds *.png"
std::string patterns_of(const std::string& extensions) {
    std::string patterns;
    for (const std::string& extension : split_extensions(extensions)) {
        if (!patterns.empty()) patterns += ' ';
        patterns += "*." + extension;
    }
    return patterns;
}

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The most of a chooser's stderr kept for its error text; the rest is read
// and dropped so that the program never blocks on a full pipe.
constexpr size_t kKeptErrorBytes = 16384;
// The longest toolkit line quoted in an error text.
constexpr size_t kQuotedLineBytes = 200;

std::string quoted_line(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.size() > kQuotedLineBytes) line.resize(kQuotedLineBytes);
    return line;
}

// The toolkit's own words when the program could not open its display:
// GTK's "cannot open display: :1" (zenity then ends with status 1, as on
// Cancel), Qt's "could not connect to display :1" (kdialog then aborts).
std::string display_failure(const std::string& err) {
    for (const char* words : {"cannot open display", "could not connect to display"}) {
        const size_t at = err.find(words);
        if (at != std::string::npos) return quoted_line(err.substr(at, err.find('\n', at) - at));
    }
    return {};
}

// The last line of stderr that holds anything, for an error text.
std::string last_line(const std::string& err) {
    const size_t end = err.find_last_not_of("\r\n ");
    if (end == std::string::npos) return {};
    const size_t newline = err.rfind('\n', end);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    return quoted_line(err.substr(start, end + 1 - start));
}

// Reads both pipes until the child has closed them.
void read_both(int out, int err, std::string& out_text, std::string& err_text) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&out_text, &err_text};
    int open_count = 2;
    char buffer[4096];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open_count;
                continue;
            }
            std::string& text = *texts[i];
            if (i == 0 || text.size() < kKeptErrorBytes) text.append(buffer, static_cast<size_t>(got));
        }
    }
}

}  // namespace

bool FileChooser::display_named() { return variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY"); }

std::optional<FileChooser> FileChooser::find() {
    if (auto zenity = find_on_path("zenity")) return FileChooser(*zenity, false);
    if (auto kdialog = find_on_path("kdialog")) return FileChooser(*kdialog, true);
    return std::nullopt;
}

std::optional<FileChooser> FileChooser::find_for_display(std::string& unavailable) {
    if (!display_named()) {
        unavailable = "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return std::nullopt;
    }
    std::optional<FileChooser> chooser = find();
    if (!chooser) unavailable = "neither zenity nor kdialog is installed";
    return chooser;
}

std::vector<std::string> FileChooser::arguments(Mode mode, const std::vector<FileChooserFilter>& filters) const {
    std::vector<std::string> args = {program_.string()};
    if (kdialog_) {
        // One argument holds every filter, "Name (patterns)" a line.
        std::string filter_text;
        for (const FileChooserFilter& filter : filters) {
            if (!filter_text.empty()) filter_text += '\n';
            filter_text += filter.name + " (" + patterns_of(filter.extensions) + ")";
        }
        switch (mode) {
            case Mode::open:
                args.insert(args.end(), {"--getopenfilename", "."});
                break;
            case Mode::save:
                args.insert(args.end(), {"--getsavefilename", "."});
                break;
            case Mode::directory:
                args.insert(args.end(), {"--getexistingdirectory", "."});
                return args;
        }
        if (!filter_text.empty()) args.push_back(filter_text);
        return args;
    }
    args.push_back("--file-selection");
    switch (mode) {
        case Mode::open:
            break;
        case Mode::save:
            args.insert(args.end(), {"--save", "--confirm-overwrite"});
            break;
        case Mode::directory:
            args.push_back("--directory");
            return args;
    }
    for (const FileChooserFilter& filter : filters) {
        args.push_back("--file-filter=" + filter.name + " | " + patterns_of(filter.extensions));
    }
    return args;
}

FileChooserResult FileChooser::run(Mode mode, const std::vector<FileChooserFilter>& filters) const {
    std::vector<std::string> args = arguments(mode, filters);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return {FileChooserResult::Kind::error, {}, std::strerror(errno)};
    int err[2];
    if (pipe(err) != 0) {
        const int error = errno;
        close(out[0]);
        close(out[1]);
        return {FileChooserResult::Kind::error, {}, std::strerror(error)};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    pid_t child = 0;
    int spawned = posix_spawn(&child, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        return {FileChooserResult::Kind::error, {}, std::strerror(spawned)};
    }
    std::string text;
    std::string err_text;
    read_both(out[0], err[0], text, err_text);
    close(out[0]);
    close(err[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const bool exited = WIFEXITED(status);
    const int code = exited ? WEXITSTATUS(status) : -1;
    if (code == 0 && !text.empty()) return {FileChooserResult::Kind::chosen, std::filesystem::path(text), {}};
    if (std::string display = display_failure(err_text); !display.empty()) {
        return {FileChooserResult::Kind::error, {}, display};
    }
    if (code == 1) return {FileChooserResult::Kind::cancelled, {}, {}};
    std::string error =
        exited ? "file chooser failed with status " + std::to_string(code) : "file chooser ended abnormally";
    if (std::string line = last_line(err_text); !line.empty()) error += ": " + line;
    return {FileChooserResult::Kind::error, {}, error};
}

}  // namespace qv
