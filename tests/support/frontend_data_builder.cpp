#include "tests/support/frontend_data_builder.h"

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_memory.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_records.h"

namespace qv::test {

FrontEndData& FrontEndData::rom_constants(const TextCodes& text_codes) {
    using C = WindowConstants;
    write_f32(rdram_, C::kDurationAddress, C::kDuration);
    const double doubles[] = {C::kCloseEnd,  C::kAlphaRate, C::kAlphaPhase, C::kAlphaScale, C::kDrawMinimum,
                              C::kTurnRate,  C::kTurnStart, C::kScrollEase, C::kDimmed};
    for (uint32_t i = 0; i < 9; ++i) write_f64(rdram_, 0x8030BF78 + 8 * i, doubles[i]);
    const uint16_t codes[] = {text_codes.a, text_codes.b, text_codes.c, text_codes.terminator, text_codes.cursor};
    for (uint32_t i = 0; i < 5; ++i) {
        write_u16(rdram_, 0x802E8C8C + 4 * i, codes[i]);
        write_u16(rdram_, 0x802E8C8E + 4 * i, codes[i] == 0 ? 0 : static_cast<uint16_t>(codes[i] + 0x100));
    }
    write_s32(rdram_, 0x802F9930, C::kArrowBobStep);
    return *this;
}

FrontEndData& FrontEndData::window(uint32_t number, const WindowSpec& spec) {
    const uint32_t r = WindowRecord::at(number);
    write_u16(rdram_, r + WindowRecord::kWidth, spec.width);
    write_u16(rdram_, r + WindowRecord::kHeight, spec.height);
    write_s16(rdram_, r + WindowRecord::kX, spec.x);
    write_s16(rdram_, r + WindowRecord::kY, spec.y);
    write_u32(rdram_, r + WindowRecord::kFlags, spec.flags);
    write_u16(rdram_, r + WindowRecord::kCloseSeconds, spec.close_seconds);
    write_u16(rdram_, r + WindowRecord::kFirstOption, spec.first);
    write_u16(rdram_, r + WindowRecord::kOptionCount, spec.count);
    write_u16(rdram_, r + WindowRecord::kOpenSound, spec.open_sound);
    write_u16(rdram_, r + WindowRecord::kCloseSound, spec.close_sound);
    write_u16(rdram_, r + WindowRecord::kMoveSound, spec.move_sound);
    write_u16(rdram_, r + WindowRecord::kCursor, spec.cursor);
    write_u8(rdram_, r + WindowRecord::kConfirmEnabled, spec.confirm);
    return *this;
}

FrontEndData& FrontEndData::window_frame(const WindowFrameMesh& mesh) {
    for (uint32_t v = 0; v < mesh.vertices.size(); ++v) {
        write_guest_vertex(rdram_, WindowFrameMesh::kVertices + 16 * v, mesh.vertices[v]);
    }
    GfxCursor c(rdram_, WindowFrameMesh::kList);
    f3d::vertices(c, static_cast<uint32_t>(mesh.vertices.size()), 0, WindowFrameMesh::kVertices);
    for (const auto& t : mesh.triangles) f3d::triangle(c, t[0], t[1], t[2]);
    f3d::end_list(c);
    return *this;
}

FrontEndData& FrontEndData::option(uint32_t table, uint32_t index, const OptionSpec& spec) {
    const uint32_t o = WindowOption::at(table, index);
    write_u16(rdram_, o + WindowOption::kFlags, spec.flags);
    write_s16(rdram_, o + WindowOption::kX, spec.x);
    write_s16(rdram_, o + WindowOption::kY, spec.y);
    write_u16(rdram_, o + WindowOption::kTextWidth, spec.text_width);
    write_u16(rdram_, o + WindowOption::kRowHeight, spec.row_height);
    write_u32(rdram_, o + WindowOption::kText, spec.text);
    write_u32(rdram_, o + WindowOption::kWideText, spec.wide_text);
    write_u8(rdram_, o + WindowOption::kImage, spec.image);
    write_u16(rdram_, o + WindowOption::kConfirmSound, spec.confirm_sound);
    write_u8(rdram_, o + WindowOption::kColour, spec.colour);
    write_u8(rdram_, o + WindowOption::kCursorColour, spec.cursor_colour);
    write_u8(rdram_, o + WindowOption::kFirstImage, spec.first_image);
    return *this;
}

FrontEndData& FrontEndData::colour(uint32_t index, Rgba top, Rgba bottom) {
    const uint32_t c = WindowColour::at(index);
    const uint8_t bytes[] = {top.r, top.g, top.b, top.a, bottom.r, bottom.g, bottom.b, bottom.a};
    for (uint32_t i = 0; i < 8; ++i) write_u8(rdram_, c + i, bytes[i]);
    return *this;
}

FrontEndData& FrontEndData::image(uint32_t number, const ImageSpec& spec) {
    const uint32_t m = WindowImage::at(number);
    write_s16(rdram_, m + WindowImage::kX, spec.x);
    write_s16(rdram_, m + WindowImage::kY, spec.y);
    write_u8(rdram_, m + WindowImage::kSlotCount, spec.slot_count);
    for (uint32_t i = 0; i < spec.rom_range.size() && i < WindowImage::kFrameCount - WindowImage::kRomRange; ++i)
        write_u8(rdram_, m + WindowImage::kRomRange + i, spec.rom_range[i]);
    write_u8(rdram_, m + WindowImage::kFrameCount, spec.frame_count);
    for (uint32_t i = 0; i < spec.frames.size() && i < WindowImage::kMode - WindowImage::kFrames; ++i)
        write_u8(rdram_, m + WindowImage::kFrames + i, spec.frames[i]);
    write_u8(rdram_, m + WindowImage::kMode, spec.mode);
    write_u8(rdram_, m + WindowImage::kFramePeriod, spec.period);
    write_f32(rdram_, m + WindowImage::kScale, spec.scale);
    write_u8(rdram_, m + WindowImage::kPerSlot, spec.per_slot);
    write_u8(rdram_, m + WindowImage::kLoadFlags, spec.load_flags);
    write_u8(rdram_, m + WindowImage::kLoadedSlot, spec.loaded_slot);
    return *this;
}

FrontEndData& FrontEndData::level_kind(int32_t level, uint8_t kind) {
    write_u8(rdram_, LevelInfoRecord::at(level) + LevelInfoRecord::kKind, kind);
    return *this;
}

FrontEndData& FrontEndData::slot_level(uint32_t slot, int32_t level, uint8_t state) {
    write_u8(rdram_, SaveSlotRecord::at(slot) + SaveSlotRecord::kLevelGrade + static_cast<uint32_t>(level), state);
    return *this;
}

FrontEndData& FrontEndData::level_menu(uint32_t level, float latitude, float longitude,
                                       std::initializer_list<int8_t> bonus, std::initializer_list<int8_t> neighbours) {
    const uint32_t r = LevelMenuRecord::at(level);
    write_f32(rdram_, r + LevelMenuRecord::kLatitude, latitude);
    write_f32(rdram_, r + LevelMenuRecord::kLongitude, longitude);
    uint32_t i = 0;
    for (int8_t b : bonus) write_s8(rdram_, r + LevelMenuRecord::kBonusLevels + i++, b);
    i = 0;
    for (int8_t n : neighbours) write_s8(rdram_, r + LevelMenuRecord::kNeighbours + i++, n);
    return *this;
}

FrontEndData& FrontEndData::bytes(uint32_t address, std::initializer_list<uint8_t> values) {
    for (uint8_t value : values) write_u8(rdram_, address++, value);
    return *this;
}

uint32_t FrontEndData::text(std::string_view characters) {
    const uint32_t address = next_text_;
    text_at(address, characters);
    next_text_ = (address + static_cast<uint32_t>(characters.size()) + 1 + 3) & ~3u;
    return address;
}

FrontEndData& FrontEndData::text_at(uint32_t address, std::string_view characters) {
    for (char c : characters) write_u8(rdram_, address++, static_cast<uint8_t>(c));
    write_u8(rdram_, address, 0);
    return *this;
}

uint32_t FrontEndData::wide_text(std::string_view characters) {
    const uint32_t address = next_text_;
    for (char c : characters) {
        write_u16(rdram_, next_text_, static_cast<uint16_t>(static_cast<uint8_t>(c) + 0x100));
        next_text_ += 2;
    }
    write_u16(rdram_, next_text_, 0);
    next_text_ = (next_text_ + 2 + 3) & ~3u;
    return address;
}

}  // namespace qv::test
