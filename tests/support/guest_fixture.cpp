#include "tests/support/guest_fixture.h"

namespace qv::test {

GuestTest::GuestTest() : ram_(allocate_guest_ram()), ctx_(GuestCpuContext::fresh(kStackTop)) {}

void GuestTest::seed_words(uint32_t address, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words) {
        write_u32(ram_.get(), address, word);
        address += 4;
    }
}

void GuestTest::seed_halves(uint32_t address, std::initializer_list<uint16_t> halves) {
    for (uint16_t half : halves) {
        write_u16(ram_.get(), address, half);
        address += 2;
    }
}

void GuestTest::seed_bytes(uint32_t address, std::initializer_list<uint8_t> bytes) {
    seed_bytes(address, std::vector<uint8_t>(bytes));
}

void GuestTest::seed_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    copy_to_guest(ram_.get(), address, bytes);
}

void GuestTest::seed_floats(uint32_t address, std::initializer_list<float> values) {
    for (float value : values) {
        write_f32(ram_.get(), address, value);
        address += 4;
    }
}

void GuestTest::seed_string(uint32_t address, std::string_view text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    copy_to_guest(ram_.get(), address, bytes);
}

std::vector<uint8_t> GuestTest::guest_bytes(uint32_t address, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    copy_from_guest(ram_.get(), address, bytes);
    return bytes;
}

std::vector<uint32_t> GuestTest::guest_words(uint32_t address, uint32_t count) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < count; ++i) words.push_back(read_u32(ram_.get(), address + 4 * i));
    return words;
}

}  // namespace qv::test
