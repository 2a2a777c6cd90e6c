#include "core/desktop/file_chooser.h"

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

}  // namespace

std::optional<FileChooser> FileChooser::find() {
    if (auto zenity = find_on_path("zenity")) return FileChooser(*zenity, false);
    if (auto kdialog = find_on_path("kdialog")) return FileChooser(*kdialog, true);
    return std::nullopt;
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t child = 0;
    int spawned = posix_spawn(&child, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return {FileChooserResult::Kind::error, {}, std::strerror(spawned)};
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status)) return {FileChooserResult::Kind::error, {}, "file chooser ended abnormally"};
    int code = WEXITSTATUS(status);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (code == 0 && !text.empty()) return {FileChooserResult::Kind::chosen, std::filesystem::path(text), {}};
    if (code == 1) return {FileChooserResult::Kind::cancelled, {}, {}};
    return {FileChooserResult::Kind::error, {}, "file chooser failed with status " + std::to_string(code)};
}

}  // namespace qv
