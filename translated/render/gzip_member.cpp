// Unpacking one gzip member from memory to memory: the decompressor's state
// is reset, the member's header is read, the DEFLATE decoder runs on the body
// and the caller's input and output words advance past what was consumed and
// produced. The decoder's state lives in guest globals, so one member is
// unpacked at a time. Neither the header CRC nor the trailer is checked.
#include "core/guest/guest_toolkit.h"
#include "translated/render/render_globals.h"

namespace {

// The debug report of a member whose method is not DEFLATE (game data).
constexpr uint32_t kGzipBadMethodFormat = 0x80309030;
constexpr uint32_t kGzipDeflateMethod = 8;

constexpr uint8_t kGzipFlagPart = 0x02, kGzipFlagExtra = 0x04, kGzipFlagName = 0x08, kGzipFlagComment = 0x10;

// Reads the header bytes at gGzipInput + gGzipInPos, advancing the position.
class GzipHeaderReader {
public:
    explicit GzipHeaderReader(uint8_t* rdram)
        : rdram_(rdram), input_(gGzipInput.get(rdram)), position_(static_cast<uint32_t>(gGzipInPos.get(rdram))) {}

    uint32_t next() { return qv::read_u8(rdram_, input_ + position_++); }
    void skip(uint32_t count) { position_ += count; }
    void skip_string() {
        while (next() != 0) {
        }
    }
    void store() const { gGzipInPos.set(rdram_, static_cast<int32_t>(position_)); }
    uint32_t position() const { return position_; }

private:
    uint8_t* rdram_;
    uint32_t input_;
    uint32_t position_;
};

}  // namespace

// Header parse: v0 = the method (8), or -1 for any other method.
QV_GUEST_FUNCTION(0x8025C30C, func_8025C30C) {
    gGzipMethod.set(rdram, -1);
    gGzipHeaderBytes.set(rdram, 0);
    GzipHeaderReader header(rdram);
    header.skip(2);  // identification bytes, not compared
    const uint32_t method = header.next();
    gGzipMethod.set(rdram, static_cast<int32_t>(method));
    if (method != kGzipDeflateMethod) {
        header.store();
        qv::call_guest(rdram, ctx, func_8029A7E4, kGzipBadMethodFormat, method);
        gGzipError.set(rdram, 1);
        qv::return_s32(ctx, -1);
        return;
    }
    const uint32_t flags = header.next();
    header.skip(6);  // modification time, extra flags, operating system
    if ((flags & kGzipFlagPart) != 0) header.skip(2);
    if ((flags & kGzipFlagExtra) != 0) {
        const uint32_t low = header.next();
        const uint32_t length = low | (header.next() << 8);
        header.skip(length);
    }
    if ((flags & kGzipFlagName) != 0) header.skip_string();
    if ((flags & kGzipFlagComment) != 0) header.skip_string();
    header.store();
    gGzipHeaderBytes.set(rdram, static_cast<int32_t>(header.position() + 8));
    qv::return_s32(ctx, gGzipMethod.get(rdram));
}

// v0 = the low a1 bits of a0 in reverse order; with a count of 0 or less the
// loop still runs once.
QV_GUEST_FUNCTION(0x8025C56C, func_8025C56C) {
    uint32_t code = ctx->u32(qv::reg::a0);
    int32_t count = ctx->s32(qv::reg::a1);
    uint32_t result = 0;
    do {
        result |= code & 1;
        code >>= 1;
        result <<= 1;
        --count;
    } while (count > 0);
    qv::return_u32(ctx, result >> 1);
}

// Resets the decompressor's positions and counters.
QV_GUEST_FUNCTION(0x8025C5A0, func_8025C5A0) {
    gGzipInPos.set(rdram, 0);
    gGzipOutCount.set(rdram, 0);
    gWord_803669D8.set(rdram, 0);
    gWord_803669DC.set(rdram, 0);
    gWord_803669E8.set(rdram, 0);
}

// a0 = address of the input-pointer word, a1 = of the output-pointer word,
// a2 = the decoder's table work area. One leading byte before the member is
// skipped; a member that is not DEFLATE leaves both words as they were.
QV_GUEST_FUNCTION(0x8025C230, func_8025C230) {
    const uint32_t input_word = ctx->u32(qv::reg::a0);
    const uint32_t output_word = ctx->u32(qv::reg::a1);
    gGzipInput.set(rdram, qv::read_u32(rdram, input_word));
    gGzipOutput.set(rdram, qv::read_u32(rdram, output_word));
    gGzipTableArea.set(rdram, ctx->u32(qv::reg::a2));
    qv::call_guest(rdram, ctx, func_8025C5A0);
    if (qv::read_u8(rdram, gGzipInput.get(rdram)) != 0x1F) gGzipInPos.set(rdram, 1);
    qv::call_guest(rdram, ctx, func_8025C30C);
    gGzipMethod.set(rdram, qv::result_s32(ctx));
    if (gGzipMethod.get(rdram) < 0) return;
    qv::call_guest(rdram, ctx, inflate);
    qv::write_u32(rdram, input_word, qv::read_u32(rdram, input_word) + static_cast<uint32_t>(gGzipInPos.get(rdram)));
    qv::write_u32(rdram, output_word,
                  qv::read_u32(rdram, output_word) + static_cast<uint32_t>(gGzipOutCount.get(rdram)));
}
