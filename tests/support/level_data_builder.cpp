#include "tests/support/level_data_builder.h"

#include "tests/support/big_endian_bytes.h"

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

LevelBytes& LevelBytes::pad_to(uint32_t alignment, uint32_t base) {
    while ((base + size()) % alignment != 0) bytes_.push_back(0);
    return *this;
}

LevelBytes& LevelBytes::commands(const GfxRows& rows) {
    for (const GfxRow& row : rows) u32({row.w0, row.w1});
    return *this;
}

LevelBytes& LevelBytes::vertices(const std::vector<GuestVertex>& vertices) {
    for (const GuestVertex& vertex : vertices) {
        const auto bytes = guest_vertex_bytes(vertex);
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    return *this;
}

namespace {
constexpr uint32_t kFirstOffset = 0x20, kHeaderSize = 0xC8;
}  // namespace

LevelBlockBytes& LevelBlockBytes::grid(uint32_t field, uint16_t width, uint16_t height, uint16_t cell_x,
                                       uint16_t cell_z) {
    const uint16_t values[4] = {width, height, cell_x, cell_z};
    for (uint32_t i = 0; i < 4; ++i) {
        header_[field + 2 * i] = static_cast<uint8_t>(values[i] >> 8);
        header_[field + 2 * i + 1] = static_cast<uint8_t>(values[i]);
    }
    return *this;
}

LevelBlockBytes& LevelBlockBytes::word(uint32_t field, uint32_t value) {
    put_u32(header_, field, value);
    return *this;
}

LevelBlockBytes& LevelBlockBytes::section(uint32_t field, const LevelBytes& bytes) {
    sections_[field] = bytes;
    return *this;
}

uint32_t LevelBlockBytes::offset_of(uint32_t field) const {
    uint32_t offset = kHeaderSize;
    for (const auto& [at, bytes] : sections_) {
        if (at < field) offset += bytes.size();
    }
    return offset;
}

std::vector<uint8_t> LevelBlockBytes::bytes() const {
    std::vector<uint8_t> block = header_;
    for (uint32_t field = kFirstOffset; field < kHeaderSize; field += 4) {
        put_u32(block, field, static_cast<uint32_t>(block.size()));
        const auto found = sections_.find(field);
        if (found != sections_.end())
            block.insert(block.end(), found->second.bytes().begin(), found->second.bytes().end());
    }
    return block;
}

}  // namespace qv::test
