// A fixture for the level object modules: a CallRecorder on the shared
// routines they reach, the ROM loaders as the level code states them, the
// fake sound player (handle words written on play, cleared on release), a
// reset of the random seed, writers for the game data and level data the
// modules read, and an F3D list decoder whose comparison names the first
// differing command.
//
// Loader lines: "func_802A0CC8(0x123, 0)" (a0, a1) with v0 = the physical
// address recorded for the asset; a new id is appended to the loaded-asset
// list at the heap top and the heap advances by the asset's size (asset_size);
// an id already listed moves nothing. "func_802A0B00(0x123, 0)" always takes
// the asset's size from the heap; "func_802A1040(0x123, 0x80400000, 0)" fills
// the destination with the asset's bytes (asset_bytes) and moves nothing.
//
// Register-convention callees note their registers: "section(t3=150) =
// 0x80401000" for the section loader, "anim_setup(t0=.., t1=.., v1=.., a0=..)"
// and "anim_pass(t0=.., v0=.., v1=..)" for the part-animation routines,
// "translate(t3=.., t0=.., t1=.., t2=..)" and "to_mtx(s2=..)" for the
// fixed-point matrix builders, "effect(v1=..)" for the effect copy; channel
// accessors note "speed(table, i, value)", "direction(..)", "mode(..)",
// "sub_part(table, i, flag, rate)", "start(table, i, target)", "rewind(table, i)",
// "stop(table, i)" and "key(table, i, key, phase)"; the keyed ones note
// "keyed_speed(key, value)", "keyed_direction(..)", "keyed_mode(..)" and
// "keyed_start(key, target)".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/fake_sound_player.h"
#include "tests/support/guest_fixture.h"

namespace qv::test {

class LevelObjectsTest : public GuestTest {
protected:
    static constexpr uint32_t kHeap = 0x80400000;        // the level heap top at the start
    static constexpr uint32_t kSection = 0x80600000;     // where the section loader puts sections
    static constexpr uint32_t kSoundPlayer = 0x80380000;  // the sound player record's address
    static constexpr uint32_t kLevelBlock = 0x80700000;  // the level data block the writers fill

    LevelObjectsTest();
    ~LevelObjectsTest() override;

    // The ROM loaders' view of an asset: its size, and its bytes for the loader into a place.
    void asset_size(uint32_t id, uint32_t bytes) { asset_sizes_[id] = bytes; }
    void asset_bytes(uint32_t id, std::vector<uint8_t> bytes) { asset_bytes_[id] = std::move(bytes); }

    // The random seed word of the game's random integers.
    void reset_random_seed(uint32_t seed = 0);

    // Game data: vertices as {x, y, z, flag, s, t, rgba}.
    struct Vertex {
        int16_t x, y, z;
        uint16_t flag;
        int16_t s, t;
        uint32_t rgba;
    };
    void write_vertices(uint32_t address, std::initializer_list<Vertex> vertices);
    Vertex read_vertex(uint32_t address);
    // A module's model data block at `model`: its point list at +0x100..+0x140,
    // its collision box source at +0x140..+0x180 and the body matrix at byte
    // 0x80 of a display-list buffer (descriptor at +0x200).
    void write_module_model(uint32_t model);
    // The player's position (world units) and the current vehicle type.
    void set_player(int32_t x, int32_t y, int32_t z, uint8_t vehicle_type = 0);
    // The world grid: cell sizes in world units and the column count.
    void set_grid(int32_t cell_x, int32_t cell_z, uint16_t columns, uint16_t rows = 16);
    // The frame's drawn cells, ended by 0xFFFF.
    void set_frame_cells(std::initializer_list<uint16_t> cells);
    // A level data block whose object list at `offset` (the pair offset, offset + 4)
    // holds the halves given; returns the list's first address.
    uint32_t level_list(uint32_t offset, std::initializer_list<int16_t> halves);

    // The commands from `list`, decoded one per line ("G_VTX n=4 v0=0 0x80401008").
    static std::string decode_f3d(uint32_t w0, uint32_t w1);
    // same_list with each command decoded in the failure text.
    ::testing::AssertionResult same_f3d(uint32_t list, uint32_t end, const GfxRows& expected);

    std::vector<std::string> lines_with(const std::string& prefix) const;
    // The key table's taken slots in order, as "key(0x100, x, y, z, radius)".
    std::vector<std::string> key_table();

    // For the screen overlays: the scheduler's count of all retraces, and a float argument
    // as the recorder prints its word ("0x3F800000").
    void set_retraces(uint32_t count);
    static std::string recorded_float(float value);

    CallRecorder calls_;
    std::unique_ptr<FakeSoundPlayer> sounds_;
    std::vector<std::vector<uint8_t>> effects_;  // the templates handed to the effect copy, in order

private:
    std::map<uint32_t, uint32_t> asset_sizes_;
    std::map<uint32_t, std::vector<uint8_t>> asset_bytes_;
    std::vector<std::unique_ptr<GuestFake>> fakes_;
    uint32_t next_section_ = kSection;
};

}  // namespace qv::test
