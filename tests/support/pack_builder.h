// Texture packs for tests: files added by path, written into a temporary
// directory as a folder, as a ZIP file, or both. The ZIP options of each entry
// (method, faults) apply to the ZIP form only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace qv::test {

class PackBuilder {
public:
    // A file at a path relative to the pack root, '/'-separated.
    PackBuilder& add(const std::string& path, const std::string& text);
    PackBuilder& add(const std::string& path, std::vector<uint8_t> bytes);
    PackBuilder& add(ZipEntry entry);

    // Writes every file below <temporary directory>/<name> (folders made as
    // needed) and returns that folder.
    std::filesystem::path directory(const std::string& name = "pack") const;
    // Writes the files as one archive <temporary directory>/<name> and returns its path.
    std::filesystem::path zip(const std::string& name = "pack.ktz") const;

    const std::vector<ZipEntry>& entries() const { return entries_; }
    const TempDir& temp() const { return temp_; }

private:
    TempDir temp_;
    std::vector<ZipEntry> entries_;
};

}  // namespace qv::test
