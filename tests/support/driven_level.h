// A level to drive in, run frame after frame through the game's own frame
// step (func_802475D8) with scripted controller input.
//
// The level: flat terrain at height 0 over the collision grid, wall faces in
// grid cells of cell face list A, raised floors of placed triangles, no
// buildings, and the vehicles of a placement list, built from a synthetic
// level block by the level start's own header, keyed-channel, cell-face and
// all-types init steps, with a synthetic model block per type.
//
// Every routine on the driving path is the real one: the boarding and leave
// steps, the controller read, the parked pass and the parked updates, the
// driven updates of the modules with the shared driving, ground, collision
// and deflection routines, the record updates; the dispatchers are recorded
// on their way through. Recorded by a CallRecorder instead (their lines tell
// what the path asked of them): the frame step's other callees, the model
// section loader, the part-animation pass with its channel set-up and blends,
// shadow points, trigger volumes, sprite effects, the input recording and the
// debug print. Sounds go to a FakeSoundPlayer; the system's controller calls
// take the pad of the frame from the script.
//
// A fatal event (a routine not built, a stray guest address) is thrown as
// FatalEvent instead of ending the process, and every event line the game
// writes (guards included) is kept in events().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/fake_sound_player.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/level_data_builder.h"
#include "tests/support/world_fixture.h"

namespace qv::test {

struct FatalEvent : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A vehicle of the placement list, in units of 32 world units, as the level data holds it.
struct VehiclePlacementSpec {
    uint8_t type;
    int16_t x, y, z;
    int16_t heading;  // 12-bit
};

// The driven level's block as the ROM holds it: grids A (the world lists) and C
// (collision) of grid_cells x grid_cells cells of cell_size world units from
// (0, 0), grid B (the terrain) without cells, the fall base that makes gravity
// pull down, the level's extent as its bounds, the placements, and cell face
// list A with the given faces of each cell (row by row; B empty).
LevelBlockBytes driven_level_block(uint16_t grid_cells, int32_t cell_size,
                                   const std::vector<VehiclePlacementSpec>& placements,
                                   const std::vector<std::vector<FaceSpec>>& cells);

// Flat terrain at height 0 over grid_cells x grid_cells cells of cell_units
// (units of 32 world units) from (0, 0): two triangles per cell, row by row.
std::vector<std::vector<SurfaceSpec>> flat_terrain(uint16_t grid_cells, int16_t cell_units);
// Grid B's cell chain as the level block holds it: for each cell the offset,
// from the chain's start, of the next cell's word, then the cell's triangles.
LevelBytes terrain_chain(const std::vector<std::vector<SurfaceSpec>>& cells);

// The synthetic model section of vehicle type 0 (the driver), 1 or 2 (type 1's in its own colour) as it lies
// unpacked: the offset words the modules and the record creation read, a
// matrix descriptor, an animation header of one still pose, no shadow
// points, the collision-box source, the three pass lists, of which the
// first draws a box in the type's colour (0xRRGGBB, each channel 0 or 255)
// through the object matrix the type's draw builds, and the shadow picture's
// list, the same box without a material of its own.
inline constexpr uint32_t kDriverModelRgb = 0xFFFFFF;
inline constexpr uint32_t kType1ModelRgb = 0xFF00FF;
inline constexpr uint32_t kType2ModelRgb = 0x00FFFF;
std::vector<uint8_t> driven_model_section(uint32_t type);

// The game data of the code segment the driving path reads: the sine and
// arcsine tables, the skid, post-hit, turn and engine-pitch factors, the
// ground probe's plane height scale, the stick constants (stick_k3 as
// seed_stick_constants takes it), empty ignore lists, no get-out rule, the
// get-out distance of every type, type 1's aim and turn divisors, and the
// keyed texture-animation channel type 1 starts when it is boarded (a
// descriptor of two keys and no textures).
inline constexpr int32_t kGetOutDistance = 1200;  // the get-out table's word for every type
void seed_driving_code_data(uint8_t* rdram, double stick_k3 = 0.0);

// The controller of one frame: the button word and the stick.
struct PadInput {
    uint16_t buttons = 0;
    int8_t stick_x = 0, stick_y = 0;
};

// What one frame left.
struct FrameState {
    uint8_t vehicle_type;  // gVehicleType
    uint8_t board_request;
    std::array<int32_t, 3> player;  // gPlayerPos
    int16_t player_speed;
    uint16_t range_a, range_b;                            // the contact range the frame's last collision query left
    std::map<uint8_t, std::array<int32_t, 3>> positions;  // x, y, z of each placed type's instance
    std::vector<std::string> calls;                       // the lines recorded during the frame
};

// The lines, one below the other, for a failure message.
std::string lines_of(const std::vector<std::string>& lines);

class DrivenLevelTest : public GuestTest {
protected:
    static constexpr uint32_t kLevelBlock = 0x80200000;
    static constexpr uint32_t kHeap = 0x80600000;
    // The collision grid: kGridCells x kGridCells cells of kCellSize world units from (0, 0).
    static constexpr uint16_t kGridCells = 4;
    static constexpr int32_t kCellSize = 8192;
    static constexpr uint32_t kSoundBank = 0x80380000;
    // The radii of the extra boxes of the synthetic models, world units.
    static constexpr int32_t kDriverBoxRadius = 78;
    static constexpr int32_t kType1BoxRadius = 683;

    DrivenLevelTest();
    ~DrivenLevelTest() override;

    // A wall face in cell `cell` of the collision grid (row by row), for the level start.
    void add_wall(uint32_t cell, const FaceSpec& face);
    // A raised floor over the rectangle (x0, z0)..(x1, z1) at `height`: two
    // placed triangles, the surfaces of the ground probe's first query.
    void add_floor(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t height);
    // The one get-out rule of the game data: leaving `type` on the current level
    // places the driver on `side` (0 +z, 1 -z, 2 +x, 3 -x) at the full distance.
    void set_get_out_rule(uint8_t type, uint8_t side);
    // The level block with its header, the walls in cell face list A and the
    // placements, written to kLevelBlock and run through the level start's steps.
    void start_level(const std::vector<VehiclePlacementSpec>& placements);
    // A level block of an image (`block`, with its vehicles in its placement
    // list), written to kLevelBlock and run through the same steps with the
    // block's own terrain (the grid B cell table), the ROM item index and the
    // textures of the block's display lists after the header and, before the
    // vehicles, the building step; the items and the building models come
    // from `rom` by cartridge DMA.
    void start_level_block(const std::vector<uint8_t>& block, const std::vector<uint8_t>& rom);
    // One frame of play with this controller input, as the game loop runs it:
    // the frame step, then the loop's frame counters, then the sound player's turn.
    FrameState run_frame(const PadInput& pad);

    // The controller input of the frames from now on, for game code run
    // otherwise than by run_frame (the game loop).
    void hold_pad(const PadInput& pad) { pad_ = pad; }
    // Runs game code as run_frame runs a frame: the event lines it writes
    // kept in events(), a fatal event thrown.
    void run_guarded(const std::function<void()>& run) { guarded(run); }

    // Ids of every sound the game started, in order.
    std::vector<int> sounds_played() const;
    // Event lines (JSON) the game wrote on stderr since the fixture was made.
    const std::vector<std::string>& events() const { return events_; }

    WorldFixture world_;
    CollisionWorld collision_;
    CallRecorder calls_;
    std::unique_ptr<FakeSoundPlayer> sounds_;

private:
    // Runs game code, keeping the event lines it writes.
    void guarded(const std::function<void()>& run);
    void record_off_path_callees();
    // What the game loop and the level start's other steps leave before the steps run.
    void reset_play_state();
    // One step of the level start, t0 = the block.
    void step(GuestFunction* function);
    uint32_t load_model(uint32_t type);

    PadInput pad_;
    std::vector<std::vector<FaceSpec>> cells_;
    std::vector<uint8_t> types_;
    std::vector<std::string> events_;
};

}  // namespace qv::test
