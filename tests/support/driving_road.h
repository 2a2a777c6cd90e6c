// The level played through the X server, as a player plays it: from the
// arrival in play (0, 0x4) on the synthetic image's level
// (tests/support/synthetic_level.h), the stick pushed up walks the driver
// ahead to the parked vehicle, which it boards by walking into it; A then
// drives the vehicle on along the same line into the building, which the hit
// wrecks. What the program reports of it comes from the gameplay trace
// (QV_TRACE_GAMEPLAY, "guest_state"); the window's pictures of the four
// moments are kept as PNGs.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

class RunningProgram;
class XKeyboard;

// One "guest_state" event of the gameplay trace: the retrace, the level and the game
// state, whether the level is failed or complete, the window shown (-1
// none), the player's position (world units), the money, the vehicle driven
// (0 on foot) and its heading (4096 a turn), and the level's count of
// buildings destroyed.
struct GameplaySample {
    uint64_t vi = 0;  // the retrace count when it was printed
    int level = 0;
    uint32_t state_hi = 0, state_lo = 0;
    int32_t x = 0, y = 0, z = 0;
    unsigned vehicle_type = 0;
    unsigned vehicle_heading = 0;
    unsigned buildings_destroyed = 0;
    unsigned money = 0;
    unsigned paused = 0;
    unsigned failed = 0, complete = 0;
    int window = -1;
};
// The events of the text, in order.
std::vector<GameplaySample> gameplay_samples(const std::string& err);
// The samples of the program's trace from `from` (a sample index) on, until
// `done` holds for one of them (that one), the program ended or the limit
// passed; `from` is left after the samples read.
std::optional<GameplaySample> sample_until(const RunningProgram& program, size_t& from,
                                           const std::function<bool(const GameplaySample&)>& done,
                                           std::chrono::milliseconds limit);

// What the drive saw.
struct DrivingRoadResult {
    bool arrived = false;   // play (0, 0x4) reported
    bool walked = false;    // the driver moved on foot
    bool boarded = false;   // the vehicle type 1 driven
    bool drove = false;     // the position changed while driving
    bool hit = false;       // a building destroyed
    GameplaySample start;     // the first sample in play
    GameplaySample aboard;    // the first sample driving
    GameplaySample driving;   // a later sample driving, before the hit
    GameplaySample after_hit; // the first sample with the building destroyed
    std::vector<std::pair<uint32_t, uint32_t>> states;  // the game states (hi, lo) from the arrival on, in order
    std::vector<std::string> pictures;  // the PNGs written, by file name
    std::string trouble;               // why the drive stopped short, when it did
};

// Drives the leg in the program's window on the X server `display`, the
// keyboard focused on it, the pictures written into `folder` ("play_walk.png",
// "play_boarded.png", "play_drive.png", "play_hit.png"). Returns once the
// building was hit or a step did not happen within its limit; every key is up
// again then.
DrivingRoadResult drive_to_the_building(const RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                        const std::filesystem::path& folder);

}  // namespace qv::test
