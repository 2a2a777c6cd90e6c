// The box display list: a box of eight vertices under the frame's projection
// and model-view matrices, built on the routine's own stack and handed to the
// level's display-list buffer step.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"

namespace {


// The routine's frame: the eight 16-byte vertices, then the list.
constexpr uint32_t kFrameSize = 648;
constexpr uint32_t kVertices = 112;
constexpr uint32_t kVertexSize = 16;
constexpr uint32_t kVertexCount = 8;
constexpr uint32_t kList = 248;
// Vertex fields the routine sets; the positions stay as the stack holds them.
constexpr uint32_t kVertexFlag = 6;     // u16
constexpr uint32_t kVertexTexture = 8;  // two s16
constexpr uint32_t kVertexColour = 12;  // four bytes

constexpr uint8_t kTriangles[12][3] = {{0, 1, 4}, {1, 4, 5}, {0, 3, 4}, {3, 4, 7}, {2, 3, 7}, {2, 6, 7},
                                       {1, 2, 5}, {2, 5, 6}, {4, 5, 6}, {4, 6, 7}, {0, 1, 2}, {0, 2, 3}};

constexpr uint32_t triangle_word(const uint8_t (&v)[3]) {
    return uint32_t{v[0]} * 10 << 16 | uint32_t{v[1]} * 10 << 8 | uint32_t{v[2]} * 10;
}

}  // namespace

// a0 and a1: the 64-byte projection and model-view matrices.
QV_GUEST_FUNCTION(0x8024B8F4, func_8024B8F4) {
    const uint32_t projection = ctx->u32(qv::reg::a0);
    const uint32_t model_view = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    const uint32_t vertices = frame.at(kVertices);
    for (uint32_t i = 0; i < kVertexCount; ++i) {
        const uint32_t vertex = vertices + kVertexSize * i;
        qv::write_u16(rdram, vertex + kVertexFlag, 0);
        qv::write_u32(rdram, vertex + kVertexTexture, 0);
        qv::write_u32(rdram, vertex + kVertexColour, 0);
    }
    const uint32_t list = frame.at(kList);
    qv::GfxCursor dl(rdram, list);
    dl.push(0xBC000006, 0);  // segment 0 := 0
    qv::call_guest(rdram, ctx, osVirtualToPhysical, gStaticListBlock.get(rdram));
    dl.push(0xBC000406, qv::result_u32(ctx));               // segment 1's base
    dl.push(0x06000000, qv::segmented_address(1, 0x10));    // call its list at + 0x10
    dl.push(0x01030040, qv::physical_address(projection));  // load the projection matrix
    dl.push(0xB4000000, 0);
    dl.push(0x01020040, qv::physical_address(model_view));  // load the model-view matrix
    dl.push(0x04700080, qv::physical_address(vertices));    // load the eight vertices
    for (const auto& triangle : kTriangles) dl.push(0xBF000000, triangle_word(triangle));
    dl.push(0xE8000000, 0);  // tile sync
    dl.push(0xB8000000, 0);  // end of the list
    // The data cache is written back for the list and both matrices here; the
    // host has no cache to write back.
    const uint32_t size = dl.address() - list;
    qv::call_guest(rdram, ctx, func_802A467C, gLevelData.get(rdram), list, vertices, size);
}
