// "controls.json" in the data directory, read and written with the data
// directory's backed-up file rule (".bak" beside it, atomic writes).
#pragma once

#include <cstddef>
#include <filesystem>

#include "host/input/controls.h"
#include "host/persistence/json_file.h"

namespace qv {

inline constexpr size_t kControlsFileLimit = kJsonFileLimit;  // 64 KiB, as every JSON user file

// The controls of "controls.json", else of its backup, else the defaults when
// neither file exists; throws std::runtime_error("Controls and backup are
// invalid; restore a valid controls.json") when a file exists but neither is usable.
Controls load_controls(const std::filesystem::path& path);

// Rewrites "controls.json" with the bindings of the controls, keeping every
// member of the file the program does not use; the previous text goes to the
// backup first. Throws on failure, leaving both files as they were unless
// the final write itself fails.
void save_controls(const std::filesystem::path& path, const Controls& controls);

}  // namespace qv
