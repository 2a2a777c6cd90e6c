#include "tests/support/call_recorder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/guest/guest_call.h"

namespace qv::test {
namespace {

std::string argument_text(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, value < 10 ? "%u" : "0x%X", value);
    return text;
}

std::string float_text(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    std::string result = text;
    if (result.find_first_of(".en") == std::string::npos) result += ".0";
    return "f12=" + result;
}

}  // namespace

std::string call_line(std::string_view name, std::initializer_list<uint32_t> words) {
    std::string line = std::string(name) + "(";
    bool first = true;
    for (uint32_t word : words) {
        if (!first) line += ", ";
        line += argument_text(word);
        first = false;
    }
    return line + ")";
}

CallRecorder::Callee& CallRecorder::Callee::returns(std::initializer_list<uint32_t> v0s) {
    if (v0s.size() == 0) throw std::invalid_argument("a result list needs one value at least");
    results_.assign(v0s);
    result_u64_ = false;
    return *this;
}

CallRecorder::Callee& CallRecorder::Callee::returns_u64(uint64_t value) {
    result_u64_ = true;
    u64_ = value;
    return *this;
}

CallRecorder::Callee& CallRecorder::Callee::effect(Effect effect) {
    effect_ = std::move(effect);
    return *this;
}

CallRecorder::Callee& CallRecorder::Callee::real() {
    real_ = true;
    return *this;
}

CallRecorder::Callee& CallRecorder::Callee::stop_at(int call) {
    stop_at_ = call;
    return *this;
}

CallRecorder::Callee& CallRecorder::Callee::arguments(
    std::function<int(const uint8_t* rdram, const GuestCpuContext* ctx)> count) {
    count_ = std::move(count);
    return *this;
}

void CallRecorder::Callee::run(CallRecorder& recorder, uint8_t* rdram, GuestCpuContext* ctx) {
    std::string line = name_ + "(";
    bool first = true;
    auto add = [&](const std::string& text) {
        if (!first) line += ", ";
        line += text;
        first = false;
    };
    if (f12_) add(float_text(ctx->f32(12)));
    const int words = count_ ? count_(rdram, ctx) : words_;
    for (int i = 0; i < words; ++i) add(argument_text(guest_arg_u32(rdram, ctx, static_cast<uint32_t>(i))));
    line += ")";
    int call;
    {
        std::lock_guard lock(recorder.mutex_);
        recorder.lines_.push_back(line);
        call = ++calls_;
    }
    if (stop_at_ != 0 && call >= stop_at_) throw RoutineStopped{};
    if (real_) {
        fake_->call_real(rdram, ctx);
    } else if (result_u64_) {
        return_u64(ctx, u64_);
    } else {
        const size_t index = std::min(static_cast<size_t>(call - 1), results_.size() - 1);
        ctx->set_u32(reg::v0, results_[index]);
        ctx->set_u32(reg::v1, 0);
    }
    if (effect_) effect_(rdram, ctx);
}

CallRecorder::Callee& CallRecorder::on(std::string_view name, int words, bool f12) {
    std::lock_guard lock(mutex_);
    for (auto& callee : callees_) {
        if (callee->name_ == name) return *callee;
    }
    auto callee = std::make_unique<Callee>();
    callee->name_ = std::string(name);
    callee->words_ = words;
    callee->f12_ = f12;
    Callee* self = callee.get();
    callee->fake_ = std::make_unique<GuestFake>(
        name, [this, self](uint8_t* rdram, GuestCpuContext* ctx) { self->run(*this, rdram, ctx); });
    callees_.push_back(std::move(callee));
    return *self;
}

void CallRecorder::on(std::initializer_list<Signature> callees) { on(std::vector<Signature>(callees)); }

void CallRecorder::on(const std::vector<Signature>& callees) {
    for (const Signature& signature : callees) on(signature.name, signature.words, signature.f12);
}

std::vector<std::string> CallRecorder::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void CallRecorder::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void CallRecorder::note(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

std::vector<std::string> CallRecorder::lines_of(std::string_view name) const {
    const std::string prefix = std::string(name) + "(";
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const std::string& line : lines_)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

void append_lines(std::vector<std::string>& golden, std::initializer_list<const char*> lines, int count) {
    for (int k = 0; k < count; ++k) {
        for (const char* line : lines) golden.emplace_back(line);
    }
}

::testing::AssertionResult same_calls(const std::vector<std::string>& recorded,
                                      const std::vector<std::string>& golden) {
    size_t first = 0;
    while (first < recorded.size() && first < golden.size() && recorded[first] == golden[first]) ++first;
    if (first == recorded.size() && first == golden.size()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "call " << first + 1
            << " differs\n  recorded: " << (first < recorded.size() ? recorded[first] : "(no more calls)")
            << "\n  golden:   " << (first < golden.size() ? golden[first] : "(no more calls)") << "\nrecorded list:\n";
    for (size_t i = 0; i < recorded.size(); ++i) failure << "  " << i + 1 << " " << recorded[i] << "\n";
    return failure;
}

}  // namespace qv::test
