// A level block for the per-frame world lists: the layer prologue, cell and
// span chunks of the four layers, texture animations, always-drawn sub-lists
// and the height zones, laid out in guest memory as the level start leaves
// them. Chunks and zones are added in any order of layers; finish() writes
// the tables (chunks in the order added within each layer) and the header.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qv::test {

class WorldListLevel {
public:
    using Commands = std::vector<std::pair<uint32_t, uint32_t>>;

    // The block's header at `block`; tables from block + 0x200, command data from block + 0x10000.
    WorldListLevel(uint8_t* rdram, uint32_t block);

    void prologue(const Commands& commands);
    // Returns the guest address of the chunk's full list (set-up, then geometry).
    uint32_t cell_chunk(uint32_t layer, uint32_t material, uint32_t cell, const Commands& setup,
                        const Commands& geometry);
    uint32_t span_chunk(uint32_t layer, uint32_t material, const std::vector<uint32_t>& cells, const Commands& setup,
                        const Commands& geometry);
    // Images of frames 1 .. count - 1.
    void animation(uint32_t material, uint8_t count, uint8_t frame, uint8_t cross_fade, uint8_t level, uint16_t period,
                   uint16_t tick, const std::vector<uint32_t>& images);
    // Returns the sub-list's guest address.
    uint32_t always_drawn(const Commands& commands);
    void camera_zone(int16_t min_x, int16_t min_z, int16_t max_x, int16_t max_z, int16_t height);
    void object_zone(int16_t min_x, int16_t min_z, int16_t max_x, int16_t max_z, int16_t height);
    void finish();

    // The guest address of the first animation record (after finish()).
    uint32_t animations() const { return animations_; }
    uint32_t block() const { return block_; }
    // The command words in order, as a list holds them.
    static std::vector<uint32_t> words(const Commands& commands);

private:
    struct Chunk {
        uint32_t layer, material, full, geometry, end;
        std::vector<uint32_t> cells;
    };
    uint32_t put(const Commands& commands);
    void range(uint32_t field, uint32_t start, uint32_t end);

    uint8_t* rdram_;
    uint32_t block_;
    uint32_t data_;
    std::pair<uint32_t, uint32_t> prologue_{0, 0};
    std::vector<Chunk> cells_, spans_;
    std::vector<uint32_t> animation_words_;
    std::vector<std::pair<uint32_t, uint32_t>> always_;
    std::vector<std::vector<int16_t>> camera_zones_, object_zones_;
    uint32_t animations_ = 0;
};

}  // namespace qv::test
