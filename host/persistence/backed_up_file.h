// The one rule every user file of the data directory follows ("settings.json",
// "controls.json", "eeprom.bin", "controller-pak.bin"): the previous good
// contents stay beside the file as "<name>.bak".
//
// Loading takes the main file when it is usable, else its ".bak" twin, else a
// fresh value when neither file exists, else throws the format's message that
// asks the user to restore a valid file. Saving first writes what a load
// returns at that moment to ".bak" (only when the main file or the backup
// exists), then the new contents to the main file, each atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/files/atomic_write.h"

namespace qv {

// How one kind of user file is read and written.
template <typename Value>
struct FileFormat {
    // A longer file is not usable; reading stops one byte past this.
    size_t max_bytes = 0;
    // The file's bytes to a value; throws when they are not a usable file.
    std::function<Value(std::span<const uint8_t>)> parse;
    // A value to the file's bytes; may throw (nothing is written then).
    std::function<std::vector<uint8_t>(const Value&)> serialize;
    // What a load returns when neither the file nor its backup exists.
    std::function<Value()> fresh;
    // Thrown by a load when a file exists but neither is usable.
    std::string invalid_message;
};

std::filesystem::path backup_path(const std::filesystem::path& path);

// Up to max_bytes + 1 bytes of the file, or nothing when it cannot be opened
// or read.
std::optional<std::vector<uint8_t>> read_file_prefix(const std::filesystem::path& path, size_t max_bytes);

// Whether something exists at the path; a status query that fails for
// another reason than "not found" throws the filesystem error of "exists".
bool path_exists(const std::filesystem::path& path);

// The value of a usable file, or nothing (no error for a bad or missing file).
template <typename Value>
std::optional<Value> try_read_file(const FileFormat<Value>& format, const std::filesystem::path& path) {
    std::optional<std::vector<uint8_t>> bytes = read_file_prefix(path, format.max_bytes);
    if (!bytes || bytes->size() > format.max_bytes) {
        return std::nullopt;
    }
    try {
        return format.parse(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <typename Value>
Value load_backed_up_file(const FileFormat<Value>& format, const std::filesystem::path& path) {
    if (std::optional<Value> value = try_read_file(format, path)) {
        return std::move(*value);
    }
    std::filesystem::path backup = backup_path(path);
    if (std::optional<Value> value = try_read_file(format, backup)) {
        return std::move(*value);
    }
    if (!path_exists(path) && !path_exists(backup)) {
        return format.fresh();
    }
    throw std::runtime_error(format.invalid_message);
}

// Saves what make_new builds from what a load returns now (for files whose
// new contents carry over parts of the old ones).
template <typename Value, typename MakeNew>
void update_backed_up_file(const FileFormat<Value>& format, const std::filesystem::path& path, MakeNew make_new) {
    // A damaged pair stops the save, so it is never overwritten.
    Value previous = load_backed_up_file(format, path);
    std::filesystem::path backup = backup_path(path);
    bool keep_previous = path_exists(path) || path_exists(backup);
    // Both files' bytes are made before anything is written (the atomic write
    // makes the parent directories), so a value that cannot be built or
    // serialised leaves everything as it was.
    std::vector<uint8_t> previous_bytes;
    if (keep_previous) {
        previous_bytes = format.serialize(previous);
    }
    std::vector<uint8_t> new_bytes = format.serialize(make_new(std::as_const(previous)));
    if (keep_previous) {
        write_file_atomically(backup, previous_bytes);
    }
    write_file_atomically(path, new_bytes);
}

template <typename Value>
void save_backed_up_file(const FileFormat<Value>& format, const std::filesystem::path& path, const Value& value) {
    update_backed_up_file(format, path, [&value](const Value&) -> const Value& { return value; });
}

}  // namespace qv
