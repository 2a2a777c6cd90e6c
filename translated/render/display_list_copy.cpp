// The model copy the snapshot render draws: a range of display-list commands
// joined into one list in the heap, its ENDDLs dropped and one appended, and
// every render-mode command translated to its plain counterpart. The port's
// render-mode hook takes part twice per render-mode command, reading and
// writing this routine's frame: it accepts the two-cycle forms of the table's
// modes and supplies the word written, or ends the program on an unknown mode.
#include "core/guest/guest_toolkit.h"
#include "core/hooks/translucent_mode_hook.h"
#include "translated/game/game_globals.h"
#include "translated/render/render_globals.h"

namespace {

// The frame the render-mode hook reads and writes.
constexpr uint32_t kCopyFrameSize = 0x40;
constexpr uint32_t kCopyFrameMode = 0x28;
constexpr uint32_t kCopyFrameIndex = 0x2C;
constexpr uint32_t kCopyFrameFound = 0x33;
constexpr uint32_t kCopyFrameSource = 0x40;  // the first argument's home word

constexpr uint32_t kCopyModePairs = 3;
constexpr uint32_t kCopyOpEndList = 0xB8;
constexpr uint32_t kCopyOpOtherModeLow = 0xB9;
constexpr uint32_t kCopyRenderModeField = 3;  // shift 3, length 0x1D: the render mode

uint32_t copy_op(uint32_t w0) { return w0 >> 24; }
bool is_render_mode(uint32_t w0) { return copy_op(w0) == kCopyOpOtherModeLow && ((w0 >> 8) & 0xFFFF) == kCopyRenderModeField; }

}  // namespace

// a0 = start of the source range, a1 = its end, a2 = address of the word that
// receives the copy's address.
QV_GUEST_FUNCTION(0x80278BF0, func_80278BF0) {
    const uint32_t start = ctx->u32(qv::reg::a0);
    const uint32_t end = ctx->u32(qv::reg::a1);
    const uint32_t copy_word = ctx->u32(qv::reg::a2);
    qv::GuestStackFrame frame(rdram, ctx, kCopyFrameSize);
    const uint32_t source_word = frame.at(kCopyFrameSource);
    qv::write_u32(rdram, source_word, start);

    uint32_t out = gHeapTop.get(rdram);
    qv::write_u32(rdram, copy_word, out);

    // The copy's room. Three ENDDLs (the registration's three lists) make the
    // copy exactly length - 16; a range with fewer gets exactly its copy, so
    // that nothing is written past the block.
    uint32_t commands = 0, end_lists = 0;
    for (uint32_t at = start; at < end; at += 8) {
        ++commands;
        if (copy_op(qv::read_u32(rdram, at)) == kCopyOpEndList) ++end_lists;
    }
    const int32_t length = qv::shift_left(qv::shift_right_arith(static_cast<int32_t>(end - start), 3), 3);
    const uint32_t room = end_lists >= 3 ? static_cast<uint32_t>(length - 16) : 8 * (commands - end_lists) + 8;
    gHeapTop.set(rdram, gHeapTop.get(rdram) + room);

    for (uint32_t at = qv::read_u32(rdram, source_word); at < end; at = qv::read_u32(rdram, source_word)) {
        const uint32_t w0 = qv::read_u32(rdram, at);
        if (copy_op(w0) == kCopyOpEndList) {
            qv::write_u32(rdram, source_word, at + 8);
            continue;
        }
        if (is_render_mode(w0)) {
            qv::write_u32(rdram, out, w0);
            const uint32_t mode = qv::read_u32(rdram, at + 4);
            qv::write_u32(rdram, frame.at(kCopyFrameMode), mode);
            qv::write_u8(rdram, frame.at(kCopyFrameFound), 0);
            uint32_t index = 0;
            for (; index < kCopyModePairs; ++index) {
                if (qv::read_u32(rdram, gWord_802FC060.at(2 * index)) == mode) {
                    qv::write_u8(rdram, frame.at(kCopyFrameFound), 1);
                    break;
                }
            }
            qv::write_s32(rdram, frame.at(kCopyFrameIndex), static_cast<int32_t>(index));
            qv::extend_translucent_mode(rdram, ctx, 0);
            index = qv::read_u32(rdram, frame.at(kCopyFrameIndex));
            ctx->set_u32(qv::reg::t7, qv::read_u32(rdram, gWord_802FC060.at(2 * index + 1)));
            qv::extend_translucent_mode(rdram, ctx, 1);
            qv::write_u32(rdram, out + 4, ctx->u32(qv::reg::t7));
        } else {
            qv::write_gfx_command(rdram, out, w0, qv::read_u32(rdram, at + 4));
        }
        out += 8;
        qv::write_u32(rdram, source_word, at + 8);
    }
    qv::write_gfx_command(rdram, out, 0xB8000000, 0);
}
