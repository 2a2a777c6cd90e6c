#pragma once

// UTF-8 to UTF-16 conversion for the texts the renderer hands to wide-string
// interfaces (paths, file-dialog filters).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace win32 {

class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const std::string& message, int32_t errorCode)
        : std::runtime_error(message), errorCode_(errorCode) {}
    int32_t errorCode() const { return errorCode_; }

private:
    int32_t errorCode_;
};

// The error code carried for an invalid sequence ("no Unicode translation").
constexpr int32_t kNoUnicodeTranslation = 1113;

// Rejects invalid sequences (overlong forms, surrogates, values above
// U+10FFFF, truncated sequences) with Utf8ConversionException.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace win32
