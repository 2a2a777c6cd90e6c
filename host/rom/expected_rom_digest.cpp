// The one digest this executable accepts, fixed when it is configured.
#include "host/rom/rom_file.h"

#ifndef OSTRIVEL_EXPECTED_ROM_SHA1
#error "OSTRIVEL_EXPECTED_ROM_SHA1 must be defined by the build"
#endif

namespace qv {

std::string_view expected_rom_sha1() { return OSTRIVEL_EXPECTED_ROM_SHA1; }

}  // namespace qv
