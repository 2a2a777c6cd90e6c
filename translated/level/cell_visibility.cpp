// World cell visibility: the set of visible grid A cells, kept up to date by
// a quadtree search spread over many frames. Each step tests one rectangle of
// cells by running the caller's box display list, with the rectangle's
// bounding box in its vertices, as a small graphics task of its own and
// reading whether any triangle came out; visible rectangles split into four
// down to single cells, and the single cells found by a complete pass become
// the new visible set at the step that starts the next pass.
//
// Register use of the internal routines (the entry keeps s0-s7, gp, fp and
// ra; they use temporaries only): a0 = level block throughout, a1 = test list,
// a2 = its vertex buffer, a3 = its size in bytes; a rectangle travels in
// t0..t3 (x, y, width, height, in cells) and its height range in t4, t5.
//
// The lists have fixed room (99 visible cells and the terminator, 100 found
// cells, 100 pending rectangles); a write past one ends the program with
// "visible_cells_overflow", "found_cells_overflow" or "vis_rects_overflow".
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

namespace reg = qv::reg;

constexpr uint32_t kVisCellsRoom = 99;  // cells, the terminator after them
constexpr uint32_t kVisFoundRoom = 100;  // gAnimFrameImage follows
constexpr uint32_t kVisRectRoom = 100;
constexpr uint32_t kVisRectSize = 8;
constexpr uint32_t kVisRectsEnd = 0x803C2B90 + kVisRectRoom * kVisRectSize;
constexpr uint32_t kVisFoundFirst = 0x803C3178;
constexpr uint32_t kVisFoundEnd = kVisFoundFirst + 2 * kVisFoundRoom;
constexpr int16_t kVisListEnd = -1;

// The level block's cell height table: {s16 lowest, s16 highest} per grid A cell.
constexpr uint32_t kVisCellHeights = 0x48;
constexpr uint32_t kVisVertexSize = 16;

// The box test task: the scheduler's task record around the console task.
constexpr uint32_t kVisNotVisibleWord = 0xE8000000;  // the tile sync after the triangles: none came out

static_assert(kVisRectsEnd == 0x803C2EB0, "the rectangle stack ends where the drawn materials begin");
static_assert(kVisFoundEnd == 0x803C3240, "the found list ends where the world lists' animation words begin");
static_assert(0x803C30A8 + 2 * (kVisCellsRoom + 1) == 0x803C3170, "the visible list ends at the found list's end word");

struct VisRect {
    int32_t x, y, w, h;
};

int32_t vis_grid_width(const uint8_t* rdram, uint32_t block) {
    return qv::read_s16(rdram, block + LevelBlock::kGridA + LevelBlock::kGridWidth);
}
int32_t vis_grid_height(const uint8_t* rdram, uint32_t block) {
    return qv::read_s16(rdram, block + LevelBlock::kGridA + LevelBlock::kGridHeight);
}

VisRect vis_rect_in(const GuestCpuContext* ctx) {
    return {ctx->s32(reg::t0), ctx->s32(reg::t1), ctx->s32(reg::t2), ctx->s32(reg::t3)};
}

void vis_push_rect(uint8_t* rdram, const VisRect& r) {
    const uint32_t top = gVisRectTop.get(rdram);
    if (top >= kVisRectsEnd) qv::fatal_event("vis_rects_overflow", gVisRects.address);
    qv::write_s16(rdram, top + 0, static_cast<int16_t>(r.x));
    qv::write_s16(rdram, top + 2, static_cast<int16_t>(r.y));
    qv::write_s16(rdram, top + 4, static_cast<int16_t>(r.w));
    qv::write_s16(rdram, top + 6, static_cast<int16_t>(r.h));
    gVisRectTop.set(rdram, top + kVisRectSize);
}

void vis_append_found(uint8_t* rdram, int32_t cell) {
    const uint32_t end = gFoundCellsEnd.get(rdram);
    if (end >= kVisFoundEnd) qv::fatal_event("found_cells_overflow", gFoundCells.address);
    qv::write_s16(rdram, end, static_cast<int16_t>(cell));
    gFoundCellsEnd.set(rdram, end + 2);
}

// Every cell of grid A visible, and found, again.
void vis_reset(uint8_t* rdram, int16_t pause) {
    gVisPause.set(rdram, pause);
    gVisRectTop.set(rdram, gVisRects.address);
    const uint32_t grid = GridInfo::at(0);
    const uint32_t n = uint32_t{qv::read_u16(rdram, grid + GridInfo::kWidth)} * qv::read_u16(rdram, grid + GridInfo::kHeight);
    if (n > kVisCellsRoom) qv::fatal_event("visible_cells_overflow", gVisibleCells.address);
    for (uint32_t i = 0; i < n; ++i) {
        qv::write_s16(rdram, gFoundCells.at(i), static_cast<int16_t>(i));
        qv::write_s16(rdram, gVisibleCells.at(i), static_cast<int16_t>(i));
    }
    gFoundCellsEnd.set(rdram, gFoundCells.at(n));
    qv::write_s16(rdram, gVisibleCells.at(n), kVisListEnd);
}

// The found cells in ascending order as the new visible list: each goes in
// before the first entry greater than it.
void vis_publish_found(uint8_t* rdram) {
    const uint32_t found_end = gFoundCellsEnd.get(rdram);
    uint32_t count = 0;
    for (uint32_t found = gFoundCells.address; found < found_end; found += 2) {
        const int16_t cell = qv::read_s16(rdram, found);
        if (count >= kVisCellsRoom) qv::fatal_event("visible_cells_overflow", gVisibleCells.address);
        uint32_t at = 0;
        while (at < count && qv::read_s16(rdram, gVisibleCells.at(at)) <= cell) ++at;
        for (uint32_t i = count; i > at; --i) {
            qv::write_s16(rdram, gVisibleCells.at(i), qv::read_s16(rdram, gVisibleCells.at(i - 1)));
        }
        qv::write_s16(rdram, gVisibleCells.at(at), cell);
        ++count;
    }
    qv::write_s16(rdram, gVisibleCells.at(count), kVisListEnd);
}

}  // namespace

// Reset: every cell visible, no pause.
QV_GUEST_FUNCTION(0x802A4510, func_802A4510) { vis_reset(rdram, 0); }

// Reset and pause: a0 = the number of steps to skip.
QV_GUEST_FUNCTION(0x802A45D4, func_802A45D4) { vis_reset(rdram, static_cast<int16_t>(ctx->u32(reg::a0))); }

// Visibility step: a0 = level block, a1 = test display list, a2 = its eight
// box vertices, a3 = its size in bytes. One rectangle is tested per step.
QV_GUEST_FUNCTION(0x802A467C, func_802A467C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3,
                                                       reg::t0, reg::t1, reg::t2, reg::t3, reg::t4, reg::t5, reg::t6,
                                                       reg::t7, reg::t8, reg::t9}));
    const int16_t pause = gVisPause.get(rdram);
    if (pause != 0) {
        gVisPause.set(rdram, static_cast<int16_t>(pause - 1));
        return;
    }
    func_802A470C(rdram, ctx);
    func_802A484C(rdram, ctx);
}

// Pass control and rectangle pop: with the stack empty, a new pass starts
// with the whole grid and publishes what the last one found. The top
// rectangle comes back in t0..t3.
QV_GUEST_FUNCTION(0x802A470C, func_802A470C) {
    const uint32_t block = ctx->u32(reg::a0);
    if (gVisRectTop.get(rdram) == gVisRects.address) {
        vis_push_rect(rdram, {0, 0, vis_grid_width(rdram, block), vis_grid_height(rdram, block)});
        vis_publish_found(rdram);
        gFoundCellsEnd.set(rdram, gFoundCells.address);
    }
    const uint32_t top = gVisRectTop.get(rdram) - kVisRectSize;
    gVisRectTop.set(rdram, top);
    ctx->set_s32(reg::t0, qv::read_s16(rdram, top + 0));
    ctx->set_s32(reg::t1, qv::read_s16(rdram, top + 2));
    ctx->set_s32(reg::t2, qv::read_s16(rdram, top + 4));
    ctx->set_s32(reg::t3, qv::read_s16(rdram, top + 6));
}

// Rectangle test and split: t0..t3 = the rectangle. A visible single cell is
// found; a larger visible rectangle pushes its non-empty quarters, the last
// pushed to be tested first.
QV_GUEST_FUNCTION(0x802A484C, func_802A484C) {
    const uint32_t block = ctx->u32(reg::a0);
    const VisRect r = vis_rect_in(ctx);
    func_802A49A8(rdram, ctx);
    func_802A4A50(rdram, ctx);
    func_802A4B0C(rdram, ctx);
    if (ctx->u32(reg::v0) == 0) return;
    if (r.w == 1 && r.h == 1) {
        vis_append_found(rdram, r.y * vis_grid_width(rdram, block) + r.x);
        return;
    }
    const int32_t w2 = r.w / 2, h2 = r.h / 2;
    const VisRect quarters[4] = {{r.x, r.y, w2, h2},
                                 {r.x + w2, r.y, r.w - w2, h2},
                                 {r.x, r.y + h2, w2, r.h - h2},
                                 {r.x + w2, r.y + h2, r.w - w2, r.h - h2}};
    for (const VisRect& q : quarters) {
        if (q.w != 0 && q.h != 0) vis_push_rect(rdram, q);
    }
}

// Height range of the rectangle t0..t3: t4 = the lowest of its cells' lowest
// heights, t5 = the highest of their highest.
QV_GUEST_FUNCTION(0x802A49A8, func_802A49A8) {
    const uint32_t block = ctx->u32(reg::a0);
    const VisRect r = vis_rect_in(ctx);
    const uint32_t heights = LevelBlock::section(rdram, block, kVisCellHeights);
    const int32_t width = vis_grid_width(rdram, block);
    int32_t lowest = 0x7FFF, highest = -0x8000;
    for (int32_t row = r.y; row < r.y + r.h; ++row) {
        for (int32_t column = r.x; column < r.x + r.w; ++column) {
            const uint32_t cell = heights + 4 * static_cast<uint32_t>(row * width + column);
            lowest = std::min<int32_t>(lowest, qv::read_s16(rdram, cell));
            highest = std::max<int32_t>(highest, qv::read_s16(rdram, cell + 2));
        }
    }
    ctx->set_s32(reg::t4, lowest);
    ctx->set_s32(reg::t5, highest);
}

// Box vertices into a2: the rectangle t0..t3 from height t4 to height t5,
// corners (x0 z0), (x1 z0), (x1 z1), (x0 z1), low ring first. Only x, y and
// z of each vertex are written.
QV_GUEST_FUNCTION(0x802A4A50, func_802A4A50) {
    const uint32_t block = ctx->u32(reg::a0);
    const uint32_t vertices = ctx->u32(reg::a2);
    const VisRect r = vis_rect_in(ctx);
    const int32_t cell_x = qv::read_s16(rdram, block + LevelBlock::kGridA + LevelBlock::kGridCellX);
    const int32_t cell_z = qv::read_s16(rdram, block + LevelBlock::kGridA + LevelBlock::kGridCellZ);
    const int32_t x0 = qv::mul32(r.x, cell_x), x1 = qv::mul32(r.x + r.w, cell_x);
    const int32_t z0 = qv::mul32(r.y, cell_z), z1 = qv::mul32(r.y + r.h, cell_z);
    const int32_t corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    const int32_t levels[2] = {ctx->s32(reg::t4), ctx->s32(reg::t5)};
    for (uint32_t ring = 0; ring < 2; ++ring) {
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t vertex = vertices + kVisVertexSize * (4 * ring + k);
            qv::write_s16(rdram, vertex + 0, static_cast<int16_t>(corners[k][0]));
            qv::write_s16(rdram, vertex + 2, static_cast<int16_t>(levels[ring]));
            qv::write_s16(rdram, vertex + 4, static_cast<int16_t>(corners[k][1]));
        }
    }
}

// Box test: v0 = 1 when the box is visible. A 1 x 1 grid needs no test;
// otherwise the test list runs as a graphics task through the scheduler and
// the first output command tells whether any triangle survived.
QV_GUEST_FUNCTION(0x802A4B0C, func_802A4B0C) {
    namespace os_task = qv::os_task;
    const uint32_t block = ctx->u32(reg::a0);
    const uint32_t list = ctx->u32(reg::a1);
    const uint32_t vertices = ctx->u32(reg::a2);
    const uint32_t size = ctx->u32(reg::a3);
    if (vis_grid_width(rdram, block) == 1 && vis_grid_height(rdram, block) == 1) {
        ctx->set_u32(reg::v0, 1);
        return;
    }
    const uint32_t task = gVisTestTask.address;
    const uint32_t console = task + GfxTask::kTask;
    qv::write_u32(rdram, task + GfxTask::kFlags, GfxTask::kFlagNeedsSp);
    qv::write_u32(rdram, task + GfxTask::kFramebuffer, 0);
    qv::write_u32(rdram, console + os_task::kType, os_task::kTypeGraphics);
    qv::write_u32(rdram, console + os_task::kFlags, 0);
    qv::write_u32(rdram, console + os_task::kUcodeBoot, 0x802E6820);
    qv::write_u32(rdram, console + os_task::kUcodeBootSize, 0xD0);
    qv::write_u32(rdram, console + os_task::kUcode, VisTestTask::kMicrocode);  // writes its RDP output to memory
    qv::write_u32(rdram, console + os_task::kUcodeSize, 0x1000);
    qv::write_u32(rdram, console + os_task::kUcodeData, VisTestTask::kMicrocodeData);
    qv::write_u32(rdram, console + os_task::kUcodeDataSize, 0x800);
    qv::write_u32(rdram, console + os_task::kDramStack, 0x803BE780);
    qv::write_u32(rdram, console + os_task::kDramStackSize, 0x400);
    qv::write_u32(rdram, console + os_task::kOutputBuffer, gVisTestOutput.address);
    qv::write_u32(rdram, console + os_task::kOutputBufferSize, gVisTestOutput.address + 0x4000);
    qv::write_u32(rdram, console + os_task::kDataPointer, list);
    qv::write_u32(rdram, console + os_task::kDataSize, size);
    qv::write_u32(rdram, console + os_task::kYieldDataPointer, 0x8036AFB0);
    qv::write_u32(rdram, console + os_task::kYieldDataSize, 0x900);
    qv::write_u32(rdram, task + GfxTask::kClient, SchedulerClient::kGraphics);
    qv::write_u32(rdram, task + GfxTask::kDoneQueue, SchedulerClient::kGraphicsQueue);
    qv::write_u32(rdram, task + GfxTask::kDoneMessage, VisTestTask::kDoneMessage);
    // Data-cache write-backs of what the task reads; empty on the host.
    qv::call_guest(rdram, ctx, guest_empty_function, vertices, 0x80u);
    qv::call_guest(rdram, ctx, guest_empty_function, task, 0x40u);
    qv::call_guest(rdram, ctx, guest_empty_function, gVisTestOutput.address, 0x20u);
    qv::call_guest(rdram, ctx, osSendMesg, Scheduler::kInstance, task, 1u);
    qv::call_guest(rdram, ctx, func_80285110, VisTestTask::kDoneMessage);
    const bool visible = qv::read_u32(rdram, gVisTestOutput.address) != kVisNotVisibleWord;
    ctx->set_u32(reg::v0, visible ? 1u : 0u);
}
