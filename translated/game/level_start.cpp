// The level start, run when a level (or a replay of one) begins: it resets
// the player record, stops the save thread, loads the level's data block from
// the ROM into the heap, runs the level loader and the level set-up of every
// module, renders one picture per object type and sets the player's start
// position and the level's money target. Beside it the level data loader and
// the display-list buffer allocator that only it uses.
#include "core/guest/guest_toolkit.h"
#include "core/guest/os_records.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_heap.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

// Globals only the level start uses: the player and level words it resets.
constexpr uint32_t kOverlayFlagBytes = 6;
constexpr qv::GuestVar<uint8_t> gByte_802FDB14{0x802FDB14};
constexpr qv::GuestVar<int32_t> gStartPosition{0x803ED808};  // x, y, z, stored by the level loader

constexpr uint32_t kImageSetTable = 0x802E8BF4;
constexpr uint32_t kPictureTask = 0x61F;
constexpr uint8_t kLevelKindOne = 1;
constexpr uint8_t kLevelKindTwo = 2;

// The frame: outgoing arguments (eight, four of them on the stack), then the size word.
constexpr uint32_t kFrameSize = 0x28;
constexpr uint32_t kSizeWord = 0x20;

class LevelStart {
public:
    LevelStart(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram), ctx_(ctx), course_(ctx->u32(qv::reg::a0)), frame_(rdram, ctx, kFrameSize) {}

    void run();

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint32_t level() const { return static_cast<uint32_t>(gCurrentLevel.get(rdram_)); }
    uint8_t table_kind() const {
        return qv::read_u8(rdram_, LevelMission::at(gCurrentLevel.get(rdram_)) + LevelMission::kKind);
    }
    GameState pending() const { return gGameStatePending.get(rdram_); }

    void reset_player_words();
    void stop_save_thread();
    void module_state();
    void load_level_data();
    void level_status();
    void run_level_loader();
    void module_level_setups();
    void object_type_pictures();
    void player_reset();
    void money_target();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    const uint32_t course_;  // a saved course record, or 0
    qv::GuestStackFrame frame_;
};

void LevelStart::reset_player_words() {
    for (uint32_t i = 0; i < kOverlayFlagBytes; ++i) qv::write_u8(rdram_, gByte_80364A68.at(i), 0);
    gDriverAboard.set(rdram_, 0);
    gByte_803649EC.set(rdram_, 0);
    gWord_803643CC.set(rdram_, gWord_803643C8.get(rdram_));  // the object-type table is emptied
    gLevelKind.set(rdram_, table_kind());
    gCameraShakeFrames.set(rdram_, 0);
    gCameraShakeAmplitude.set(rdram_, 0);
    for (uint32_t axis = 0; axis < 3; ++axis) qv::write_s32(rdram_, gPlayerPos.at(axis), 0);
    gPlayerSpeed.set(rdram_, 0);
    gCameraYaw.set(rdram_, 135.0f);
    gCameraYawGoal.set(rdram_, 135.0f);
    gCameraTurnPlus.set(rdram_, 0);
    gCameraTurnMinus.set(rdram_, 0);
    gCameraHeight.set(rdram_, 3000);
    gCameraBlocked.set(rdram_, 1);
    gByte_803A7430.set(rdram_, 0);
    gBoardedNow.set(rdram_, 0);
    gByte_80364A84.set(rdram_, 0);
    gVehicleType.set(rdram_, 0);
}

// The save thread's records live in the front-end segment, which the level may overwrite.
void LevelStart::stop_save_thread() {
    if (gFrontEndLoaded.get(rdram_) == 0) return;
    if (gSaveBusy.get(rdram_) != 0) debug_check(rdram_, ctx_, 0x80308358, 0x80308384, 0x80308390, 4162);
    if (qv::read_u32(rdram_, SaveThread::kReplyQueue + qv::os_mesg_queue::kValidCount) != 0) {
        debug_check(rdram_, ctx_, 0x80308398, 0x803083C4, 0x803083E4, 4163);
    }
    call(func_80270ECC, Scheduler::kInstance, SaveThread::kClient);
    call(osDestroyThread, SaveThread::kThread);
}

void LevelStart::module_state() {
    gByte_8039CA62.set(rdram_, 0);
    gByte_8039CA61.set(rdram_, 0);
    if (gLevelKind.get(rdram_) != kLevelKindTwo || pending() != state_lo(0x2000)) return;
    if (gByte_8039CA60.get(rdram_) == 0) call(func_80294E30);
    call(func_80294E88);
    call(func_80294EB8);
}

void LevelStart::load_level_data() {
    const uint32_t size_word = frame_.at(kSizeWord);
    call(func_8025615C, level(), gHeapTop.get(rdram_), size_word);
    gLevelData.set(rdram_, gHeapTop.get(rdram_));
    gHeapTop.set(rdram_, gHeapTop.get(rdram_) + qv::read_u32(rdram_, size_word));
    call(func_80257490, gHeapTop.address, 16u);
}

void LevelStart::level_status() {
    call(func_80285190);  // the level progress record
    call(func_80275430);  // the 2D drawing module's words
    call(func_802621DC, level());
    call(func_80262238, level());
    call(func_80262150, level());
    gBoostPending.set(rdram_, 0);
    call(func_802CE840);  // the key table
    const GameState current = gGameState.get(rdram_);
    call(func_8026F92C, current.hi, current.lo);
    const uint32_t current_bit = qv::result_u32(ctx_);
    const GameState entering = pending();
    call(func_8026F92C, entering.hi, entering.lo);
    call(func_8029A7E4, 0x803083ECu, current_bit, qv::result_u32(ctx_));
}

void LevelStart::run_level_loader() {
    const uint32_t before = gHeapTop.get(rdram_);
    call(func_802A1674, gLevelData.get(rdram_), course_);
    call(func_8029A7E4, 0x80308418u, gHeapTop.get(rdram_) - before, gHeapTop.get(rdram_));
    check_heap_top(rdram_);
}

void LevelStart::module_level_setups() {
    call(func_802775C0);                                       // the mesh module
    if (gByte_80364A69.get(rdram_) != 0) call(func_80286A00);  // overlay models A, B and C
    if (gByte_80364A6B.get(rdram_) != 0) call(func_802873AC);
    if (gLoadOverlayC.get(rdram_) != 0) call(func_80287AE4);
    call(func_802821D0);
    call(func_80282728);
    call(func_80281A70, level());
    if (table_kind() == kLevelKindOne) call(func_80264C20, course_);  // the tracker slots
    call(func_80288220);
    call(func_8027BE4C);
    call(func_80292240);
    call(func_8027E344, level());
    call(func_802807D8, level());
    call(func_80268664, level());  // the level objective
    call(func_8026A988);           // the hint state
}

// One picture per registered object type, drawn from the first vehicle of
// that type; a type without a vehicle in the list gets none.
void LevelStart::object_type_pictures() {
    for (uint32_t record = gWord_803643C8.get(rdram_); record < gWord_803643CC.get(rdram_);
         record += ObjectTypeRecord::kSize) {
        const uint8_t type = qv::read_u8(rdram_, record + ObjectTypeRecord::kType);
        uint32_t vehicle = 0;
        for (uint32_t v = VehicleRecord::kFirst; v < gVehicleRecordsEnd.get(rdram_); v += VehicleRecord::kSize) {
            if (qv::read_u32(rdram_, v + VehicleRecord::kType) == type) {
                vehicle = v;
                break;
            }
        }
        if (vehicle == 0) continue;
        call(func_80258544, record, qv::read_u32(rdram_, record + ObjectTypeRecord::kX),
             qv::read_u32(rdram_, record + ObjectTypeRecord::kObjectHeight),
             qv::read_u32(rdram_, record + ObjectTypeRecord::kZ),
             qv::read_u32(rdram_, record + ObjectTypeRecord::kSizeValue),
             qv::read_u32(rdram_, vehicle + VehicleRecord::kWord54),
             qv::read_u32(rdram_, vehicle + VehicleRecord::kModelSegment),
             qv::read_u32(rdram_, vehicle + VehicleRecord::kBufferOdd));
        call(func_80285110, kPictureTask);
    }
}

void LevelStart::player_reset() {
    gCameraHeading.set(rdram_, 0x2000);
    gCameraPitch.set(rdram_, 0x2000);
    gVehicleType.set(rdram_, 0);
    gBoardRequest.set(rdram_, 0);
    for (uint32_t i = 0; i < 3; ++i) qv::write_s32(rdram_, gCameraEye.at(i), 0);
    gLeadDistance.set(rdram_, 0.0f);
    gLeadAngle.set(rdram_, 0.0f);
    gCameraCloseIn.set(rdram_, 1.0f);
    qv::write_u8(rdram_, HudMessage::kReadIndex, 0);
    qv::write_u8(rdram_, HudMessage::kWriteIndex, 0);
    gLastMoneyValue.set(rdram_, 0);
    gHudMessageWord.set(rdram_, 0);
    gAlarmLevel.set(rdram_, 0);
    gFailSpinAngle.set(rdram_, 0.0f);
    gFailSpinSpeed.set(rdram_, 1.0f);
    gFailSpinScale.set(rdram_, 1.0f);
    gFailSpinDone.set(rdram_, 0);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_s32(rdram_, gPlayerPos.at(axis), qv::read_s32(rdram_, gStartPosition.at(axis)));
    }
    gByte_802FDB14.set(rdram_, 0);
}

void LevelStart::money_target() {
    const uint32_t target =
        gSaveToEeprom.get(rdram_) == 0
            ? qv::read_u32(rdram_, SaveSlotRecord::at(gSaveSlot.get(rdram_)) + SaveSlotRecord::kMoneyTarget)
            : qv::read_u32(rdram_, Tally::kCurrent + Tally::kMoney);
    gMoneyTally.set(rdram_, static_cast<int32_t>(target));
}

void LevelStart::run() {
    reset_player_words();
    stop_save_thread();
    module_state();
    load_level_data();
    level_status();
    run_level_loader();
    call(func_80257234);  // the display-list buffers
    if (pending() != state_lo(0x2) && SaveSlotRecord::current_level_recorded(rdram_)) {
        call(func_802CF628);  // the pickups the slot has collected
    }
    const uint32_t kind = gLevelKind.get(rdram_);
    call(func_802C1DD0, (kind == 0x20 || kind == 0x80) ? 1u : 0u);  // count the (target) buildings
    call(func_80262320, level());
    if (gCameraFixedMode.get(rdram_) != 0) {
        call(func_80272C5C, kImageSetTable, 0u, 1u, 1u, 1u, 1.0f);
        gByte_80364A86.set(rdram_, static_cast<uint8_t>(qv::result_u32(ctx_)));
    }
    module_level_setups();
    object_type_pictures();
    call(func_802729F0, pending().lo, level());  // the level graphics
    player_reset();
    money_target();
    gLevelEndTicks.set(rdram_, 0);
    gLevelStartTick.set(rdram_, 0);
    if (gWord_803669B4.get(rdram_) != 0) call(func_8025BD98);  // restore a vehicle from the screen data
    call(func_8029A7E4, 0x80308440u, level(), gHeapTop.get(rdram_), kHeapLimit - gHeapTop.get(rdram_), kCodeSegment);
    check_heap_top(rdram_);
    if (gByte_8039CAB7.get(rdram_) != 0) call(func_802979E0, level());  // the 2D overlay module
    call(func_802A56C4);                                                // view values
    call(func_802A5FA8);                                                // the level's asset set
}

// The level ranges lie back to back in the ROM in the order 1, 0, 2, 3, ..., 59.
constexpr uint32_t kLevelRomStart[] = {
    0x4ACC10, 0x4A5660, 0x4B8960, 0x4BFD60, 0x4C3AC0, 0x4D5F90, 0x4E2F70, 0x4E4E80, 0x4E7C00, 0x4E8F70,
    0x4F5C10, 0x500520, 0x507E80, 0x511340, 0x523080, 0x52CD00, 0x532700, 0x53E9B0, 0x54A820, 0x552DE0,
    0x555000, 0x560E90, 0x5652D0, 0x56F3F0, 0x5721E0, 0x5736E0, 0x57A2C0, 0x580B60, 0x588CE0, 0x58BE80,
    0x597B80, 0x59B7D0, 0x5A5840, 0x5B0B10, 0x5B5A30, 0x5B8BB0, 0x5C4C80, 0x5CA9C0, 0x5CCF50, 0x5D1060,
    0x5DC830, 0x5E6EE0, 0x5EC800, 0x5F3A80, 0x6014B0, 0x60A710, 0x613AA0, 0x61DD70, 0x621AF0, 0x6269E0,
    0x630C30, 0x635700, 0x63CA10, 0x641F30, 0x644810, 0x646080, 0x647550, 0x654FC0, 0x660950, 0x665F80,
};
constexpr uint32_t kLevelCount = 60;
constexpr uint32_t kLevelRomEnd = 0x66C900;
static_assert(sizeof kLevelRomStart / sizeof kLevelRomStart[0] == kLevelCount);

struct RomRange {
    uint32_t start;
    uint32_t end;
};

// Each range ends where the next one in ROM order begins.
constexpr RomRange level_rom_range(uint32_t level) {
    const uint32_t start = kLevelRomStart[level];
    if (level == 1) return {start, kLevelRomStart[0]};
    if (level == 0) return {start, kLevelRomStart[2]};
    if (level + 1 == kLevelCount) return {start, kLevelRomEnd};
    return {start, kLevelRomStart[level + 1]};
}
static_assert(level_rom_range(0).start == 0x4ACC10 && level_rom_range(0).end == 0x4B8960);
static_assert(level_rom_range(1).end == 0x4ACC10 && level_rom_range(59).end == kLevelRomEnd);

// The sizes, in 8-byte commands, of the four display-list buffers of each frame.
struct ListSizes {
    uint32_t a, b, c, d;
};

struct ListBuffer {
    qv::GuestVar<uint32_t> table;  // the buffer's word per frame record
    uint32_t commands;
};

ListSizes list_sizes(int32_t level, uint8_t data_kind) {
    switch (level) {
        case 10:
            return {50, 50, 50, 2000};
        case 11:
            return {3000, 50, 50, 200};
        case 16:
        case 29:
            return {50, 50, 50, 200};
        case 17:
            return {50, 50, 50, 50};
        default:
            // Level data of a kind other than 0 or 1 takes the sizes of kind 0.
            return data_kind == 1 ? ListSizes{1000, 1000, 100, 2000} : ListSizes{6000, 5000, 100, 2000};
    }
}

}  // namespace

QV_GUEST_FUNCTION(0x80256A34, func_80256A34) {
    LevelStart start(rdram, ctx);
    start.run();
}

// a0 = level, a1 = destination, a2 = address of the size word: the level's
// two gzip members are inflated into the destination and the size word
// becomes the inflated size. A level without a ROM range (60 and above)
// loads nothing and its size is 0.
QV_GUEST_FUNCTION(0x8025615C, func_8025615C) {
    const uint32_t level = ctx->u32(qv::reg::a0);
    const uint32_t destination = ctx->u32(qv::reg::a1);
    const uint32_t size_word = ctx->u32(qv::reg::a2);
    if (level >= kLevelCount) {
        qv::write_u32(rdram, size_word, 0);
        return;
    }
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const RomRange range = level_rom_range(level);
    qv::write_u32(rdram, size_word, range.end - range.start);
    qv::call_guest(rdram, ctx, func_8028B4C4, range.start, destination, size_word, 12u, 10u, 1u);
}

// Carves the eight display-list buffers from the heap: A, B, C and D of
// frame 0, then of frame 1, back to back.
QV_GUEST_FUNCTION(0x80257234, func_80257234) {
    const ListSizes sizes = list_sizes(gCurrentLevel.get(rdram), gByte_803BE739.get(rdram));
    for (uint32_t frame = 0; frame < FrameRecord::kCount; ++frame) {
        const ListBuffer buffers[] = {
            {gBufferListsA, sizes.a}, {gBufferListsB, sizes.b}, {gBufferListsC, sizes.c}, {gBufferListsD, sizes.d}};
        for (const ListBuffer& buffer : buffers) {
            qv::write_u32(rdram, buffer.table.at(frame), gHeapTop.get(rdram));
            gHeapTop.set(rdram, gHeapTop.get(rdram) + 8 * buffer.commands);
        }
    }
}
