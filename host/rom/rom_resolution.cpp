#include "host/rom/rom_resolution.h"

#include <stdexcept>

#include "core/files/atomic_write.h"
#include "host/persistence/backed_up_file.h"
#include "host/rom/rom_file.h"

namespace qv {

RomImage resolve_rom(const std::filesystem::path& data_dir, const std::filesystem::path& explicit_rom) {
    const std::filesystem::path installed = data_dir / "cache" / "rom.z64";
    if (explicit_rom.empty() && path_exists(installed)) return verify_rom_image(installed);

    const std::filesystem::path candidate = explicit_rom.empty() ? data_dir / "rom.z64" : explicit_rom;
    if (!path_exists(candidate)) throw std::runtime_error(kNoRomInstalled);
    RomImage image = verify_rom_image(candidate);

    bool write = true;
    if (path_exists(installed)) {
        try {
            write = read_rom_file(installed) != image.rom;
        } catch (const std::exception&) {
            write = true;
        }
    }
    if (write) write_file_atomically(installed, image.rom);
    return image;
}

}  // namespace qv
