// What the two static marker lists of the level-select globe share: their
// render modes, the squares drawn from a vertex pool in loads of up to four,
// and the list's end on the heap after its pool.
#pragma once

#include <cstdint>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"

namespace globe_marker_list {

// Texture LOD on, two-cycle mode and the markers' render mode.
void marker_modes(qv::GfxCursor& c);

// Squares of four vertices written one after the other into a pool; every
// fourth square loads the last sixteen vertices and draws their triangles,
// and flush draws the squares left since the last load.
class SquareBatches {
public:
    explicit SquareBatches(uint32_t pool) : pool_(pool) {}

    // The four vertices of the next square.
    uint32_t next() const { return pool_ + 16 * count_; }
    // The square at next() is written.
    void added(qv::GfxCursor& c);
    void flush(qv::GfxCursor& c);

private:
    void draw(qv::GfxCursor& c, uint32_t squares);

    uint32_t pool_;
    uint32_t count_ = 0;  // vertices written
    uint32_t first_ = 0;  // vertex count at the last flush
};

// Closes the list at the cursor (a pipe sync and G_ENDDL), takes it from the
// heap after the pool and writes the pool back; returns the list (pool + pool_bytes).
uint32_t finish(uint8_t* rdram, GuestCpuContext* ctx, qv::GfxCursor& c, uint32_t pool, uint32_t pool_bytes);

}  // namespace globe_marker_list
