// The message of the exception an action throws, for tables of error cases.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qv::test {

// The exception's what(), or "(no error)" when the action returns.
inline std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace qv::test
