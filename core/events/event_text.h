// Text helpers of the event writer: escaping for JSON events, control
// characters replaced in plain lines, printf-style formatting.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The text as the inside of a JSON string: quotes, backslashes and control
// characters escaped; other bytes unchanged.
std::string json_escape(std::string_view text);

// The text with every control character (other than none) replaced by '?',
// for inserting outside text into a plain line.
std::string plain_text(std::string_view text);

// "true" or "false", as JSON writes a boolean.
inline const char* json_boolean(bool value) { return value ? "true" : "false"; }

// printf into a std::string.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one whole line to stderr in a single call; flushes when asked.
void write_event_line(std::string_view line, bool flush = false);

}  // namespace qv
