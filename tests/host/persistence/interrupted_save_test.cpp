// A save killed at any moment leaves the old contents or the new ones.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/files/atomic_write.h"
#include "host/persistence/controller_pak_file.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

// A Pak whose one note, as large as the Pak allows, is stamped with the
// number of the save that wrote it; 0 for an empty Pak.
PakNoteSlots stamped(uint32_t number) {
    PakNoteSlots slots;
    PakNoteId id;
    id.company_code = 0x3456;
    id.game_code = number;
    int32_t note = -1;
    allocate_pak_note(slots, id, kPakCapacity, note);
    std::vector<uint8_t> data(kPakCapacity, static_cast<uint8_t>(number));
    write_pak_note(slots, note, 0, data);
    return slots;
}

uint32_t stamp_of(const PakNoteSlots& slots) {
    const PakNote* note = get_pak_note(slots, 0);
    return note == nullptr ? 0 : note->game_code;
}

// Writes in small pieces, like a slow disk, so that a kill lands inside a
// file's writing often.
ssize_t slow_write(int fd, const void* data, size_t size) {
    return posix_atomic_write_system().write(fd, data, std::min<size_t>(size, 256));
}

const AtomicWriteSystem kSlowDisk{posix_atomic_write_system().create_exclusive,
                                  slow_write,
                                  posix_atomic_write_system().sync,
                                  posix_atomic_write_system().close,
                                  posix_atomic_write_system().rename,
                                  posix_atomic_write_system().sync_directory};

// Saves numbers from `first` on, reporting on the pipe before and after each
// save: +n when save n begins, -n when it is done.
[[noreturn]] void save_forever(const ControllerPakFile& file, uint32_t first, int report) {
    ScopedAtomicWriteSystem slow(kSlowDisk);
    try {
        for (uint32_t n = first;; ++n) {
            int32_t begin = static_cast<int32_t>(n);
            int32_t done = -begin;
            if (write(report, &begin, sizeof begin) != sizeof begin) _exit(2);
            file.save(stamped(n));
            if (write(report, &done, sizeof done) != sizeof done) _exit(2);
        }
    } catch (...) {
        _exit(3);
    }
}

TEST(InterruptedSave, AKilledSaveLeavesTheOldOrTheNewContents) {
    test::TempDir dir;
    ControllerPakFile file(dir / "controller-pak.bin");
    file.save(stamped(1));
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    for (int round = 0; round < 40; ++round) {
        uint32_t before = stamp_of(file.load());
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipe_ends[0]);
            save_forever(file, before + 1, pipe_ends[1]);
        }
        close(pipe_ends[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed with " << WEXITSTATUS(status);

        uint32_t begun = before;
        uint32_t done = before;
        int32_t record = 0;
        while (read(pipe_ends[0], &record, sizeof record) == sizeof record) {
            (record > 0 ? begun : done) = static_cast<uint32_t>(record > 0 ? record : -record);
        }
        close(pipe_ends[0]);

        // Neither file is ever torn, and a load gives the last finished save or
        // the one that was running.
        PakNoteSlots slots;
        for (const auto& path : {dir / "controller-pak.bin", dir / "controller-pak.bin.bak"}) {
            EXPECT_TRUE(!std::filesystem::exists(path) || file.try_read(path, slots)) << path << " round " << round;
        }
        PakNoteSlots loaded = file.load();
        uint32_t after = stamp_of(loaded);
        EXPECT_TRUE(after == done || after == begun)
            << "round " << round << ": loaded " << after << ", done " << done << ", begun " << begun;
        const PakNote* note = get_pak_note(loaded, 0);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->data, std::vector<uint8_t>(kPakCapacity, static_cast<uint8_t>(after)));
    }
    // Temporary files of killed saves may stay behind; they never hide a file.
}

}  // namespace
}  // namespace qv
