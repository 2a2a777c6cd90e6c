#include "tests/support/driven_level.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>

#include "core/events/fatal_event.h"
#include "core/guest/controller_records.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/code_segment.h"
#include "tests/support/frame_step_callees.h"
#include "tests/support/level_data_builder.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::test {

namespace {

// The game data the driving path reads from the code segment.
constexpr uint32_t kOnFootIgnoreList = 0x80305CB0;  // one byte, then the get-out rules
constexpr uint32_t kGetOutRules = 0x80305CB1;
constexpr uint32_t kType1IgnoreList = 0x80305CE0;
constexpr uint32_t kGetOutTable = 0x802E8BF8;        // a word per type
constexpr uint32_t kType1Floats = 0x8030D8A4;        // type 1's aim divisor and turn divisor
constexpr uint32_t kTextureAnimations = 0x802C23B4;  // the descriptor list the keyed channels are made from
constexpr uint32_t kType1Texture = 0x802C2390;       // type 1's keyed channel
constexpr int32_t kFallBase = -1;                    // the level header's fall base: gravity pulls down

// The synthetic model block of a type: the offset words the modules and the
// record creation read, a matrix descriptor, and the collision-box source.
constexpr uint32_t kModelSize = 0x200;
constexpr uint32_t kShadowPoints = 0x100;
constexpr uint32_t kBoxSource = 0x120;
constexpr uint32_t kMatrixDescriptor = 0x60;
constexpr uint32_t kBodyMatrix = 0x40;  // the object matrix's offset inside a display-list buffer
constexpr uint32_t kEmptyList = 0x1E0;  // the display list the record creation copies: none

struct ModelBoxes {
    uint16_t main_radius;  // units of 32 at the type's scale
    std::vector<BoxItem> items;
};

// The driver: a main box of 97 world units, one extra box of 78 at its centre
// (radii in units of 32 at the scale 20000). Type 1: a main box of 854 world
// units, one extra box of 683 at its centre (scale 7000). The extra boxes go
// through the body matrix that the draw puts in the display-list buffer.
constexpr uint16_t kDriverBox = 8, kType1Box = 200;
ModelBoxes boxes_of(uint32_t type) {
    if (type == 0) return {10, {{0, 0, 0, kDriverBox, 1, {kBodyMatrix}}}};
    return {250, {{0, 0, 0, kType1Box, 1, {kBodyMatrix}}}};
}

std::string hex(uint32_t value) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << value;
    return out.str();
}

[[noreturn]] void throw_fatal(std::string_view symbol, uint32_t address) {
    throw FatalEvent("fatal event " + std::string(symbol) + " at " + hex(address));
}

// The event lines in a stretch of captured stderr.
void keep_event_lines(std::vector<std::string>& events, const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("{\"event\"", 0) == 0) events.push_back(line);
    }
}

}  // namespace

LevelBlockBytes driven_level_block(uint16_t grid_cells, int32_t cell_size,
                                   const std::vector<VehiclePlacementSpec>& placements,
                                   const std::vector<std::vector<FaceSpec>>& cells) {
    LevelBytes entries;
    for (const VehiclePlacementSpec& p : placements) entries.u8({p.type}).s16({p.x, p.y, p.z, p.heading});
    LevelBytes faces_a;
    for (const std::vector<FaceSpec>& cell : cells) {
        LevelBytes run;
        for (const FaceSpec& face : cell) {
            run.face(
                   {face.a[0], face.a[1], face.a[2], face.b[0], face.b[1], face.b[2], face.c[0], face.c[1], face.c[2]},
                   face.heading)
                .u8({face.origin_side, 0});
        }
        faces_a.u32({faces_a.size() + 4 + run.size()}).append(run);
    }
    LevelBytes empty_cells;
    for (uint32_t cell = 0; cell < uint32_t{grid_cells} * grid_cells; ++cell) empty_cells.u32({4 * (cell + 1)});
    const auto units = static_cast<uint16_t>(cell_size / 32);
    const int32_t bound = grid_cells * units - 1;  // the level's extent: the grid, in units of 32
    LevelBlockBytes block;
    for (uint32_t grid : {LevelBlock::kGridA, LevelBlock::kGridC}) block.grid(grid, grid_cells, grid_cells, units, units);
    block.grid(LevelBlock::kGridB, 0, 0, units, units);
    block.word(LevelBlock::kFloatSource, static_cast<uint32_t>(kFallBase))
        .section(LevelBlock::kBounds, LevelBytes{}.s16({0, 0, bound, bound}))
        .section(LevelBlock::kVehiclePlacements, entries)
        .section(LevelBlock::kCellFacesA, faces_a)
        .section(LevelBlock::kCellFacesB, empty_cells);
    return block;
}

DrivenLevelTest::DrivenLevelTest() : world_(rdram()), collision_(rdram()), cells_(kGridCells * kGridCells) {
    set_fatal_event_handler(throw_fatal);
    seed_game_data();
    record_off_path_callees();
    sounds_ = std::make_unique<FakeSoundPlayer>(rdram());

    gHeapTop.set(rdram(), kHeap);
    gLevelData.set(rdram(), kLevelBlock);
    gCurrentLevel.set(rdram(), 3);
    gLevelKind.set(rdram(), 1);
    gGameState.set(rdram(), state_lo(0x4));
    gSfxBank.set(rdram(), kSoundBank);
}

DrivenLevelTest::~DrivenLevelTest() { set_fatal_event_handler(nullptr); }

void DrivenLevelTest::seed_game_data() {
    code_segment::seed_sine_constants(rdram());
    code_segment::seed_arcsin_tables(rdram());
    code_segment::seed_skid_factor(rdram());
    code_segment::seed_post_hit_rates(rdram(), {});
    code_segment::seed_turn_factor(rdram());
    code_segment::seed_engine_pitch_scales(rdram());
    code_segment::seed_stick_constants(rdram());
    // Empty ignore lists, no get-out rule, the get-out distance of every type.
    write_s8(rdram(), kOnFootIgnoreList, -1);
    write_s8(rdram(), kGetOutRules, -1);
    write_s8(rdram(), kType1IgnoreList, -1);
    for (uint32_t type = 0; type <= 18; ++type) write_u32(rdram(), kGetOutTable + 4 * type, kGetOutDistance);
    seed_floats(kType1Floats, {455.0f, 10.0f});
    seed_words(kTextureAnimations, {kType1Texture, 0xFFFFFFFF});
}

void DrivenLevelTest::record_off_path_callees() {
    for (const CallRecorder::Signature& callee : frame_step_callees()) {
        if (std::string_view(callee.name) == "func_80260650") continue;  // the sound player's
        calls_.on(callee.name, callee.words, callee.f12);
    }
    // The driving path itself, recorded on its way through: the controller
    // read, the dispatchers, the on-foot update and type 1's parked update.
    for (const char* real : {"func_8028A3E4", "func_8024AE2C", "func_8028A470", "func_8024B188", "func_8024B618",
                             "func_802AEEC8", "func_8024B7AC", "func_8024B5E8", "func_802B02A0"}) {
        calls_.on(real).real();
    }
    calls_.on("osGetTime").returns_u64(1234567);
    calls_.on("osContStartReadData", 1);
    calls_.on("osContGetReadData", 1).effect([this](uint8_t* ram, GuestCpuContext* c) {
        const uint32_t pad = c->u32(reg::a0);
        write_u16(ram, pad + guestos::os_cont_pad::kButtons, pad_.buttons);
        write_s8(ram, pad + guestos::os_cont_pad::kStickX, pad_.stick_x);
        write_s8(ram, pad + guestos::os_cont_pad::kStickY, pad_.stick_y);
        write_u8(ram, pad + guestos::os_cont_pad::kError, 0);
    });
    // The draw passes answer a display-list pointer.
    for (const char* pass : {"func_8024C414", "func_8024C404", "func_80274BF0", "func_8026BBD0"}) {
        calls_.on(pass).returns(0x80100000);
    }
    // Off the driving path, under the modules.
    calls_.on("func_802A396C").effect([this](uint8_t*, GuestCpuContext* c) {
        c->set_u32(reg::s2, load_model(c->u32(reg::t3)));
    });
    for (const char* name :
         {"func_8029E558", "func_8029F85C", "func_8029F9D4", "func_802ABBEC", "func_802ABD54", "func_802A6274"}) {
        calls_.on(name);
    }
    calls_.on("func_8025BBE8", 3);  // the input recording
    calls_.on("func_8029A7E4", 1);  // the debug print
}

std::vector<uint8_t> driven_model_section(uint32_t type) {
    // Built in a scratch guest memory at a chosen address; every word in it is an offset.
    constexpr uint32_t kModel = 0x80400000;
    std::vector<uint8_t> scratch(kRdramSize, 0);
    uint8_t* ram = scratch.data();
    CollisionWorld collision(ram);
    for (uint32_t offset = 0; offset < kModelSize; offset += 4) write_u32(ram, kModel + offset, 0);
    const ModelBoxes boxes = boxes_of(type);
    const uint32_t source_end = collision.write_box_source(boxes.main_radius, boxes.items, kModel + kBoxSource);
    const uint32_t words[] = {kShadowPoints,     kBoxSource, source_end - kModel, source_end - kModel, 0, 0,
                              kMatrixDescriptor, kEmptyList, kEmptyList};
    for (uint32_t i = 0; i < std::size(words); ++i) write_u32(ram, kModel + 4 * i, words[i]);
    write_u32(ram, kModel + kMatrixDescriptor + 4, kBodyMatrix);
    write_s32(ram, kModel + kShadowPoints, -1);
    std::vector<uint8_t> section(kModelSize);
    for (uint32_t offset = 0; offset < kModelSize; ++offset) section[offset] = read_u8(ram, kModel + offset);
    return section;
}

uint32_t DrivenLevelTest::load_model(uint32_t type) {
    static_assert(kDriverBox * 32 * 20000 / 65536 == kDriverBoxRadius);
    static_assert(kType1Box * 32 * 7000 / 65536 == kType1BoxRadius);
    const uint32_t model = gHeapTop.get(rdram());
    seed_bytes(model, driven_model_section(type));
    gHeapTop.set(rdram(), model + kModelSize);
    return model;
}

void DrivenLevelTest::add_wall(uint32_t cell, const FaceSpec& face) { cells_.at(cell).push_back(face); }

void DrivenLevelTest::add_floor(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t height) {
    world_.add_placed({x0, height, z0}, {x1, height, z0}, {x0, height, z1}, 1);
    world_.add_placed({x1, height, z0}, {x1, height, z1}, {x0, height, z1}, 1);
}

void DrivenLevelTest::set_get_out_rule(uint8_t type, uint8_t side) {
    // Level, type, side, distance factor, condition (0: always); a level of -1 ends the rows.
    seed_bytes(kGetOutRules, {static_cast<uint8_t>(gCurrentLevel.get(rdram())), type, side, 1, 0, 0xFF});
}

// Two triangles at height 0 over each cell.
std::vector<std::vector<SurfaceSpec>> DrivenLevelTest::flat_terrain() {
    constexpr int16_t kUnits = kCellSize / 32;
    std::vector<std::vector<SurfaceSpec>> cells;
    for (int16_t row = 0; row < kGridCells; ++row) {
        for (int16_t column = 0; column < kGridCells; ++column) {
            const int16_t x0 = static_cast<int16_t>(column * kUnits), x1 = static_cast<int16_t>(x0 + kUnits);
            const int16_t z0 = static_cast<int16_t>(row * kUnits), z1 = static_cast<int16_t>(z0 + kUnits);
            cells.push_back({{{x0, x1, x0}, {0, 0, 0}, {z0, z0, z1}}, {{x1, x1, x0}, {0, 0, 0}, {z0, z1, z1}}});
        }
    }
    return cells;
}

void DrivenLevelTest::start_level(const std::vector<VehiclePlacementSpec>& placements) {
    for (const VehiclePlacementSpec& p : placements) types_.push_back(p.type);
    seed_bytes(kLevelBlock, driven_level_block(kGridCells, kCellSize, placements, cells_).bytes());

    // What the game loop and the level start's other steps leave.
    gModeFrames.set(rdram(), 0);
    gPlayFrames.set(rdram(), 0);
    gUnpausedFrames.set(rdram(), 0);
    gVehicleType.set(rdram(), 0);
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);
    gWord_803643C8.set(rdram(), ObjectTypeRecord::kRoomFirst);
    gWord_803643CC.set(rdram(), ObjectTypeRecord::kRoomFirst);

    // The level start's steps for the header, the keyed channels, the cell faces and the vehicles,
    // with flat terrain at height 0 in every cell of grid B.
    auto step = [&](GuestFunction* function) {
        ctx()->set_u32(reg::t0, kLevelBlock);
        function(rdram(), ctx());
    };
    guarded([&] {
        for (GuestFunction* function : {func_802A2D68, func_8029DEA0, func_802A3D54, func_802A3DF8}) step(function);
        world_.set_terrain(kCellSize, kCellSize, kGridCells, kGridCells, flat_terrain());
        step(func_802A350C);
    });
    calls_.clear();
}

void DrivenLevelTest::guarded(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    try {
        run();
    } catch (...) {
        keep_event_lines(events_, testing::internal::GetCapturedStderr());
        throw;
    }
    keep_event_lines(events_, testing::internal::GetCapturedStderr());
}

FrameState DrivenLevelTest::run_frame(const PadInput& pad) {
    pad_ = pad;
    calls_.clear();
    guarded([&] { func_802475D8(rdram(), ctx()); });
    gModeFrames.set(rdram(), gModeFrames.get(rdram()) + 1);
    gPlayFrames.set(rdram(), gPlayFrames.get(rdram()) + 1);
    if (gPaused.get(rdram()) == 0) gUnpausedFrames.set(rdram(), gUnpausedFrames.get(rdram()) + 1);
    sounds_->handle_events();

    FrameState state{
        gVehicleType.get(rdram()),
        gBoardRequest.get(rdram()),
        {read_s32(rdram(), gPlayerPos.at(0)), read_s32(rdram(), gPlayerPos.at(1)), read_s32(rdram(), gPlayerPos.at(2))},
        gPlayerSpeed.get(rdram()),
        collision_.range_a(),
        collision_.range_b(),
        {},
        calls_.lines()};
    for (uint8_t type : types_) {
        const VehicleInstance::Layout layout = *VehicleInstance::of_type(type);
        state.positions[type] = {read_s32(rdram(), layout.x()), read_s32(rdram(), layout.y()),
                                 read_s32(rdram(), layout.z())};
    }
    return state;
}

std::vector<int> DrivenLevelTest::sounds_played() const {
    std::vector<int> ids;
    for (const std::string& event : sounds_->events()) {
        if (event.rfind("play(", 0) == 0) ids.push_back(std::stoi(event.substr(5)));
    }
    return ids;
}

}  // namespace qv::test
