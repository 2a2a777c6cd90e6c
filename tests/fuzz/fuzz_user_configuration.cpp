// Fuzz target: the reading of "kiln.json", the renderer's user configuration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "renderer/base/user_configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    Kiln::UserConfiguration configuration;
    if (!configuration.read(text)) {
        if (!(configuration == Kiln::UserConfiguration())) std::abort();  // a bad file gives the defaults
        return 0;
    }
    // What is read, clamped, is what its own file gives back.
    configuration.validate();
    std::ostringstream written;
    if (!configuration.write(written)) std::abort();
    std::istringstream again(written.str());
    Kiln::UserConfiguration reread;
    if (!reread.read(again)) std::abort();
    reread.validate();
    if (!(reread == configuration)) std::abort();
    return 0;
}
