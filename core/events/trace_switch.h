// Trace families are switched on by the presence of an environment variable.
#pragma once

namespace qv {

// Looks the variable up now (families read on every call of their hooks).
bool trace_enabled(const char* variable);

// Looks the variable up once per process, on first use.
class TraceSwitchOnce {
public:
    explicit constexpr TraceSwitchOnce(const char* variable) : variable_(variable) {}
    bool enabled();

private:
    const char* variable_;
    int state_ = -1;  // -1 unread, 0 off, 1 on; read from one thread at a time or racing to the same value
};

}  // namespace qv
