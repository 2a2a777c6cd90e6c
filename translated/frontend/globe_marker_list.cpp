#include "translated/frontend/globe_marker_list.h"

#include "translated/frontend/frontend_heap.h"

namespace globe_marker_list {

void marker_modes(qv::GfxCursor& c) {
    qv::f3d::set_other_mode_h(c, 16, 1, 0x10000);
    qv::f3d::set_other_mode_h(c, 20, 2, 0x100000);
    qv::f3d::set_other_mode_l(c, 3, 29, 0x0C184240);
}

void SquareBatches::added(qv::GfxCursor& c) {
    count_ += 4;
    if ((count_ - first_) % 16 == 0) draw(c, 4);
}

void SquareBatches::flush(qv::GfxCursor& c) {
    if (const uint32_t left = (count_ - first_) % 16 / 4; left != 0) draw(c, left);
    first_ = count_;
}

void SquareBatches::draw(qv::GfxCursor& c, uint32_t squares) {
    qv::f3d::vertices(c, 4 * squares, 0, pool_ + 16 * (count_ - 4 * squares));
    for (uint32_t q = 0; q < squares; ++q) {
        qv::f3d::triangle(c, 4 * q, 4 * q + 1, 4 * q + 2);
        qv::f3d::triangle(c, 4 * q + 2, 4 * q + 3, 4 * q);
    }
}

uint32_t finish(uint8_t* rdram, GuestCpuContext* ctx, qv::GfxCursor& c, uint32_t pool, uint32_t pool_bytes) {
    qv::f3d::pipe_sync(c);
    qv::f3d::end_list(c);
    const uint32_t list = pool + pool_bytes;
    frontend_heap::take(rdram, c.address() - list, "marker list", frontend_heap::kFrontEndSegment);
    qv::call_guest(rdram, ctx, guest_empty_function, pool, pool_bytes);  // osWritebackDCache
    return list;
}

}  // namespace globe_marker_list
