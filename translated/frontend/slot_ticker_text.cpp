// The slot ticker's set-up and text: the line of text that scrolls across the
// panel of the save-slot screens, summarising a slot (its header, the levels
// per rank, a value of the record, the award count and a note in some states).
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "core/hooks/guest_traces.h"
#include "core/hooks/ticker_icon_patches.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kTickerNoSlot = 4;
constexpr uint32_t kTickerNarrowEnd = 27;
constexpr uint32_t kTickerWideEnd = 36;
constexpr int32_t kTickerFarTravel = 9999;
// The glyph code of an empty slot per text mode is the text printer's third skip-code pair.
constexpr uint32_t kTickerBlankPair = 4;

// Image descriptions of icon 0 and of the five item icons.
constexpr uint32_t kTickerIcon0Images = 0x802082F8;
constexpr uint32_t kTickerItemImages = 0x802082EC;

// The panel's camera.
constexpr uint32_t kTickerAspectBits = 0x3FAAAAAB;
constexpr uint32_t kTickerFarPlane = 0x8020ECDC;  // f32

// Texts of the front-end data.
constexpr uint32_t kTickerSlotNames = 0x80208358;      // u32[4]: a name per slot
constexpr uint32_t kTickerHeaderPrefixes = 0x80208378;  // u32[2]
constexpr uint32_t kTickerNameFormat = 0x8020EA6C;
constexpr uint32_t kTickerHeaderFormat = 0x8020EA70;
constexpr uint32_t kTickerRankFormat = 0x8020EA88;
constexpr uint32_t kTickerRankOneFormat = 0x8020EA94;
constexpr uint32_t kTickerValueFormat = 0x8020EAA0;
constexpr uint32_t kTickerAwardFormat = 0x8020EAAC;
constexpr uint32_t kTickerNoteFormat = 0x8020EAB4;
constexpr uint32_t kTickerNoteText = 0x8020EAC0;
constexpr uint32_t kTickerNoSaveFormat = 0x8020EAEC;
constexpr uint32_t kTickerNoSlotFormat = 0x8020EAFC;
constexpr uint32_t kTickerReportFormat = 0x8020EB00;
constexpr uint32_t kTickerReportFile = 0x8020EB2C;
constexpr uint32_t kTickerReportCondition = 0x8020EB48;
constexpr uint32_t kTickerReportLine = 400;

// Each step of the text is formatted here, in the spare memory after the
// console's 8 MiB, and copied back into the 256-byte gTickerText.
constexpr uint32_t kTickerScratch = 0x808F0000;
constexpr uint32_t kTickerTextMost = 255;
constexpr uint32_t kTickerNameMost = 7;

// Frames: the outgoing argument words, then the locals.
constexpr uint32_t kTickerSetUpFrame = 0x30;
constexpr uint32_t kTickerTextFrame = 0x28;
constexpr uint32_t kTickerNameCopy = 0x18;  // 8 bytes

constexpr int kTickerRankLevels = 60;

uint32_t ticker_slot_record(uint32_t slot) { return SaveSlotRecord::at(slot); }

uint32_t ticker_end_slot() { return qv::ticker_wide_setting() ? kTickerWideEnd : kTickerNarrowEnd; }

// The text's composition, step by step as the game takes them.
class TickerText {
public:
    TickerText(uint8_t* rdram, GuestCpuContext* ctx, uint32_t slot, uint32_t fast)
        : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kTickerTextFrame), slot_(slot), fast_(fast) {}

    void run() {
        const bool other = (gGameStateLo.get(rdram_) & 0x10E18000) == 0 && gPlaySlot.get(rdram_) != slot_;
        gTickerIconStart0.set(rdram_, -1);
        for (uint32_t i = 1; i <= 4; ++i) qv::write_s32(rdram_, gTickerIconStart.at(i), -1);
        if (slot_ < kTickerNoSlot) qv::call_guest(rdram_, ctx_, func_801E93DC, slot_);
        gTickerCodeText.set(rdram_, 0);
        compose(other);
        finish();
    }

private:
    void compose(bool other) {
        if (gGameStatePending.get(rdram_) == state_hi(0x10000)) {
            format(kTickerNameFormat, qv::read_u32(rdram_, kTickerSlotNames + 4 * slot_));
            return;
        }
        if (slot_ >= kTickerNoSlot) {
            format(kTickerNoSlotFormat);
            return;
        }
        if (qv::read_u8(rdram_, gSlotStatus.at(slot_)) != 1) {
            format(kTickerNoSaveFormat);
            return;
        }
        const uint32_t record = ticker_slot_record(slot_);
        const uint32_t awards = std::min<uint32_t>(qv::read_u8(rdram_, record + SaveSlotRecord::kRank), AwardNameRecord::kLast);
        format(kTickerHeaderFormat, qv::read_u32(rdram_, kTickerHeaderPrefixes + 4 * (other ? 1u : 0u)), name_copy(record),
               qv::read_u32(rdram_, AwardNameRecord::at(awards) + AwardNameRecord::kText));
        const uint32_t items = qv::read_u8(rdram_, record + SaveSlotRecord::kStoryStep) >= 12 ? 4 : 3;
        for (uint32_t i = items; i >= 1; --i) {
            qv::write_s32(rdram_, gTickerIconStart.at(i), visible_length());
            if (i != 1) append(kTickerRankFormat, uint32_t{qv::read_u16(rdram_, gRankCounts.at(i))});
        }
        append(kTickerRankOneFormat, uint32_t{qv::read_u16(rdram_, gRankCounts.at(1))});
        if (gSaveToEeprom.get(rdram_) == 0) append(kTickerValueFormat, qv::read_u32(rdram_, record + SaveSlotRecord::kMoneyTarget));
        gTickerIconStart0.set(rdram_, visible_length());
        append(kTickerAwardFormat, uint32_t{qv::read_u8(rdram_, record + SaveSlotRecord::kRank)});
        if ((gGameStatePendingHi.get(rdram_) & 0x02000400) != 0 || (gGameStateHi.get(rdram_) & 0x01000000) != 0) {
            append(kTickerNoteFormat, kTickerNoteText);
        }
    }

    void finish() {
        const int32_t length = visible_length();
        gTickerLength.set(rdram_, static_cast<int16_t>(length));
        gTickerMode.set(rdram_, 0);
        gTickerGlyphWidth.set(rdram_, 12);
        gTickerFastCount.set(rdram_, static_cast<int16_t>(slot_ == kTickerNoSlot ? 36 : 22));
        if (length >= 256 || cut_) {
            qv::call_guest(rdram_, ctx_, func_8029A7E4, kTickerReportFormat, kTickerReportFile, kTickerReportCondition,
                           kTickerReportLine);
        }
        gTickerReadIndex.set(rdram_, -1);
        gTickerTargetSpeed.set(rdram_, fast_ == 0 && slot_ != kTickerNoSlot ? 8.0f : 12.0f);
        qv::trace_slot_ticker(rdram_, slot_, gTickerText.address);
    }

    // sprintf into the scratch area, then at most 255 characters back into the text.
    template <class... Args>
    void format(uint32_t format_address, Args... values) {
        qv::call_guest(rdram_, ctx_, sprintf, kTickerScratch, format_address, values...);
        uint32_t n = 0;
        for (; n < kTickerTextMost; ++n) {
            const uint8_t c = qv::read_u8(rdram_, kTickerScratch + n);
            if (c == 0) break;
            qv::write_u8(rdram_, gTickerText.at(n), c);
        }
        if (n == kTickerTextMost && qv::read_u8(rdram_, kTickerScratch + n) != 0) cut_ = true;
        qv::write_u8(rdram_, gTickerText.at(n), 0);
    }

    // The text so far is the format's first "%s".
    void append(uint32_t format_address, uint32_t value) { format(format_address, gTickerText.address, value); }

    // The slot's name ends at 7 characters or its zero, whichever comes first.
    uint32_t name_copy(uint32_t record) {
        const uint32_t copy = frame_.at(kTickerNameCopy);
        uint32_t n = 0;
        for (; n < kTickerNameMost; ++n) {
            const uint8_t c = qv::read_u8(rdram_, record + SaveSlotRecord::kName + n);
            if (c == 0) break;
            qv::write_u8(rdram_, copy + n, c);
        }
        qv::write_u8(rdram_, copy + n, 0);
        return copy;
    }

    int32_t visible_length() {
        qv::call_guest(rdram_, ctx_, func_8025B300, gTickerText.address);
        return qv::result_s32(ctx_);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    uint32_t slot_;
    uint32_t fast_;
    bool cut_ = false;
};

}  // namespace

// Full ticker set-up for a slot (4 = none): icon images, the panel's camera in
// both frame work areas, the fade, then the restart.
QV_GUEST_FUNCTION(0x801E8C40, func_801E8C40) {
    const uint8_t slot = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    qv::GuestStackFrame frame(rdram, ctx, kTickerSetUpFrame);
    gSaveSlot.set(rdram, slot);
    qv::call_guest(rdram, ctx, func_80272C5C, kTickerIcon0Images, 0u, 1u, 1u, 1u, 1.0f);
    gTickerIconImage0.set(rdram, static_cast<uint8_t>(qv::result_u32(ctx)));
    qv::call_guest(rdram, ctx, func_80272C5C, kTickerItemImages, 0u, 5u, 1u, 0u, 1.0f);
    gTickerIconImages.set(rdram, static_cast<uint8_t>(qv::result_u32(ctx)));
    for (uint32_t k = 0; k < FrameRecord::kCount; ++k) {
        const uint32_t buffer = FrameRecord::at(k);
        qv::call_guest(rdram, ctx, guPerspective, buffer + FrameRecord::kProjection, gTickerPerspNorm.address, 45.0f,
                       kTickerAspectBits, 10.0f, qv::read_f32(rdram, kTickerFarPlane), 1.0f);
        qv::call_guest(rdram, ctx, guLookAt, buffer + FrameRecord::kLookAtView, 0.0f, 277.0f, 480.0f, 0.0f, 189.0f,
                       200.0f, 0.0f, 0.0f, 1.0f);
        qv::call_guest(rdram, ctx, guTranslate, buffer + FrameRecord::kTickerTranslation, 0.0f, 88.0f, 0.0f);
    }
    gTickerFade.set(rdram, 0);
    qv::call_guest(rdram, ctx, func_801E8DCC, uint32_t{gSaveSlot.get(rdram)});
}

// Ticker restart for a slot: the text, a blank line ended at slot 27 (36 on a
// wide picture), the scroll, icons far off screen, and the host icon state.
QV_GUEST_FUNCTION(0x801E8DCC, func_801E8DCC) {
    const uint8_t slot = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    qv::call_guest(rdram, ctx, func_801E8EB8, uint32_t{slot}, 0u);
    const uint8_t mode = gTickerMode.get(rdram);
    const uint32_t end = ticker_end_slot();
    const uint16_t blank = qv::read_u16(rdram, gTextSkipCodes.at(kTickerBlankPair + mode));
    for (uint32_t i = 0; i < end; ++i) qv::write_u16(rdram, gTickerSlots.at(i), blank);
    qv::write_u16(rdram, gTickerSlots.at(end), qv::read_u16(rdram, gTickerEndCode.at(mode)));
    gTickerScroll.set(rdram, 0);
    gTickerIconTravel0.set(rdram, kTickerFarTravel);
    for (uint32_t i = 1; i <= 4; ++i) qv::write_s32(rdram, gTickerIconTravel.at(i), kTickerFarTravel);
    gTickerSpeed.set(rdram, 3.0f);
    qv::reset_ticker_icons(rdram);
}

// Composes the ticker text of a slot (a0, 4 = none; a1 = fast flag) and resets
// the reading state. The glyph slots on screen stay as they are.
QV_GUEST_FUNCTION(0x801E8EB8, func_801E8EB8) {
    const uint32_t slot = ctx->u32(qv::reg::a0) & 0xFF;
    const uint32_t fast = ctx->u32(qv::reg::a1) & 0xFF;
    TickerText(rdram, ctx, slot, fast).run();
}

// Counts the slot's levels per rank 1..4; rank 3 also counts the flagged
// levels of ranks 1..5 other than 38, 47 and 49.
QV_GUEST_FUNCTION(0x801E93DC, func_801E93DC) {
    const uint32_t record = ticker_slot_record(ctx->u32(qv::reg::a0) & 0xFF);
    for (uint32_t r = 0; r < 6; ++r) qv::write_u16(rdram, gRankCounts.at(r), 0);
    auto count = [rdram](uint32_t r) {
        qv::write_u16(rdram, gRankCounts.at(r), static_cast<uint16_t>(qv::read_u16(rdram, gRankCounts.at(r)) + 1));
    };
    for (int j = 0; j < kTickerRankLevels; ++j) {
        const uint8_t rank = qv::read_u8(rdram, record + SaveSlotRecord::kLevelGrade + static_cast<uint32_t>(j));
        if (rank >= 1 && rank <= 4) count(rank);
        const uint8_t flags = qv::read_u8(rdram, LevelInfoRecord::at(j) + LevelInfoRecord::kKind);
        if (rank >= 1 && rank <= 5 && (flags & 0x81) != 0 && j != 38 && j != 47 && j != 49) count(3);
    }
}
