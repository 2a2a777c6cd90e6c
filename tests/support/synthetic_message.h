// The message window's pictures in the synthetic image: a talking face, one
// orange head on a dark blue ground whose mouth opens over three pictures
// (closed, half open, open), each a 40 x 40 16-bit RGBA image stored as a ROM
// item. Every one of the five messages' image sequences plays them as closed,
// half, open, half, closed, ... from its first image on. Beside them the
// window's eight vertices as the game data holds them apart from the places
// the message's start writes: the picture's quad mapped onto the whole
// picture, the frame's quad onto the whole 32 x 32 frame texture (the one
// the title's picture frame uses: white round a clear middle), both shaded
// opaque white so that the texels show as they are. Made by the tests' own
// writers at the game's addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/rom_item_store.h"

namespace qv::test {

inline constexpr uint32_t kSyntheticMessageSide = 40;  // texels a side
inline constexpr uint32_t kSyntheticMessagePictures = 3;
inline constexpr uint32_t kSyntheticMessagePictureItem = 3024;  // the closed mouth's ROM item, then the others
// Colours as the pictures' texels hold them (16-bit, so 0x80 is 0x84 on the screen).
inline constexpr uint32_t kSyntheticMessageFaceRgb = 0xFF8000;
inline constexpr uint32_t kSyntheticMessageGroundRgb = 0x002060;

// Picture k's texels (k = 0 closed, 1 half open, 2 open), big-endian 16-bit
// RGBA, the top row first.
std::vector<uint8_t> synthetic_message_picture(uint32_t picture);
// The ROM items of the three pictures, none for any other item.
std::optional<RomItem> synthetic_message_item(uint32_t item);
// The code segment's data: the five image sequences' tables of items and the
// window's vertices.
void write_synthetic_message_code_data(uint8_t* rdram);

}  // namespace qv::test
