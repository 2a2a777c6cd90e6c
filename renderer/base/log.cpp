#include "renderer/base/log.h"

#include <cstdarg>
#include <cstdio>

namespace Kiln {

void logMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

}  // namespace Kiln
