// Golden call lists for translated routines.
//
// A CallRecorder puts a qv::GuestFake on each named callee and records one
// line per call: the callee's name and its declared arguments, for example
//   osCreateThread(0x80310820, 1, 0x80244870, 0, 0x80310BD0, 0xA)
//   func_80261570(f12=0.5)
// Integer arguments come from a0..a3 and then the stack from sp + 16; values
// below 10 print in decimal, others in hexadecimal. A callee returns 0 unless
// told otherwise; it can run memory effects, pass on to its real body, or stop
// the routine under test by throwing RoutineStopped (the way out of a routine
// that never returns). Golden lists are written by hand from the routine's
// documented steps and compared whole with same_calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/guest/guest_registry.h"

namespace qv::test {

struct RoutineStopped : std::exception {
    const char* what() const noexcept override { return "routine stopped by a callee"; }
};

class CallRecorder {
public:
    using Effect = std::function<void(uint8_t* rdram, GuestCpuContext* ctx)>;

    class Callee {
    public:
        // v0 of every call; with a list, of the calls in turn, the last one repeating.
        Callee& returns(uint32_t v0) { return returns({v0}); }
        Callee& returns(std::initializer_list<uint32_t> v0s);
        // v0:v1 of every call (a 64-bit result).
        Callee& returns_u64(uint64_t value);
        // Runs after the line is recorded and the result set (memory the callee writes).
        Callee& effect(Effect effect);
        // Runs the real body after recording, instead of a scripted result.
        Callee& real();
        // The nth call (from 1) is recorded and then stops the routine.
        Callee& stop_at(int call);
        // For a callee whose number of arguments depends on the call (a
        // formatted print): the count, from what the call passes.
        Callee& arguments(std::function<int(const uint8_t* rdram, const GuestCpuContext* ctx)> count);
        int calls() const { return calls_; }

    private:
        friend class CallRecorder;
        void run(CallRecorder& recorder, uint8_t* rdram, GuestCpuContext* ctx);

        std::string name_;
        int words_ = 0;
        std::function<int(const uint8_t*, const GuestCpuContext*)> count_;
        bool f12_ = false;
        std::vector<uint32_t> results_{0};
        bool result_u64_ = false;
        uint64_t u64_ = 0;
        Effect effect_;
        bool real_ = false;
        int stop_at_ = 0;
        int calls_ = 0;
        std::unique_ptr<GuestFake> fake_;
    };

    struct Signature {
        const char* name;
        int words = 0;
        bool f12 = false;
    };

    CallRecorder() = default;
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    // Records calls of the named guest function with `words` integer
    // arguments, and f12 first when `f12` is set. Naming a callee again
    // returns the same one.
    Callee& on(std::string_view name, int words = 0, bool f12 = false);
    // Several callees with their default behaviour.
    void on(std::initializer_list<Signature> callees);
    void on(const std::vector<Signature>& callees);

    std::vector<std::string> lines() const;
    void clear();
    // Adds a line of the test's own (a marker between phases of a scenario).
    void note(const std::string& line);
    // The recorded calls of one callee, in order.
    std::vector<std::string> lines_of(std::string_view name) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Callee>> callees_;
    std::vector<std::string> lines_;
};

// One line in the recorder's form: name(a0, a1, ...), values below 10 in
// decimal and the others in hexadecimal. For fakes that record calls of their own.
std::string call_line(std::string_view name, std::initializer_list<uint32_t> words);

// Appends lines to a golden list, each `count` times. Out of line: g++ 12 at
// -O2 gives false array-bounds warnings for strings built from literals in
// the many inlined pushes of a test body.
void append_lines(std::vector<std::string>& golden, std::initializer_list<const char*> lines, int count = 1);

// The recorded list equals the golden one; a failure names the first line
// that differs and shows the whole recorded list.
::testing::AssertionResult same_calls(const std::vector<std::string>& recorded, const std::vector<std::string>& golden);

}  // namespace qv::test
