// A fixture for translated code: a zeroed 9 MiB guest RAM and a register
// file whose stack sits high in console memory, away from game data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"

namespace qv::test {

class GuestTest : public ::testing::Test {
protected:
    static constexpr uint32_t kStackTop = 0x807F0000;  // initial sp; 64 KiB of stack below it

    GuestTest();

    uint8_t* rdram() { return ram_.get(); }
    GuestCpuContext* ctx() { return &ctx_; }

    // Seeding guest memory.
    void seed_words(uint32_t address, std::initializer_list<uint32_t> words);
    void seed_halves(uint32_t address, std::initializer_list<uint16_t> halves);
    void seed_bytes(uint32_t address, std::initializer_list<uint8_t> bytes);
    void seed_bytes(uint32_t address, const std::vector<uint8_t>& bytes);
    void seed_floats(uint32_t address, std::initializer_list<float> values);
    void seed_string(uint32_t address, std::string_view text);  // with its zero byte

    // Reading results.
    std::vector<uint8_t> guest_bytes(uint32_t address, uint32_t count);
    std::vector<uint32_t> guest_words(uint32_t address, uint32_t count);
    std::string guest_string(uint32_t address) { return read_guest_string(ram_.get(), address); }

    // The stack argument slot n (n >= 4) of the next call: sp + 4 * n.
    uint32_t stack_arg_address(uint32_t n) const { return ctx_.u32(reg::sp) + 4 * n; }

private:
    GuestRam ram_;
    GuestCpuContext ctx_;
};

}  // namespace qv::test
