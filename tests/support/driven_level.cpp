#include "tests/support/driven_level.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>

#include "core/events/fatal_event.h"
#include "core/guest/controller_records.h"
#include "core/guest/guest_toolkit.h"
#include "tests/support/box_display_list.h"
#include "tests/support/code_segment.h"
#include "tests/support/frame_step_callees.h"
#include "tests/support/inflate_tables.h"
#include "tests/support/level_data_builder.h"
#include "tests/support/rom_item_store.h"
#include "tests/support/sync_message_fakes.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/render/part_animation_records.h"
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
constexpr uint32_t kType1Texture = 0x802C2390;       // type 1's keyed channel
constexpr int32_t kFallBase = -1;                    // the level header's fall base: gravity pulls down
constexpr uint32_t kPlacementSize = 9;               // a vehicle placement: type, s16 x, y, z and heading

// The synthetic model block of a type: the offset words the modules and the
// record creation read, a matrix descriptor, an animation header whose 32
// channels play one still descriptor, the collision-box source, the model's
// three pass lists (pass 0 draws a box, passes 1 and 2 nothing) and the box
// alone for the shadow picture.
constexpr uint32_t kModelSize = 0x400;
constexpr uint32_t kBoxSource = 0x120;
constexpr uint32_t kMatrixDescriptor = 0x60;  // buffer bytes, image bytes (the matrix offset), the image
constexpr uint32_t kBodyMatrix = 0x40;        // the object matrix's offset inside a display-list buffer
constexpr uint32_t kMatrixBufferBytes = 0x80;
constexpr uint32_t kDescriptorList = 0xB0;  // 32 u16 offsets from the list
constexpr uint32_t kDescriptor = 0xF0;      // one key of rate 1, no part
constexpr uint32_t kBoxVertices = 0x200;    // segment 6 of the lists: the model's start
constexpr uint32_t kPassLists = 0x280;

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

// The drawn box of a type in its model units, about as large as its main box
// at the type's scale (20000 on foot, 7000 for type 1).
struct ModelBox {
    int16_t half_x, half_z, height;
    uint32_t rgb;
};
ModelBox model_box_of(uint32_t type) {
    if (type == 0) return {10, 6, 40, kDriverModelRgb};
    return {160, 240, 160, type == 2 ? kType2ModelRgb : kType1ModelRgb};
}

// The still descriptor every channel plays: two keys of rate 1 and no part.
void seed_descriptor(uint8_t* ram, uint32_t descriptor) {
    const uint8_t bytes[] = {2, 1, 1, 0};
    for (uint32_t k = 0; k < std::size(bytes); ++k) write_u8(ram, descriptor + k, bytes[k]);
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

std::vector<std::vector<SurfaceSpec>> flat_terrain(uint16_t grid_cells, int16_t cell_units) {
    std::vector<std::vector<SurfaceSpec>> cells;
    for (int16_t row = 0; row < grid_cells; ++row) {
        for (int16_t column = 0; column < grid_cells; ++column) {
            const auto x0 = static_cast<int16_t>(column * cell_units), x1 = static_cast<int16_t>(x0 + cell_units);
            const auto z0 = static_cast<int16_t>(row * cell_units), z1 = static_cast<int16_t>(z0 + cell_units);
            cells.push_back({{{x0, x1, x0}, {0, 0, 0}, {z0, z0, z1}}, {{x1, x1, x0}, {0, 0, 0}, {z0, z1, z1}}});
        }
    }
    return cells;
}

LevelBytes terrain_chain(const std::vector<std::vector<SurfaceSpec>>& cells) {
    LevelBytes chain;
    for (const std::vector<SurfaceSpec>& cell : cells) {
        chain.u32({chain.size() + 4 + static_cast<uint32_t>(cell.size()) * SurfaceTriangle::kSize});
        for (const SurfaceSpec& t : cell) {
            chain.s16({t.x[0], t.y[0], t.z[0], t.x[1], t.y[1], t.z[1], t.x[2], t.y[2], t.z[2]})
                .u8({t.surface_class, t.final_mark});
        }
    }
    return chain;
}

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
    seed_driving_code_data(rdram());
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

void seed_driving_code_data(uint8_t* rdram, double stick_k3) {
    code_segment::seed_sine_constants(rdram);
    code_segment::seed_arcsin_tables(rdram);
    code_segment::seed_skid_factor(rdram);
    code_segment::seed_post_hit_rates(rdram, {});
    code_segment::seed_turn_factor(rdram);
    code_segment::seed_plane_height_scale(rdram);
    code_segment::seed_engine_pitch_scales(rdram);
    code_segment::seed_stick_constants(rdram, stick_k3);
    write_s8(rdram, kOnFootIgnoreList, -1);
    write_s8(rdram, kGetOutRules, -1);
    write_s8(rdram, kType1IgnoreList, -1);
    for (uint32_t type = 0; type <= 18; ++type) write_u32(rdram, kGetOutTable + 4 * type, kGetOutDistance);
    write_f32(rdram, kType1Floats, 455.0f);
    write_f32(rdram, kType1Floats + 4, 10.0f);
    // Vehicle type 1's descriptor: two keys at rate 100, no textures.
    write_u8(rdram, kType1Texture + TextureAnimDescriptor::kVehicleType, 1);
    write_u8(rdram, kType1Texture + TextureAnimDescriptor::kKeyCount, 2);
    write_u8(rdram, kType1Texture + TextureAnimDescriptor::kPerKey, 0);
    write_u8(rdram, kType1Texture + TextureAnimDescriptor::kCrossFade, 0);
    for (uint32_t key = 0; key < 2; ++key) write_u16(rdram, TextureAnimDescriptor::rate(kType1Texture, key), 100);
    write_u32(rdram, TextureAnimDescriptor::kList, kType1Texture);
    write_u32(rdram, TextureAnimDescriptor::kList + 4, 0xFFFFFFFF);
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
    if (source_end + 8 > kModel + kBoxVertices) throw std::logic_error("the box source reaches the model's vertices");

    // The box, in the type's colour, in the model's own units (the object matrix scales them).
    const ModelBox box = model_box_of(type);
    uint32_t at = kModel + kBoxVertices;
    for (const GuestVertex& vertex : box_vertices({static_cast<int16_t>(-box.half_x), 0, static_cast<int16_t>(-box.half_z),
                                                   box.half_x, box.height, box.half_z},
                                                  box.rgb)) {
        write_guest_vertex(ram, at, vertex);
        at += kGuestVertexSize;
    }
    // The box through the object matrix; the shadow picture draws it in the
    // picture's own colour, pass 0 after its material set-up.
    GfxRows silhouette = {{0x01040040, 0x07000000 | kBodyMatrix}};  // model view, push, multiply
    silhouette = silhouette + box_triangles(0x06000000 | kBoxVertices);
    silhouette.push_back({0xBD000000, 0});  // pop
    silhouette.push_back({0xB8000000, 0});
    const GfxRows pass0 = solid_colour_setup() + silhouette;
    const GfxRows empty = {{0xB8000000, 0}};
    std::vector<uint32_t> lists;
    at = kModel + kPassLists;
    for (const GfxRows* list : {&pass0, &empty, &empty, static_cast<const GfxRows*>(&silhouette)}) {
        lists.push_back(at - kModel);
        for (const GfxRow& row : *list) {
            write_u32(ram, at, row.w0);
            write_u32(ram, at + 4, row.w1);
            at += 8;
        }
    }
    const uint32_t lists_end = lists[3];  // the pass lists the record copies
    const uint32_t tables = at - kModel;
    if (at > kModel + kModelSize) throw std::logic_error("the model's lists do not fit");

    // The header: the shadow points (none: the list ends where the box
    // source begins), the box source, the two lists after it (empty),
    // the animation header, the model (segment 6), the matrix descriptor, the
    // lists' range (copied by the record creation), the three pass lists, the
    // end of their range, the tables after them (empty) and the shadow
    // picture's list.
    const uint32_t words[] = {kBoxSource,        kBoxSource, source_end - kModel, source_end - kModel, kDescriptorList, 0,
                              kMatrixDescriptor, lists[0],   lists_end,           lists[0],            lists[1],        lists[2]};
    for (uint32_t i = 0; i < std::size(words); ++i) write_u32(ram, kModel + 4 * i, words[i]);
    write_u32(ram, kModel + 0x30, lists_end);
    for (uint32_t field = 0x34; field <= 0x44; field += 4) write_u32(ram, kModel + field, tables);
    write_u32(ram, kModel + 0x48, lists[3]);
    write_u32(ram, kModel + kMatrixDescriptor, kMatrixBufferBytes);
    write_u32(ram, kModel + kMatrixDescriptor + 4, kBodyMatrix);
    for (uint32_t k = 0; k < 16; ++k) write_u16(ram, kModel + kMatrixDescriptor + 8 + 2 * k, k % 5 == 0 ? 1 : 0);
    for (uint32_t channel = 0; channel < 32; ++channel) {
        write_u16(ram, kModel + kDescriptorList + 2 * channel, kDescriptor - kDescriptorList);
    }
    seed_descriptor(ram, kModel + kDescriptor);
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

void DrivenLevelTest::reset_play_state() {
    gModeFrames.set(rdram(), 0);
    gPlayFrames.set(rdram(), 0);
    gUnpausedFrames.set(rdram(), 0);
    gVehicleType.set(rdram(), 0);
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::kFirst);
    gWord_803643C8.set(rdram(), ObjectTypeRecord::kRoomFirst);
    gWord_803643CC.set(rdram(), ObjectTypeRecord::kRoomFirst);
}

void DrivenLevelTest::step(GuestFunction* function) {
    ctx()->set_u32(reg::t0, kLevelBlock);
    function(rdram(), ctx());
}

// The level start's steps for the header, the keyed channels, the cell faces
// and the vehicles, with flat terrain at height 0 in every cell of grid B.
void DrivenLevelTest::start_level(const std::vector<VehiclePlacementSpec>& placements) {
    for (const VehiclePlacementSpec& p : placements) types_.push_back(p.type);
    seed_bytes(kLevelBlock, driven_level_block(kGridCells, kCellSize, placements, cells_).bytes());
    reset_play_state();
    guarded([&] {
        for (GuestFunction* function : {func_802A2D68, func_8029DEA0, func_802A3D54, func_802A3DF8}) step(function);
        world_.set_terrain(kCellSize, kCellSize, kGridCells, kGridCells, flat_terrain(kGridCells, kCellSize / 32));
        step(func_802A350C);
    });
    calls_.clear();
}

void DrivenLevelTest::start_level_block(const std::vector<uint8_t>& block, const std::vector<uint8_t>& rom) {
    seed_bytes(kLevelBlock, block);
    const uint32_t end = LevelBlock::section(rdram(), kLevelBlock, LevelBlock::kVehiclePlacements + 4);
    for (uint32_t entry = LevelBlock::section(rdram(), kLevelBlock, LevelBlock::kVehiclePlacements);
         entry + kPlacementSize <= end; entry += kPlacementSize) {
        types_.push_back(read_u8(rdram(), entry));
    }
    reset_play_state();
    RomItemStore::install(rom);
    seed_inflate_tables(rdram());
    SyncMessageFakes dma;  // the item index, the items and the building models by cartridge DMA
    guarded([&] {
        for (GuestFunction* function : {func_802A2D68, func_802A0700, func_802A3008, func_8029DEA0, func_802A3D54,
                                        func_802A3DF8, func_802A4464, func_802A1D54, func_802A350C}) {
            step(function);
        }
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

std::string lines_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace qv::test
