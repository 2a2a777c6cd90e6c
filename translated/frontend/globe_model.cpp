// The level-select globe: a cube of half-size 250 whose six faces are cut
// into 7 x 7 cells, the 8 x 8 grid points of each face pushed out onto the
// sphere, every cell with its own 16 x 16 picture and four smaller mip-map
// levels. The set-up loads the globe's ROM block, computes the vertices and
// writes one static display list that draws the whole globe.
#include <array>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_records.h"

namespace {

constexpr float kHalfSize = 250.0f;
constexpr uint32_t kGridSide = 8;  // grid points along a face's side
constexpr uint32_t kFaceVertices = kGridSide * kGridSide;
constexpr uint32_t kGridStep = 1024;  // texture coordinate per grid step

// Per face f and axis a: the double scaling the unit point's coordinate.
constexpr uint32_t kFaceScales = 0x8020EFC0;
double face_scale(const uint8_t* rdram, uint32_t face, uint32_t axis) {
    return qv::read_f64(rdram, kFaceScales + 24 * face + 8 * axis);
}

// The three faces that wind their cells' triangles the other way.
bool second_winding(uint32_t face) { return face == 1 || face == 2 || face == 5; }

// The cube point of grid point (X, Y) on face f.
void cube_point(uint32_t face, float x, float y, float point[3]) {
    const float values[6][3] = {{x, y, kHalfSize}, {x, y, -kHalfSize}, {x, kHalfSize, y},
                                {x, -kHalfSize, y}, {kHalfSize, x, y}, {-kHalfSize, x, y}};
    for (uint32_t a = 0; a < 3; ++a) point[a] = values[face][a];
}

// One mip level of a cell's picture: w x w texels of 16 bits, each level at
// the next multiple of 8 bytes after the one before.
struct MipLevel {
    uint32_t side;  // K: texels the level covers per cell
    uint32_t width;
    uint32_t line;  // 64-bit words per row
    uint32_t tmem;
    uint32_t offset;  // in the cell's picture
};

constexpr std::array<MipLevel, GlobeBlock::kLevels> mip_levels() {
    std::array<MipLevel, GlobeBlock::kLevels> levels{};
    uint32_t tmem = 0, offset = 0;
    for (uint32_t l = 0; l < GlobeBlock::kLevels; ++l) {
        const uint32_t side = 16u >> l, width = side + 1, line = (width + 3) >> 2;
        levels[l] = {side, width, line, tmem, offset};
        tmem += line * width;
        offset += (width * width * 2 + 7) & ~7u;
    }
    return levels;
}
constexpr std::array<MipLevel, GlobeBlock::kLevels> kMipLevels = mip_levels();
static_assert(kMipLevels[4].tmem == 125 && kMipLevels[4].offset == 0x340, "TMEM steps and picture offsets");
static_assert(kMipLevels[4].offset + 8 == GlobeBlock::kCellBytes, "five levels fill a cell's picture");

// Commands of the list: G_TEXTURE, per face 8 vertex loads and 49 cells of
// 25 texture commands and two triangles, G_ENDDL.
constexpr uint32_t kCellCommands = 5 * GlobeBlock::kLevels + 2;
constexpr uint32_t kGlobeListCommands =
    1 + GlobeBlock::kFaces * (kGridSide + GlobeBlock::kCells * GlobeBlock::kCells * kCellCommands) + 1;
static_assert(kGlobeListCommands == 7988, "the globe list's length");

uint32_t globe_vertex(uint32_t index) { return gGlobeVertices.address + index * ObjectVtx::kSize; }

void load_cell(qv::GfxCursor& c, uint32_t block, uint32_t face, uint32_t row, uint32_t column) {
    using namespace qv::f3d;
    for (uint32_t l = 0; l < GlobeBlock::kLevels; ++l) {
        const MipLevel& m = kMipLevels[l];
        set_texture_image(c, kRgba, kSize16, m.width, GlobeBlock::cell(block, face, row, column) + m.offset);
        set_tile(c, kRgba, kSize16, m.line, m.tmem, 7, 0, {});
        load_tile(c, 7, 0, 0, m.width * 4, m.width * 4);
        set_tile(c, kRgba, kSize16, m.line, m.tmem, l, 0, {.shift_t = l, .shift_s = l});
        set_tile_size(c, l, column * m.side * 4, row * m.side * 4, (column + 1) * m.side * 4, (row + 1) * m.side * 4);
    }
}

// The cell's two triangles; row j's points sit in slots 0..7 for even j and
// 8..15 for odd j, the row after it in the other group.
void cell_triangles(qv::GfxCursor& c, uint32_t face, uint32_t row, uint32_t column) {
    const bool even = row % 2 == 0;
    const uint32_t a = even ? column : 8 + column, b = a + 1;
    const uint32_t lower = even ? 8 + column : column, d = lower + 1;
    if (second_winding(face)) {
        qv::f3d::triangle(c, a, lower, d);
        qv::f3d::triangle(c, a, d, b);
    } else {
        qv::f3d::triangle(c, a, d, lower);
        qv::f3d::triangle(c, a, b, d);
    }
}

}  // namespace

// The grid tables and the 384 globe vertices.
QV_GUEST_FUNCTION(0x801F0570, func_801F0570) {
    const auto step = static_cast<float>(double{kHalfSize} * 2.0 / 7.0);
    for (uint32_t j = 0; j < kGridSide; ++j) {
        for (uint32_t i = 0; i < kGridSide; ++i) {
            const uint32_t n = i + kGridSide * j;
            qv::write_s32(rdram, gGlobeGridX.at(n), qv::trunc_w(static_cast<float>(i) * step - kHalfSize));
            qv::write_s32(rdram, gGlobeGridY.at(n), qv::trunc_w(static_cast<float>(j) * step - kHalfSize));
            qv::write_s32(rdram, gGlobeGridS.at(n), static_cast<int32_t>(i * kGridStep));
            qv::write_s32(rdram, gGlobeGridT.at(n), static_cast<int32_t>(j * kGridStep));
        }
    }
    for (uint32_t f = 0; f < GlobeBlock::kFaces; ++f) {
        for (uint32_t n = 0; n < kFaceVertices; ++n) {
            float p[3];
            cube_point(f, static_cast<float>(qv::read_s32(rdram, gGlobeGridX.at(n))),
                       static_cast<float>(qv::read_s32(rdram, gGlobeGridY.at(n))), p);
            qv::call_guest(rdram, ctx, sqrtf, (p[0] * p[0] + p[1] * p[1]) + p[2] * p[2]);
            const float length = qv::result_f32(ctx);
            const uint32_t vertex = globe_vertex(kFaceVertices * f + n);
            for (uint32_t a = 0; a < 3; ++a) {
                const float unit = p[a] / length;
                qv::write_u16(rdram, vertex + ObjectVtx::kX + 2 * a,
                              static_cast<uint16_t>(qv::trunc_w(double{unit} * face_scale(rdram, f, a))));
                qv::write_u8(rdram, vertex + ObjectVtx::kColor + a, static_cast<uint8_t>(qv::trunc_w(unit * 127.0f)));
            }
            qv::write_u16(rdram, vertex + ObjectVtx::kS, static_cast<uint16_t>(qv::read_s32(rdram, gGlobeGridS.at(n))));
            qv::write_u16(rdram, vertex + ObjectVtx::kT, static_cast<uint16_t>(qv::read_s32(rdram, gGlobeGridT.at(n))));
            qv::write_u8(rdram, vertex + ObjectVtx::kColor + 3, 255);
        }
    }
}

// Loads the globe's ROM block to the heap, records its field and marker
// pictures and writes the globe's display list after it; v0 = the list.
QV_GUEST_FUNCTION(0x801F1568, func_801F1568) {
    constexpr uint32_t kFrameSize = 0x30, kSizeWord = 0x1C;
    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    const uint32_t block = gHeapTop.get(rdram);
    const uint32_t size_word = frame.at(kSizeWord);
    qv::write_u32(rdram, size_word, GlobeBlock::kRomEnd - GlobeBlock::kRomStart);
    qv::call_guest(rdram, ctx, func_8028B4C4, GlobeBlock::kRomStart, block, size_word, GlobeBlock::kBlockKind, 0u, 1u);
    frontend_heap::take(rdram, qv::read_u32(rdram, size_word), "globe block", frontend_heap::kFrontEndSegment);
    const uint32_t end = gHeapTop.get(rdram);
    for (uint32_t n = 0; n < GlobeBlock::kMarkerPictureCount; ++n) {
        qv::write_u32(rdram, gLevelSelectMarkerTextures.at(n),
                      end - GlobeBlock::kMarkerPictures + n * GlobeBlock::kMarkerPictureBytes);
    }
    gLevelSelectFieldTexture.set(rdram, end - GlobeBlock::kFieldPictures);

    qv::call_guest(rdram, ctx, func_801F0570);
    frontend_heap::take(rdram, 8 * kGlobeListCommands, "globe list", frontend_heap::kFrontEndSegment);
    qv::GfxCursor c(rdram, end);
    qv::f3d::texture(c, 0x8000, 0x8000, GlobeBlock::kLevels - 1, 0, true);
    for (uint32_t f = 0; f < GlobeBlock::kFaces; ++f) {
        qv::f3d::vertices(c, kGridSide, 0, globe_vertex(kFaceVertices * f));
        for (uint32_t j = 0; j < GlobeBlock::kCells; ++j) {
            qv::f3d::vertices(c, kGridSide, j % 2 == 0 ? 8 : 0, globe_vertex(kFaceVertices * f + kGridSide * (j + 1)));
            for (uint32_t i = 0; i < GlobeBlock::kCells; ++i) {
                load_cell(c, block, f, j, i);
                cell_triangles(c, f, j, i);
            }
        }
    }
    qv::f3d::end_list(c);
    qv::return_u32(ctx, end);
}
