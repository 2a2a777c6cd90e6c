#include "host/rom/rom_resolution.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/files/atomic_write.h"
#include "host/persistence/backed_up_file.h"
#include "host/rom/rom_file.h"

namespace qv {
namespace {

// Whether the file holds exactly these bytes, read piece by piece through a
// small buffer rather than into a second 8 MiB block. False when it differs
// or cannot be read.
bool file_holds(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) != bytes.size() || error) return false;
    std::ifstream file(path, std::ios::binary);
    char piece[64 * 1024];
    for (size_t at = 0; at < bytes.size();) {
        const size_t size = std::min(sizeof piece, bytes.size() - at);
        if (!file.read(piece, static_cast<std::streamsize>(size))) return false;
        if (std::memcmp(piece, bytes.data() + at, size) != 0) return false;
        at += size;
    }
    return file.peek() == std::char_traits<char>::eof();
}

// Whether the installed copy must be (re)written: it is missing, unreadable,
// or reads as other bytes than the image. A copy that holds the image's bytes
// as they are reads as the image (a big-endian image is kept as it is), so
// only a copy that differs byte for byte is read in full to decide.
bool install_needed(const std::filesystem::path& installed, const RomBytes& rom) {
    if (!path_exists(installed)) return true;
    if (file_holds(installed, rom)) return false;
    try {
        return read_rom_file(installed) != rom;
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace

RomImage resolve_rom(const std::filesystem::path& data_dir, const std::filesystem::path& explicit_rom) {
    const std::filesystem::path installed = data_dir / "cache" / "rom.z64";
    if (explicit_rom.empty() && path_exists(installed)) return verify_rom_image(installed);

    const std::filesystem::path candidate = explicit_rom.empty() ? data_dir / "rom.z64" : explicit_rom;
    if (!path_exists(candidate)) throw std::runtime_error(kNoRomInstalled);
    RomImage image = verify_rom_image(candidate);
    if (install_needed(installed, image.rom)) write_file_atomically(installed, image.rom);
    return image;
}

}  // namespace qv
