// Level data as the level start reads it: big-endian bytes built field by
// field, and a level block whose header names its sections.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "tests/support/display_list_expect.h"
#include "tests/support/geometry_records.h"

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
    // Zero bytes up to the next multiple of `alignment` of (base + size()).
    LevelBytes& pad_to(uint32_t alignment, uint32_t base = 0);
    // Display-list commands, w0 then w1 of each.
    LevelBytes& commands(const GfxRows& rows);
    // Geometry vertices, 16 bytes each.
    LevelBytes& vertices(const std::vector<GuestVertex>& vertices);
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A level block: the 200-byte header with its grids and words, then the
// sections in the order of their header offsets (0x20 to 0xC4), so that
// section N runs from offset(N) to offset(N + 4); a section not given is empty.
class LevelBlockBytes {
public:
    // Grid A, B or C (header +0x00, +0x08, +0x10): width and height in cells,
    // cell size x and z in units of 32.
    LevelBlockBytes& grid(uint32_t field, uint16_t width, uint16_t height, uint16_t cell_x, uint16_t cell_z);
    // A header word that is not an offset (+0x18, +0x1C).
    LevelBlockBytes& word(uint32_t field, uint32_t value);
    LevelBlockBytes& section(uint32_t field, const LevelBytes& bytes);
    // The offset the section at `field` starts at, given the sections before it.
    uint32_t offset_of(uint32_t field) const;
    std::vector<uint8_t> bytes() const;

private:
    std::vector<uint8_t> header_ = std::vector<uint8_t>(0xC8, 0);
    std::map<uint32_t, LevelBytes> sections_;
};

}  // namespace qv::test
