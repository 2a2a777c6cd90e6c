// Level data as the level start reads it: big-endian bytes built field by
// field, and a level block whose header names its sections.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qv::test {

// Big-endian bytes in the order they are appended.
class LevelBytes {
public:
    LevelBytes& u8(std::initializer_list<uint32_t> values);
    LevelBytes& s16(std::initializer_list<int32_t> values);
    LevelBytes& u16(std::initializer_list<uint32_t> values);
    LevelBytes& u32(std::initializer_list<uint32_t> values);
    LevelBytes& append(const LevelBytes& other);
    // A source face: three points of three s16 and the u16 that follows.
    LevelBytes& face(const std::vector<int32_t>& points, uint32_t word = 0);
    LevelBytes& zeros(uint32_t count);
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace qv::test
