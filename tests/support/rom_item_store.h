// A synthetic ROM item store for the level loaders' tests: the index at ROM
// offset 0x4CE0 (8-byte big-endian entries, the last one only bounding its
// predecessor) and the items after its 0x8000 bytes, in an 8 MiB image that
// install() hands to cartridge DMA with qv::set_process_rom.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::test {

// One item: the bytes the ROM holds for it (a DMA copies all of them) and the
// index entry's packed length and method.
struct RomItem {
    uint16_t method = 0;
    uint16_t packed_length = 0;
    std::vector<uint8_t> bytes;
    uint32_t decoded_length = 0;  // what the decoder writes for it
};

// A method 0 item: the data is stored as it is (whole 8-byte groups).
RomItem stored_item(const std::vector<uint8_t>& data, uint32_t padding = 0);

// An item of method 1 to 6 made of literal tokens (each below 0x8000), two
// bytes each in the ROM; methods 1, 3 and 6 write 2 bytes per token, methods
// 2, 4 and 5 write 4. `padding` bytes follow the tokens in the ROM.
RomItem token_item(uint16_t method, const std::vector<uint16_t>& tokens, uint32_t padding = 0);

class RomItemStore {
public:
    static constexpr uint32_t kBase = 0x4CE0;
    static constexpr uint32_t kIndexSize = 0x8000;
    static constexpr uint32_t kImageSize = 0x800000;

    // Appends an item after the previous one; returns its index.
    uint32_t add(RomItem item);
    const RomItem& item(uint32_t index) const { return items_.at(index); }
    uint32_t count() const { return static_cast<uint32_t>(items_.size()); }
    // Its start as the index holds it (from kBase), and its first byte in the ROM.
    uint32_t start(uint32_t index) const;
    uint32_t rom_offset(uint32_t index) const { return kBase + start(index); }
    uint32_t dma_size(uint32_t index) const { return static_cast<uint32_t>(items_.at(index).bytes.size()); }

    // The image: the index, the items, zeros elsewhere.
    std::vector<uint8_t> rom() const;
    // Makes `image` (or rom()) the image cartridge DMA reads.
    void install() const;
    static void install(const std::vector<uint8_t>& image);

private:
    std::vector<RomItem> items_;
};

// Writes bytes into an image at a ROM offset.
void place_in_rom(std::vector<uint8_t>& image, uint32_t offset, const std::vector<uint8_t>& bytes);

}  // namespace qv::test
