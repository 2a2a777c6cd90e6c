// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qv::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // The names of the entries directly inside the directory, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

// Whole-file helpers for tests.
void write_test_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void write_test_file(const std::filesystem::path& path, const std::string& text);
std::vector<uint8_t> read_test_file(const std::filesystem::path& path);
std::string read_test_text(const std::filesystem::path& path);

}  // namespace qv::test
