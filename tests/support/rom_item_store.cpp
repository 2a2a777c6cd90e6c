#include "tests/support/rom_item_store.h"

#include <algorithm>
#include <stdexcept>

#include "host/rom/process_rom.h"
#include "tests/support/big_endian_bytes.h"

namespace qv::test {

RomItem stored_item(const std::vector<uint8_t>& data, uint32_t padding) {
    if (data.size() % 8 != 0 || data.size() > 0xFFFF) throw std::invalid_argument("stored items are whole 8-byte groups");
    RomItem item;
    item.method = 0;
    item.packed_length = static_cast<uint16_t>(data.size());
    item.bytes = data;
    item.bytes.resize(data.size() + padding, 0xEE);
    item.decoded_length = static_cast<uint32_t>(data.size());
    return item;
}

RomItem token_item(uint16_t method, const std::vector<uint16_t>& tokens, uint32_t padding) {
    if (method < 1 || method > 6) throw std::invalid_argument("token items have methods 1 to 6");
    RomItem item;
    item.method = method;
    for (uint16_t token : tokens) {
        if (token & 0x8000) throw std::invalid_argument("literal tokens are below 0x8000");
        item.bytes.push_back(static_cast<uint8_t>(token >> 8));
        item.bytes.push_back(static_cast<uint8_t>(token));
    }
    item.packed_length = static_cast<uint16_t>(item.bytes.size());
    item.bytes.resize(item.bytes.size() + padding, 0xEE);
    const bool wide = method == 2 || method == 4 || method == 5;
    item.decoded_length = static_cast<uint32_t>(tokens.size()) * (wide ? 4u : 2u);
    return item;
}

uint32_t RomItemStore::add(RomItem item) {
    if ((items_.size() + 2) * 8 > kIndexSize) throw std::length_error("the index holds 4095 items");
    items_.push_back(std::move(item));
    return static_cast<uint32_t>(items_.size() - 1);
}

uint32_t RomItemStore::start(uint32_t index) const {
    uint32_t start = kIndexSize;
    for (uint32_t i = 0; i < index; ++i) start += dma_size(i);
    return start;
}

std::vector<uint8_t> RomItemStore::rom() const {
    std::vector<uint8_t> image(kImageSize, 0);
    uint32_t start = kIndexSize;
    for (uint32_t i = 0; i <= count(); ++i) {
        const uint32_t entry = kBase + 8 * i;
        put_u32(image, entry, start);
        if (i == count()) break;  // the entry past the last item only bounds it
        put_u16(image, entry + 4, items_[i].packed_length);
        put_u16(image, entry + 6, items_[i].method);
        place_in_rom(image, kBase + start, items_[i].bytes);
        start += dma_size(i);
    }
    return image;
}

void RomItemStore::install() const { install(rom()); }

void RomItemStore::install(const std::vector<uint8_t>& image) { qv::set_process_rom(qv::RomBytes(image.begin(), image.end())); }

void place_in_rom(std::vector<uint8_t>& image, uint32_t offset, const std::vector<uint8_t>& bytes) {
    if (offset > image.size() || bytes.size() > image.size() - offset) throw std::out_of_range("outside the image");
    std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
}

}  // namespace qv::test
