#include "core/files/atomic_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qv {
namespace {

using test::read_test_file;
using test::TempDir;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(AtomicWrite, CreatesMissingDirectoriesAndReplacesTheTarget) {
    TempDir dir;
    std::filesystem::path target = dir / "a" / "b" / "settings.json";
    write_file_atomically(target, bytes_of("first"));
    EXPECT_EQ(read_test_file(target), bytes_of("first"));
    write_file_atomically(target, bytes_of("second, longer"));
    EXPECT_EQ(read_test_file(target), bytes_of("second, longer"));
    write_file_atomically(target, {});
    EXPECT_TRUE(read_test_file(target).empty());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

TEST(AtomicWrite, APathWithoutFolderIsWrittenInTheCurrentFolder) {
    TempDir dir;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    write_file_atomically("plain.bin", bytes_of("x"));
    std::filesystem::current_path(previous);
    EXPECT_EQ(read_test_file(dir / "plain.bin"), bytes_of("x"));
}

TEST(AtomicWrite, AParentThatIsAFileIsTheDirectoryCreationError) {
    TempDir dir;
    test::write_test_file(dir / "file", std::string("not a folder"));
    EXPECT_THROW(write_file_atomically(dir / "file" / "target", bytes_of("x")), std::filesystem::filesystem_error);
}

TEST(AtomicWrite, CommittingOntoANonEmptyDirectoryLeavesNoTemporaryFile) {
    TempDir dir;
    std::filesystem::create_directories(dir / "target" / "inside");
    try {
        write_file_atomically(dir / "target", bytes_of("x"));
        FAIL() << "the commit must fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot commit complete file");
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"target"});
    EXPECT_TRUE(std::filesystem::is_directory(dir / "target" / "inside"));
}

// Fakes over the real calls, each switched by a global for one test.
std::vector<std::string> created;
int exists_answers = 0;       // this many creations report EEXIST first
int fail_creation_errno = 0;  // creation fails with this errno
int write_limit = 0;          // at most this many bytes per write (0: no limit)
int fail_step = 0;            // 1 write -1, 2 write 0, 3 sync, 4 close, 5 rename

int fake_create(const char* path) {
    created.emplace_back(path);
    if (exists_answers > 0) {
        --exists_answers;
        errno = EEXIST;
        return -1;
    }
    if (fail_creation_errno != 0) {
        errno = fail_creation_errno;
        return -1;
    }
    return posix_atomic_write_system().create_exclusive(path);
}

ssize_t fake_write(int fd, const void* data, size_t size) {
    if (fail_step == 1) {
        errno = EIO;
        return -1;
    }
    if (fail_step == 2) {
        return 0;
    }
    if (write_limit > 0 && size > static_cast<size_t>(write_limit)) {
        size = static_cast<size_t>(write_limit);
    }
    return ::write(fd, data, size);
}

int fake_sync(int fd) {
    if (fail_step == 3) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

int fake_close(int fd) {
    int result = ::close(fd);
    if (fail_step == 4) {
        errno = EIO;
        return -1;
    }
    return result;
}

int fake_rename(const char* from, const char* to) {
    if (fail_step == 5) {
        errno = EACCES;
        return -1;
    }
    return ::rename(from, to);
}

const AtomicWriteSystem kFakeSystem{fake_create, fake_write,  fake_sync,
                                    fake_close,  fake_rename, posix_atomic_write_system().sync_directory};

class AtomicWriteFaults : public ::testing::Test {
protected:
    AtomicWriteFaults() : fakes_(kFakeSystem) {
        created.clear();
        exists_answers = 0;
        fail_creation_errno = 0;
        write_limit = 0;
        fail_step = 0;
    }

    std::string error_of(const std::filesystem::path& target, const std::vector<uint8_t>& bytes) {
        try {
            write_file_atomically(target, bytes);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    }

    TempDir dir;

private:
    ScopedAtomicWriteSystem fakes_;
};

TEST_F(AtomicWriteFaults, TheTemporaryNameIsTargetPidClockAndCounter) {
    write_file_atomically(dir / "settings.json", bytes_of("{}"));
    write_file_atomically(dir / "settings.json", bytes_of("{}"));
    ASSERT_EQ(created.size(), 2u);
    // <target>.tmp.<pid>.<clock>.<counter>
    std::string prefix = (dir / "settings.json").string() + ".tmp." + std::to_string(getpid()) + ".";
    std::vector<unsigned long long> counters;
    for (const std::string& name : created) {
        ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
        std::string rest = name.substr(prefix.size());
        size_t dot = rest.find('.');
        ASSERT_NE(dot, std::string::npos) << name;
        std::string clock = rest.substr(0, dot);
        std::string counter = rest.substr(dot + 1);
        EXPECT_EQ(clock.find_first_not_of("-0123456789"), std::string::npos) << name;
        ASSERT_FALSE(counter.empty());
        EXPECT_EQ(counter.find_first_not_of("0123456789"), std::string::npos) << name;
        counters.push_back(std::stoull(counter));
    }
    EXPECT_EQ(counters[1], counters[0] + 1);
}

TEST_F(AtomicWriteFaults, ExistingTemporaryNamesAreSkippedUpTo128Attempts) {
    exists_answers = 3;
    write_file_atomically(dir / "eeprom.bin", bytes_of("abc"));
    EXPECT_EQ(created.size(), 4u);
    EXPECT_EQ(read_test_file(dir / "eeprom.bin"), bytes_of("abc"));

    created.clear();
    exists_answers = 128;
    EXPECT_EQ(error_of(dir / "eeprom.bin", bytes_of("new")), "Cannot reserve temporary file");
    EXPECT_EQ(created.size(), 128u);
    EXPECT_EQ(read_test_file(dir / "eeprom.bin"), bytes_of("abc"));
}

TEST_F(AtomicWriteFaults, ShortWritesAreContinuedUntilEveryByteIsOut) {
    write_limit = 3;
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    write_file_atomically(dir / "controller-pak.bin", bytes);
    EXPECT_EQ(read_test_file(dir / "controller-pak.bin"), bytes);
}

TEST_F(AtomicWriteFaults, EveryFailureLeavesTheTargetAndNoTemporaryFile) {
    struct Row {
        int creation_errno;
        int step;
        const char* message;
    };
    const Row rows[] = {
        {EACCES, 0, "Cannot create temporary file"},
        {0, 1, "Cannot write complete file"},
        {0, 2, "Cannot write complete file"},
        {0, 3, "Cannot synchronize file"},
        {0, 4, "Cannot close file"},
        {0, 5, "Cannot commit complete file"},
    };
    test::write_test_file(dir / "settings.json", std::string("old"));
    for (const Row& row : rows) {
        fail_creation_errno = row.creation_errno;
        fail_step = row.step;
        EXPECT_EQ(error_of(dir / "settings.json", bytes_of("new")), row.message);
        EXPECT_EQ(test::read_test_text(dir / "settings.json"), "old") << row.message;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"settings.json"}) << row.message;
    }
}

}  // namespace
}  // namespace qv
