// The renderer's one way of reporting a problem: a printf-style line on stderr.
// The renderer keeps running where it can; callers end the text with "\n".
#pragma once

namespace Kiln {

void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Kiln
