#include "tests/support/pack_builder.h"

namespace qv::test {

PackBuilder& PackBuilder::add(const std::string& path, const std::string& text) {
    return add(path, std::vector<uint8_t>(text.begin(), text.end()));
}

PackBuilder& PackBuilder::add(const std::string& path, std::vector<uint8_t> bytes) {
    ZipEntry entry;
    entry.name = path;
    entry.data = std::move(bytes);
    return add(std::move(entry));
}

PackBuilder& PackBuilder::add(ZipEntry entry) {
    entries_.push_back(std::move(entry));
    return *this;
}

std::filesystem::path PackBuilder::directory(const std::string& name) const {
    const std::filesystem::path root = temp_ / name;
    std::filesystem::create_directories(root);
    for (const ZipEntry& entry : entries_) {
        const std::filesystem::path path = root / entry.name;
        if (entry.directory) {
            std::filesystem::create_directories(path);
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        write_test_file(path, entry.data);
    }
    return root;
}

std::filesystem::path PackBuilder::zip(const std::string& name) const {
    const std::filesystem::path path = temp_ / name;
    write_test_file(path, make_zip(entries_));
    return path;
}

}  // namespace qv::test
