// The game's Shell sort of fixed-size records, with the gaps 1, 4, 13, 40, ...
// (h = 3h + 1) and a compare routine given by guest address. The record being
// placed is held in a 256-byte buffer of the sort's own frame, which bounds the
// record size: a larger size would overrun the frame, so it ends the program
// with "sort_record_size".
#include "core/guest/guest_toolkit.h"

namespace {

constexpr uint32_t kFrameSize = 0x140;
constexpr uint32_t kRecordBuffer = 0x30;  // T, the record in flight
constexpr uint32_t kMaxRecordSize = 256;

class ShellSort {
public:
    ShellSort(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        first_ = ctx_->u32(qv::reg::a0);
        const int32_t n = ctx_->s32(qv::reg::a1);
        size_ = ctx_->u32(qv::reg::a2);
        compare_ = ctx_->u32(qv::reg::a3);
        if (size_ > kMaxRecordSize) qv::fatal_event("sort_record_size", size_);
        qv::GuestStackFrame frame(rdram_, ctx_, kFrameSize);
        const uint32_t held = frame.at(kRecordBuffer);
        int32_t h = 1;
        while (h <= n / 9) h = 3 * h + 1;
        for (; h > 0; h /= 3) {
            for (int32_t i = h; i < n; ++i) {
                copy(held, record(i));
                int32_t j = i;
                while (j >= h && comes_after(record(j - h), held)) {
                    copy(record(j), record(j - h));
                    j -= h;
                }
                copy(record(j), held);
            }
        }
    }

private:
    uint32_t record(int32_t k) const { return first_ + static_cast<uint32_t>(k) * size_; }
    void copy(uint32_t destination, uint32_t source) {
        qv::call_guest(rdram_, ctx_, func_802597D8, destination, source, size_);
    }
    bool comes_after(uint32_t record, uint32_t held) {
        qv::call_guest_indirect(rdram_, ctx_, compare_, record, held);
        return qv::result_s32(ctx_) > 0;
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t first_ = 0;
    uint32_t size_ = 0;
    uint32_t compare_ = 0;
};

}  // namespace

// a0 = first record, a1 = count (s32), a2 = record size, a3 = compare routine:
// reorders the records in place so that no record compares after its successor.
QV_GUEST_FUNCTION(0x802595E0, func_802595E0) { ShellSort(rdram, ctx).run(); }

// a0 = destination, a1 = source, a2 = count (s32): copies byte by byte from the
// first; nothing for a count of 0 or less.
QV_GUEST_FUNCTION(0x802597D8, func_802597D8) {
    const uint32_t destination = ctx->u32(qv::reg::a0);
    const uint32_t source = ctx->u32(qv::reg::a1);
    const int32_t count = ctx->s32(qv::reg::a2);
    for (int32_t i = 0; i < count; ++i) {
        qv::write_u8(rdram, destination + static_cast<uint32_t>(i), qv::read_u8(rdram, source + static_cast<uint32_t>(i)));
    }
}

// The printer's compare: the records' leading unsigned halfwords, a0's minus a1's.
QV_GUEST_FUNCTION(0x80259814, func_80259814) {
    qv::return_s32(ctx, static_cast<int32_t>(qv::read_u16(rdram, ctx->u32(qv::reg::a0))) -
                            static_cast<int32_t>(qv::read_u16(rdram, ctx->u32(qv::reg::a1))));
}
