#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "renderer/textures/file_system_directory.h"
#include "tests/support/pack_builder.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using qv::test::PackBuilder;

std::vector<std::string> sortedListing(const FileSystem& fileSystem) {
    std::vector<std::string> files(fileSystem.begin(), fileSystem.end());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FileSystemDirectoryTest, ListsFilesOfNestedFoldersAndSkipsTheFolders) {
    PackBuilder pack;
    pack.add("kiln.json", "{}")
        .add("tex/a.png", "a")
        .add("tex/ui/deep/b.dds", "b")
        .add({.name = "empty", .directory = true});
    const std::filesystem::path root = pack.directory();
    std::filesystem::create_directory_symlink(root / "tex", root / "linked");  // not followed
    std::filesystem::create_symlink(root / "tex/a.png", root / "alias.png");   // a file through a link
    FileSystemDirectory directory(root);
    // The link to a file lists as the file it leads to.
    EXPECT_EQ(sortedListing(directory),
              (std::vector<std::string>{"kiln.json", "tex/a.png", "tex/a.png", "tex/ui/deep/b.dds"}));
    // Through a base path spelled with "." and "..", paths stay relative to the pack.
    FileSystemDirectory roundabout(root / "tex" / ".." / ".");
    EXPECT_EQ(sortedListing(roundabout), sortedListing(directory));
    EXPECT_TRUE(directory.begin() != directory.end());
    FileSystemDirectory emptyFolder(root / "empty");
    EXPECT_TRUE(emptyFolder.begin() == emptyFolder.end());
}

TEST(FileSystemDirectoryTest, ListingAMissingFolderRaises) {
    qv::test::TempDir dir;
    FileSystemDirectory missing(dir / "missing");  // construction does not touch the disk
    EXPECT_THROW(missing.begin(), std::filesystem::filesystem_error);
}

TEST(FileSystemDirectoryTest, PathsSizesAndExistence) {
    PackBuilder pack;
    pack.add("b.png", "bee").add("sub/c.dds", "sea");
    FileSystemDirectory directory(pack.directory());
    struct Case {
        std::string path;
        std::string normalized;
        bool exists;
        uint64_t size;
    };
    const Case cases[] = {
        {"b.png", "b.png", true, 3},
        {"./b.png", "b.png", true, 3},
        {"sub/../b.png", "b.png", true, 3},
        {"sub/./c.dds", "sub/c.dds", true, 3},
        {"./missing.png", "", false, 0},
        {"", ".", false, 0},
        {"sub", "sub", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(directory.normalizePath(c.path), c.normalized);
        EXPECT_EQ(directory.exists(c.path), c.exists);
        EXPECT_EQ(directory.getSize(c.path), c.size);
    }
}

TEST(FileSystemDirectoryTest, LoadCopiesExactlyTheWholeFile) {
    PackBuilder pack;
    pack.add("a.png", "0123456789").add("empty.png", "").add({.name = "folder.png", .directory = true});
    const std::filesystem::path root = pack.directory();
    ASSERT_EQ(mkfifo((root / "pipe.png").c_str(), 0600), 0);
    FileSystemDirectory directory(root);
    struct Case {
        const char* what;
        std::string path;
        size_t size;
        bool loads;
    };
    const Case cases[] = {
        {"exact size", "a.png", 10, true},
        {"buffer one byte larger: the read would come up short", "a.png", 11, false},
        {"buffer one byte smaller", "a.png", 9, false},
        {"empty file", "empty.png", 0, true},
        {"missing file", "missing.png", 10, false},
        {"a folder", "folder.png", 0, false},
        {"a named pipe does not block", "pipe.png", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> buffer(c.size + 1, 0xEE);
        EXPECT_EQ(directory.load(c.path, buffer.data(), c.size), c.loads);
        if (c.loads) {
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.size), std::string("0123456789", c.size));
        } else {
            EXPECT_EQ(buffer, std::vector<uint8_t>(c.size + 1, 0xEE));  // nothing written
        }
        EXPECT_EQ(buffer.back(), 0xEE);
    }
}

}  // namespace
}  // namespace Kiln
