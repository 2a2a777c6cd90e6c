// Calls from the front end into the code segment's model routines, which take
// their inputs in registers of their own (v0, v1, t0, t1, t3, s2, f0) and may
// change s-registers, gp or fp. Each wrapper takes standard arguments, saves
// every callee-saved register in its frame, loads the callee's inputs, calls
// and restores the saved registers before returning; none returns a result.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

namespace reg = qv::reg;

constexpr uint32_t kModelWrapperFrameSize = 0x58;
constexpr uint32_t kModelWrapperSavedRa = 0x00, kModelWrapperSavedS0 = 0x08;
constexpr uint32_t kModelWrapperSavedGp = 0x48, kModelWrapperSavedFp = 0x50;
constexpr uint32_t kModelWorkBufferBytes = 6000;

// The keys of the keyed part-animation channels of vehicle types 4 and 5.
constexpr uint32_t kModelKeyType4A = 0x802C2190, kModelKeyType4B = 0x802C21A4, kModelKeyType4Turn = 0x802C21B8;
constexpr uint32_t kModelKeyType5A = 0x802C2208, kModelKeyType5B = 0x802C226C;

// The wrapper's frame with ra, s0-s7, gp and fp saved as doublewords; they are
// loaded back from it when the wrapper ends, whatever the callee left.
class ModelWrapperFrame {
public:
    ModelWrapperFrame(uint8_t* rdram, GuestCpuContext* ctx) : frame_(rdram, ctx, kModelWrapperFrameSize) {
        frame_.save_register(reg::ra, kModelWrapperSavedRa);
        for (int i = 0; i < 8; ++i) frame_.save_register(reg::s0 + i, kModelWrapperSavedS0 + 8 * uint32_t(i));
        frame_.save_register(reg::gp, kModelWrapperSavedGp);
        frame_.save_register(reg::fp, kModelWrapperSavedFp);
    }
    ~ModelWrapperFrame() {
        frame_.restore_register(reg::ra, kModelWrapperSavedRa);
        for (int i = 0; i < 8; ++i) frame_.restore_register(reg::s0 + i, kModelWrapperSavedS0 + 8 * uint32_t(i));
        frame_.restore_register(reg::gp, kModelWrapperSavedGp);
        frame_.restore_register(reg::fp, kModelWrapperSavedFp);
    }
    ModelWrapperFrame(const ModelWrapperFrame&) = delete;
    ModelWrapperFrame& operator=(const ModelWrapperFrame&) = delete;

    // The caller's stack argument word at its sp + offset (offset 0x10 on).
    uint32_t argument(uint8_t* rdram, uint32_t offset) const {
        return qv::read_u32(rdram, frame_.at(kModelWrapperFrameSize + offset));
    }

private:
    qv::GuestStackFrame frame_;
};

// A keyed channel accessor with v0 = key and v1 = value.
void model_keyed_call(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* accessor, uint32_t key, uint32_t value) {
    ctx->set_u32(reg::v0, key);
    ctx->set_u32(reg::v1, value);
    accessor(rdram, ctx);
}

// Sets the key position of a keyed channel, at phase 0.
void model_key_position(uint8_t* rdram, GuestCpuContext* ctx, uint32_t key, uint32_t position) {
    ctx->set_f32(0, 0.0f);
    model_keyed_call(rdram, ctx, func_802A05A4, key, position);
}

}  // namespace

// Loads and registers the model of vehicle type a0 (section a0): a1 = the u32
// that receives the section, a2 = the u32[2] that receives its two 6,000-byte
// work buffers, a3 = the u32[4] that receives display list A, its heap copy,
// display list B and its copy.
QV_GUEST_FUNCTION(0x80202100, func_80202100) {
    ModelWrapperFrame frame(rdram, ctx);
    const uint32_t section_word = ctx->u32(reg::a1);
    const uint32_t buffers = ctx->u32(reg::a2);
    const uint32_t lists = ctx->u32(reg::a3);
    const uint32_t type = ctx->u32(reg::a0);

    ctx->set_u32(reg::t3, type);
    func_802A396C(rdram, ctx);
    const uint32_t section = ctx->u32(reg::s2);

    qv::write_u32(rdram, section_word, section);
    const uint32_t first = frontend_heap::take(rdram, 2 * kModelWorkBufferBytes, "model work buffers",
                                               frontend_heap::kFrontEndSegment);
    qv::write_u32(rdram, buffers, first);
    qv::write_u32(rdram, buffers + 4, first + kModelWorkBufferBytes);

    const uint32_t copy = first + 2 * kModelWorkBufferBytes;
    const uint32_t list_a = qv::read_u32(rdram, section + ModelSection::kDisplayList);
    const uint32_t list_b = qv::read_u32(rdram, section + ModelSection::kDisplayListB);
    qv::write_u32(rdram, lists, section + list_a);
    qv::write_u32(rdram, lists + 4, copy);
    qv::write_u32(rdram, lists + 8, section + list_b);
    qv::write_u32(rdram, lists + 12, copy + list_b - list_a);

    ctx->set_u32(reg::v0, first);
    ctx->set_u32(reg::v1, first + kModelWorkBufferBytes);
    ctx->set_u32(reg::s2, section);
    ctx->set_u32(reg::a0, type);
    func_802A1388(rdram, ctx);
}

// The part-animation pass: a0 = channel table, a1 = this frame's buffer, a2 = the other one.
QV_GUEST_FUNCTION(0x802021FC, func_802021FC) {
    ModelWrapperFrame frame(rdram, ctx);
    const uint32_t table = ctx->u32(reg::a0);
    const uint32_t buffer = ctx->u32(reg::a1);
    const uint32_t other = ctx->u32(reg::a2);
    ctx->set_u32(reg::t0, table);
    ctx->set_u32(reg::v0, buffer);
    ctx->set_u32(reg::v1, other);
    func_8029E558(rdram, ctx);
}

// The part-animation set-up: a0 = model section, a1 = its u32[2] buffer pair, a2 = channel table.
QV_GUEST_FUNCTION(0x80202270, func_80202270) {
    ModelWrapperFrame frame(rdram, ctx);
    const uint32_t section = ctx->u32(reg::a0);
    const uint32_t buffers = ctx->u32(reg::a1);
    const uint32_t table = ctx->u32(reg::a2);
    ctx->set_u32(reg::t1, section);
    ctx->set_u32(reg::v1, qv::read_u32(rdram, buffers));
    ctx->set_u32(reg::a0, qv::read_u32(rdram, buffers + 4));
    ctx->set_u32(reg::t0, table);
    func_8029F85C(rdram, ctx);
}

// Starts channel a1 of table a0: a2 = its +18 byte, a3 = its +21 flag, stack
// +0x10 = the rate, +0x14 = the +20 byte, +0x18 = the +17 byte; it runs with target -1.
QV_GUEST_FUNCTION(0x802022EC, func_802022EC) {
    ModelWrapperFrame frame(rdram, ctx);
    const uint32_t table = ctx->u32(reg::a0);
    const uint32_t index = ctx->u32(reg::a1);
    const uint32_t mode18 = ctx->u32(reg::a2);
    const uint32_t flag21 = ctx->u32(reg::a3);
    const uint32_t rate = frame.argument(rdram, 0x10);
    const uint32_t mode20 = frame.argument(rdram, 0x14);
    const uint32_t mode17 = frame.argument(rdram, 0x18);
    auto indexed = [&](GuestFunction* accessor, uint32_t value) {
        ctx->set_u32(reg::a0, table);
        ctx->set_u32(reg::v0, index);
        ctx->set_u32(reg::v1, value);
        accessor(rdram, ctx);
    };
    indexed(func_802A039C, mode20);
    indexed(func_802A03D4, mode17);
    indexed(func_802A040C, mode18);
    ctx->set_f32_bits(0, rate);
    indexed(func_802A0480, flag21);
    indexed(func_802A0290, 0xFFFFFFFFu);
}

// Starts the extra keyed channels of vehicle type a0 (types 4 and 5 have them).
QV_GUEST_FUNCTION(0x80202380, func_80202380) {
    ModelWrapperFrame frame(rdram, ctx);
    const uint32_t type = ctx->u32(reg::a0);
    auto start = [&](uint32_t key) {
        model_keyed_call(rdram, ctx, func_802A05D0, key, 0);
        model_keyed_call(rdram, ctx, func_802A05F8, key, 0);
        model_keyed_call(rdram, ctx, func_802A0620, key, 0);
        model_keyed_call(rdram, ctx, func_802A0508, key, 0xFFFFFFFFu);
    };
    if (type == 5) {
        start(kModelKeyType5A);
        start(kModelKeyType5B);
    } else if (type == 4) {
        start(kModelKeyType4A);
        start(kModelKeyType4B);
        start(kModelKeyType4Turn);
    }
}

// Poses the keyed channels of vehicle type a0 for the turntable angle a1
// (4096 per turn).
QV_GUEST_FUNCTION(0x802025D0, func_802025D0) {
    ModelWrapperFrame frame(rdram, ctx);
    const uint32_t type = ctx->u32(reg::a0);
    const uint32_t angle = ctx->u32(reg::a1);
    if (type == 5) {
        const uint32_t position = (angle >= 0x800 ? angle - 0x800 : angle) / 85;
        model_key_position(rdram, ctx, kModelKeyType5A, position);
        model_key_position(rdram, ctx, kModelKeyType5B, position);
    } else if (type == 4) {
        const uint32_t position = (angle >= 0x355 && angle <= 0x8AA ? angle - 0x355 : 0) / 76;
        model_key_position(rdram, ctx, kModelKeyType4Turn, position);
        model_keyed_call(rdram, ctx, func_802A05D0, kModelKeyType4A, 50);
        model_keyed_call(rdram, ctx, func_802A05D0, kModelKeyType4B, 50);
    }
}
