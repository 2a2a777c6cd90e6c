#include "tests/support/level_data_builder.h"

namespace qv::test {

LevelBytes& LevelBytes::u8(std::initializer_list<uint32_t> values) {
    for (uint32_t value : values) bytes_.push_back(static_cast<uint8_t>(value));
    return *this;
}

LevelBytes& LevelBytes::s16(std::initializer_list<int32_t> values) {
    for (int32_t value : values) {
        bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> 8));
        bytes_.push_back(static_cast<uint8_t>(value));
    }
    return *this;
}

LevelBytes& LevelBytes::u16(std::initializer_list<uint32_t> values) {
    for (uint32_t value : values) {
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
        bytes_.push_back(static_cast<uint8_t>(value));
    }
    return *this;
}

LevelBytes& LevelBytes::u32(std::initializer_list<uint32_t> values) {
    for (uint32_t value : values) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
    }
    return *this;
}

LevelBytes& LevelBytes::append(const LevelBytes& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
}

LevelBytes& LevelBytes::face(const std::vector<int32_t>& points, uint32_t word) {
    for (int32_t value : points) s16({value});
    return u16({word});
}

LevelBytes& LevelBytes::zeros(uint32_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
}

}  // namespace qv::test
