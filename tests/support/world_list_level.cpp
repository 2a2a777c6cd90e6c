#include "tests/support/world_list_level.h"

#include "core/guest/guest_memory.h"
#include "translated/game/game_records.h"

namespace qv::test {

namespace {
constexpr uint32_t kWorldTables = 0x200;
constexpr uint32_t kWorldData = 0x10000;
}  // namespace

WorldListLevel::WorldListLevel(uint8_t* rdram, uint32_t block)
    : rdram_(rdram), block_(block), data_(block + kWorldData) {}

std::vector<uint32_t> WorldListLevel::words(const Commands& commands) {
    std::vector<uint32_t> out;
    for (const auto& [w0, w1] : commands) {
        out.push_back(w0);
        out.push_back(w1);
    }
    return out;
}

uint32_t WorldListLevel::put(const Commands& commands) {
    const uint32_t start = data_;
    for (const uint32_t word : words(commands)) {
        write_u32(rdram_, data_, word);
        data_ += 4;
    }
    return start;
}

void WorldListLevel::range(uint32_t field, uint32_t start, uint32_t end) {
    write_u32(rdram_, block_ + field, start - block_);
    write_u32(rdram_, block_ + field + 4, end - block_);
}

void WorldListLevel::prologue(const Commands& commands) {
    const uint32_t start = put(commands);
    prologue_ = {start, data_};
}

uint32_t WorldListLevel::cell_chunk(uint32_t layer, uint32_t material, uint32_t cell, const Commands& setup,
                                    const Commands& geometry) {
    const uint32_t full = put(setup);
    const uint32_t body = put(geometry);
    cells_.push_back({layer, material, full, body, data_, {cell}});
    return full;
}

uint32_t WorldListLevel::span_chunk(uint32_t layer, uint32_t material, const std::vector<uint32_t>& cells,
                                    const Commands& setup, const Commands& geometry) {
    const uint32_t full = put(setup);
    const uint32_t body = put(geometry);
    spans_.push_back({layer, material, full, body, data_, cells});
    return full;
}

void WorldListLevel::animation(uint32_t material, uint8_t count, uint8_t frame, uint8_t cross_fade, uint8_t level,
                               uint16_t period, uint16_t tick, const std::vector<uint32_t>& images) {
    animation_words_.push_back(material);
    animation_words_.push_back(uint32_t{count} << 24 | uint32_t{frame} << 16 | uint32_t{cross_fade} << 8 | level);
    animation_words_.push_back(uint32_t{period} << 16 | tick);
    for (const uint32_t image : images) animation_words_.push_back(image);
}

uint32_t WorldListLevel::always_drawn(const Commands& commands) {
    const uint32_t start = put(commands);
    always_.push_back({start, data_});
    return start;
}

void WorldListLevel::camera_zone(int16_t min_x, int16_t min_z, int16_t max_x, int16_t max_z, int16_t height) {
    camera_zones_.push_back({min_x, min_z, max_x, max_z, height});
}

void WorldListLevel::object_zone(int16_t min_x, int16_t min_z, int16_t max_x, int16_t max_z, int16_t height) {
    object_zones_.push_back({min_x, min_z, max_x, max_z, height});
}

void WorldListLevel::finish() {
    uint32_t table = block_ + kWorldTables;
    auto put_word = [&](uint32_t word) {
        write_u32(rdram_, table, word);
        table += 4;
    };
    range(LevelBlock::kLayerPrologue, prologue_.first == 0 ? data_ : prologue_.first,
          prologue_.first == 0 ? data_ : prologue_.second);
    // Cell chunks of layers 0..3, then span chunks of layers 0..3: nine boundaries.
    uint32_t field = LevelBlock::kCellChunks;
    for (const std::vector<Chunk>* chunks : {&cells_, &spans_}) {
        for (uint32_t layer = 0; layer < 4; ++layer) {
            write_u32(rdram_, block_ + field, table - block_);
            field += 4;
            for (const Chunk& c : *chunks) {
                if (c.layer != layer) continue;
                put_word(c.full - block_);
                put_word(c.geometry - block_);
                put_word(c.end - block_);
                put_word(c.material);
                if (chunks == &cells_) {
                    put_word(c.cells[0]);
                } else {
                    put_word(static_cast<uint32_t>(c.cells.size()));
                    for (const uint32_t cell : c.cells) put_word(cell);
                }
            }
        }
    }
    write_u32(rdram_, block_ + field, table - block_);

    animations_ = table;
    for (const uint32_t word : animation_words_) put_word(word);
    range(LevelBlock::kTextureAnimations, animations_, table);

    // The always-drawn sub-lists are packed one after the other in the command data.
    range(LevelBlock::kAlwaysDrawn, always_.empty() ? data_ : always_.front().first,
          always_.empty() ? data_ : always_.back().second);

    auto zones = [&](const std::vector<std::vector<int16_t>>& list) {
        const uint32_t start = table;
        for (const auto& zone : list) {
            for (const int16_t half : zone) {
                write_u16(rdram_, table, static_cast<uint16_t>(half));
                table += 2;
            }
        }
        return start;
    };
    const uint32_t camera = zones(camera_zones_);
    const uint32_t object = zones(object_zones_);
    write_u32(rdram_, block_ + LevelBlock::kCameraZones, camera - block_);
    write_u32(rdram_, block_ + LevelBlock::kObjectZones, object - block_);
    write_u32(rdram_, block_ + LevelBlock::kObjectZones + 4, table - block_);
}

}  // namespace qv::test
