#include "host/import/data_import.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/atomic_write.h"
#include "host/input/controls_file.h"
#include "host/pak/pak_state.h"
#include "host/persistence/eeprom_file.h"
#include "host/persistence/settings_file.h"

namespace qv {
namespace fs = std::filesystem;
namespace {

constexpr uintmax_t kImportFileLimit = 65536;
constexpr int kStagingAttempts = 128;
constexpr std::array<const char*, 4> kImportedFiles = {"eeprom.bin", "controller-pak.bin", "settings.json",
                                                       "controls.json"};

std::atomic<uint64_t> staging_counter{0};

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// The status of the path itself, links not followed; "not found" is a status.
fs::file_status own_status(const fs::path& path) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (error && status.type() != fs::file_type::not_found) {
        throw fs::filesystem_error("symlink_status", path, error);
    }
    return status;
}

fs::path staging_name(const fs::path& destination) {
    const auto clock = std::chrono::steady_clock::now().time_since_epoch();
    const uint64_t counter = staging_counter.fetch_add(1);
    fs::path name = destination.filename();
    name += ".importing-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(clock).count()) + "-" +
            std::to_string(counter);
    return destination.parent_path() / name;
}

fs::path create_staging_directory(const fs::path& destination) {
    for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
        const fs::path candidate = staging_name(destination);
        std::error_code error;
        if (fs::create_directory(candidate, error)) return candidate;
        if (error || !fs::exists(candidate, error)) break;  // a failure other than "exists"
    }
    fail("Cannot create private import staging directory");
}

// Where a file of the source is read from: the older layout kept the controls
// in "config/controls.json" beside a ".local" data directory.
fs::path controls_source(const fs::path& source) {
    fs::path local = source / "controls.json";
    fs::path local_backup = source / "controls.json.bak";
    if (source.filename() == ".local" && own_status(local).type() == fs::file_type::not_found &&
        own_status(local_backup).type() == fs::file_type::not_found) {
        return source.parent_path() / "config" / "controls.json";
    }
    return local;
}

// Copies one file into the staging directory; false when it does not exist.
bool stage_file(const fs::path& from, const fs::path& to) {
    if (fs::is_symlink(own_status(from))) fail("Symlinked import files are not supported");
    std::error_code error;
    const fs::file_status status = fs::status(from, error);
    if (status.type() == fs::file_type::not_found) return false;
    if (error) throw fs::filesystem_error("status", from, error);
    if (!fs::is_regular_file(status)) fail("Import input must be a regular file");
    const uintmax_t size = fs::file_size(from);
    if (size > kImportFileLimit) fail("Import file exceeds 64 KiB limit");
    std::ifstream input(from, std::ios::binary);
    if (!input) fail("Cannot read import file");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    input.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<uintmax_t>(input.gcount()) < size) fail("Incomplete import file read");
    write_file_atomically(to, bytes);
    return true;
}

void stage_and_commit(const fs::path& source, const fs::path& destination, const fs::path& staging) {
    int copied = 0;
    for (const char* name : kImportedFiles) {
        const fs::path plain = std::string(name) == "controls.json" ? controls_source(source) : source / name;
        for (const char* suffix : {"", ".bak"}) {
            fs::path from = plain;
            from += suffix;
            fs::path to = staging / name;
            to += suffix;
            if (stage_file(from, to)) ++copied;
        }
    }
    if (copied == 0) fail("Source contains no progress or preferences to import");

    // The staged files must load as the program will load them.
    (void)load_eeprom_file(staging / "eeprom.bin");
    (void)load_settings(staging / "settings.json");
    (void)load_controls(staging / "controls.json");
    (void)make_controller_pak_file(staging).load();

    bool removed = false;
    const fs::file_status status = own_status(destination);
    if (status.type() != fs::file_type::not_found) {
        if (!fs::is_directory(status) || !fs::is_empty(destination)) fail("Import destination changed during copy");
        removed = fs::remove(destination);
        if (!removed) fail("Import destination changed during copy");
    }
    std::error_code error;
    fs::rename(staging, destination, error);
    if (!error) {
        // The move is made durable by syncing the directory that holds it.
        posix_atomic_write_system().sync_directory(
            destination.parent_path().empty() ? "." : destination.parent_path().c_str());
        return;
    }
    if (removed) {
        std::error_code ignored;
        fs::create_directory(destination, ignored);
    }
    fail("Cannot commit imported directory");
}

}  // namespace

void import_data_directory(const fs::path& source, const fs::path& given_destination) {
    // "data/" names the directory "data".
    const fs::path destination = given_destination.has_filename() ? given_destination : given_destination.parent_path();
    const fs::file_status source_status = own_status(source);
    if (fs::is_symlink(source_status) || !fs::is_directory(source_status)) {
        fail("Import source must be an existing data directory");
    }
    const fs::file_status destination_status = own_status(destination);
    if (fs::is_symlink(destination_status) || (destination_status.type() != fs::file_type::not_found &&
                                               (!fs::is_directory(destination_status) || !fs::is_empty(destination)))) {
        fail("Import destination must be new or empty; existing progress cannot be merged");
    }
    const fs::path parent = destination.parent_path();
    if (!parent.empty()) fs::create_directories(parent);

    const fs::path staging = create_staging_directory(destination);
    try {
        stage_and_commit(source, destination, staging);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
}

}  // namespace qv
