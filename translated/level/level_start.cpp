// The level start sequence, which turns the level's data block (already in
// the heap) into the running world through its set-up steps, and its header
// step, which reads the block's header into the grid descriptors, bounds and
// list pointers and resets the tables the world code keeps between levels.
//
// The steps keep the block in t0 and take further inputs in registers; the
// routines of other modules that take a section's start and end get them in
// a0 and a1 with a 16-byte argument home below the sequence's frame.
#include <iterator>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

namespace reg = qv::reg;

// Next states that select variants of the sequence.
constexpr uint64_t kNextStateIntro = 0x2;       // an intro screen: at most level object B
constexpr uint64_t kNextStateNoVehicles = 0x80;  // no vehicles, no level objects B and C

// The frame: ra, s0-s7, gp and fp as doublewords, then f20-f30 below them.
constexpr int kSavedRegisters[] = {reg::ra, reg::s0, reg::s1, reg::s2, reg::s3, reg::s4,
                                   reg::s5, reg::s6, reg::s7, reg::gp, reg::fp};
constexpr uint32_t kRegisterFrameSize = 88;
constexpr int kSavedFloats[] = {20, 22, 24, 26, 28, 30};
constexpr uint32_t kFloatFrameSize = 48;
constexpr uint32_t kArgumentHome = 16;

class LevelStartSequence {
public:
    LevelStartSequence(uint8_t* rdram, GuestCpuContext* ctx, uint32_t block)
        : rdram_(rdram), ctx_(ctx), block_(block), next_state_(next_state(rdram)) {}

    void run();

private:
    static uint64_t next_state(const uint8_t* rdram) {
        const GameState next = gGameStatePending.get(rdram);
        return (uint64_t{next.hi} << 32) | next.lo;
    }
    uint32_t section(uint32_t field) const { return LevelBlock::section(rdram_, block_, field); }
    bool start_argument() const { return gLevelStartArg.get(rdram_) != 0; }

    // A step of the level code: the block in t0.
    void step(GuestFunction* function) {
        ctx_->set_u32(reg::t0, block_);
        function(rdram_, ctx_);
    }
    // A module's level load over the section [offset(start), offset(start + 4)).
    void section_load(GuestFunction* function, uint32_t start) {
        qv::GuestStackFrame home(rdram_, ctx_, kArgumentHome);
        qv::call_guest(rdram_, ctx_, function, section(start), section(start + 4));
        ctx_->set_u32(reg::t0, block_);
    }

    void vehicles();
    void level_objects();
    void restore_building_damage();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t block_;
    uint64_t next_state_;
};

void LevelStartSequence::vehicles() {
    if (next_state_ != kNextStateNoVehicles) step(func_802A350C);
}

// Level object B (the tracked object), C (the route) and A.
void LevelStartSequence::level_objects() {
    gFocusPointMode.set(rdram_, 0);
    gTrackedObjectMode.set(rdram_, 0);
    gHasLevelObjectA.set(rdram_, 0);
    if (next_state_ == kNextStateIntro) {
        if (gWord_802E8BEC.get(rdram_) == 0) step(func_802A303C);
        return;
    }
    if (next_state_ != kNextStateNoVehicles && !start_argument()) {
        step(func_802A303C);
        step(func_802A30DC);
    }
    step(func_802A3134);
}

// Only a start from a world snapshot restores the buildings' damage, and not
// for the intro screens or the next state the game data names.
void LevelStartSequence::restore_building_damage() {
    if (next_state_ == kNextStateIntro || next_state_ == gDword_8030D880.get(rdram_) || !start_argument()) return;
    qv::call_guest(rdram_, ctx_, func_802C4BF0, gLevelStartArg.get(rdram_));
    ctx_->set_u32(reg::t0, block_);
}

void LevelStartSequence::run() {
    step(func_802A2D68);  // the header
    step(func_802A0700);  // the ROM item index, once per mode
    step(func_802A3008);  // textures of the level's display lists
    step(func_802A1C20);  // frame images of the texture animations
    step(func_802A1C88);  // display-list calls and the four entry lists
    step(func_8029DEA0);  // the part-transform module
    step(func_802A3D54);  // cell face lists A and B
    step(func_802A3DF8);
    step(func_802A3E9C);  // face groups
    step(func_802A3F80);  // shaped records and shared faces
    step(func_802A4464);  // the grid B cell table
    step(func_802A1A9C);  // matrix banks and point records
    step(func_802A1934);  // marker quads
    step(func_8029DC80);  // the part-transform pool
    step(func_802A4510);  // cell visibility
    step(func_802A2C54);  // trigger volumes
    step(func_802A5F30);  // sprite slots and the texture block cache
    step(func_802BC840);  // timed-event slots
    step(func_802A1D54);  // buildings
    step(func_802C049C);  // effect timers
    section_load(func_8028FDA0, LevelBlock::kStructureListB);
    vehicles();
    level_objects();
    step(func_802A3198);  // the rider overlay section
    step(func_802CEAA0);  // the pickups
    step(func_802A19F4);  // the overlay module's model
    gWord_803BE6FC.set(rdram_, section(LevelBlock::kMessageTriggers));
    gWord_803BE700.set(rdram_, section(LevelBlock::kBuildingPlacements));
    section_load(func_8026FBB0, LevelBlock::kBeacons);
    section_load(func_8028D4C0, LevelBlock::kStructureListA);
    section_load(func_8028C190, LevelBlock::kHeadingSection);
    gFrontEndLoaded.set(rdram_, 0);
    restore_building_damage();
}

// The header step's world resets: the collision boxes, support links and
// marker points back to their end markers, and the level's flags cleared.
void reset_world_tables(uint8_t* rdram) {
    gMovingSurfaceEnd.set(rdram, kMovingSurfaces);
    for (uint32_t i = 0; i < CollisionBox::kExtraCount; ++i) {
        qv::write_u8(rdram, CollisionBox::extra_at(i) + CollisionBox::kActive, 0xFF);
    }
    for (uint32_t i = 0; i < CollisionBox::kTableCount; ++i) {
        qv::write_u8(rdram, CollisionBox::table_at(i) + CollisionBox::kEnabled, 0xFF);
    }
    qv::fill_guest(rdram, gSupportList.address, 0xFF, 12 * sizeof(uint32_t));  // every link free
    for (uint32_t i = 0; i < kMarkerPointCount; ++i) qv::write_s32(rdram, kMarkerPoints + i * kMarkerPointSize, -1);
}

}  // namespace

// a0 = the level's data block, a1 = the start argument (a world snapshot or 0).
QV_GUEST_FUNCTION(0x802A1674, func_802A1674) {
    qv::GuestStackFrame registers(rdram, ctx, kRegisterFrameSize);
    for (uint32_t i = 0; i < std::size(kSavedRegisters); ++i) registers.save_register(kSavedRegisters[i], 8 * i);
    qv::GuestStackFrame floats(rdram, ctx, kFloatFrameSize);
    for (uint32_t i = 0; i < std::size(kSavedFloats); ++i)
        qv::write_u64(rdram, floats.at(8 * i), ctx->fpr[kSavedFloats[i]]);

    const uint32_t block = ctx->u32(reg::a0);
    ctx->set_u32(reg::t0, block);
    gLevelStartArg.set(rdram, ctx->u32(reg::a1));
    LevelStartSequence(rdram, ctx, block).run();

    for (uint32_t i = 0; i < std::size(kSavedFloats); ++i)
        ctx->fpr[kSavedFloats[i]] = qv::read_u64(rdram, floats.at(8 * i));
    for (uint32_t i = 0; i < std::size(kSavedRegisters); ++i) registers.restore_register(kSavedRegisters[i], 8 * i);
}

// The header step (t0 = block).
QV_GUEST_FUNCTION(0x802A2D68, func_802A2D68) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    gFloat_803EBBF0.set(rdram, static_cast<float>(qv::read_s32(rdram, block + LevelBlock::kFloatSource)));
    gSegment8Base.set(rdram, block + LevelBlock::kHeaderSize);
    gLevelTriangles.set(rdram, LevelBlock::section(rdram, block, LevelBlock::kSurfaceTriangles));
    gLevelTrianglesEnd.set(rdram, LevelBlock::section(rdram, block, LevelBlock::kPickups));

    for (uint32_t grid = 0; grid < GridInfo::kCount; ++grid) {
        const uint32_t source = block + LevelBlock::kGridA + 8 * grid;
        const uint32_t info = GridInfo::at(grid);
        qv::write_s32(rdram, info + GridInfo::kCellX, 32 * qv::read_u16(rdram, source + LevelBlock::kGridCellX));
        qv::write_s32(rdram, info + GridInfo::kCellZ, 32 * qv::read_u16(rdram, source + LevelBlock::kGridCellZ));
        qv::write_u16(rdram, info + GridInfo::kWidth, qv::read_u16(rdram, source + LevelBlock::kGridWidth));
        qv::write_u16(rdram, info + GridInfo::kHeight, qv::read_u16(rdram, source + LevelBlock::kGridHeight));
    }

    reset_world_tables(rdram);

    gVehiclePlacementList.set(rdram, LevelBlock::section(rdram, block, LevelBlock::kVehiclePlacements));
    // The block lists minimum x, minimum z, maximum x, maximum z; the bounds keep both x first.
    const uint32_t bounds = LevelBlock::section(rdram, block, LevelBlock::kBounds);
    qv::write_s16(rdram, gLevelBounds.at(0), qv::read_s16(rdram, bounds + 0));
    qv::write_s16(rdram, gLevelBounds.at(1), qv::read_s16(rdram, bounds + 4));
    qv::write_s16(rdram, gLevelBounds.at(2), qv::read_s16(rdram, bounds + 2));
    qv::write_s16(rdram, gLevelBounds.at(3), qv::read_s16(rdram, bounds + 6));

    gByte_803A7426.set(rdram, 0);
    gLastSpeed.set(rdram, 0);
    gSuccessPending.set(rdram, 0);
    gByte_803F7806.set(rdram, 0);
    gCollisionStop.set(rdram, 0);
    gByte_803BE739.set(rdram, static_cast<uint8_t>(qv::read_u32(rdram, block + LevelBlock::kByteSource)));
    gGroup7Complete.set(rdram, 0);
    gByte_803EF6FF.set(rdram, 0);
    gSlowZone.set(rdram, 0);
    gWord_803A740C.set(rdram, 0);
    gHitFrame.set(rdram, 0);
    qv::write_u16(rdram, gStreakSign.address, 0);  // one half-word store: gStreakSign and gStreakCount
    gStreakBonus.set(rdram, 0);
    gBuildingSinking.set(rdram, 0);
    gSpecialDamage.set(rdram, 0);
    gStreakOff.set(rdram, 0);
}
