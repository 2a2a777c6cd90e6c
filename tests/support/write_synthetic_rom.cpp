// Writes the synthetic cartridge image of tests/support/synthetic_rom.h to a
// file, so that the fixture programs can be run by hand on it:
//   write_synthetic_rom PATH
#include <cstdio>
#include <exception>
#include <filesystem>

#include "core/files/atomic_write.h"
#include "tests/support/synthetic_rom.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH\nwrites the synthetic cartridge image (SHA-1 %s) to PATH\n",
                     argc > 0 ? argv[0] : "write_synthetic_rom", qv::test::kFixtureRomSha1);
        return 2;
    }
    try {
        const std::filesystem::path target = argv[1];
        qv::write_file_atomically(target, qv::test::make_synthetic_rom());
        std::printf("%s\n", target.string().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_synthetic_rom: %s\n", error.what());
        return 1;
    }
    return 0;
}
