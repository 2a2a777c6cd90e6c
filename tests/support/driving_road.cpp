#include "tests/support/driving_road.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "host/input/logical_action.h"
#include "tests/support/run_program.h"
#include "tests/support/x_keyboard.h"
#include "tests/support/x_window.h"

namespace qv::test {

std::vector<GameplaySample> gameplay_samples(const std::string& err) {
    std::vector<GameplaySample> samples;
    const std::string event = "{\"event\":\"guest_state\",";
    for (size_t at = err.find(event); at != std::string::npos; at = err.find(event, at + 1)) {
        // The event's own line: a line cut short by another thread's print misses fields.
        const std::string line = err.substr(at, err.find('\n', at) - at);
        const auto field = [&](const char* name) {
            const size_t found = line.find(name);
            return found == std::string::npos ? nullptr : line.c_str() + found;
        };
        const char* vi = field("\"vi\":");
        const char* level = field("\"level\":");
        const char* state = field("\"state_hi\":");
        const char* position = field("\"x\":");
        const char* money = field("\"money\":");
        const char* heading = field("\"vehicle_heading\":");
        const char* type = field("\"vehicle_type\":");
        GameplaySample s;
        unsigned long long retrace = 0;
        if (vi == nullptr || level == nullptr || state == nullptr || position == nullptr || money == nullptr ||
            heading == nullptr || type == nullptr || std::sscanf(vi, "\"vi\":%llu", &retrace) != 1 ||
            std::sscanf(level, "\"level\":%d", &s.level) != 1 ||
            std::sscanf(state, "\"state_hi\":%u,\"state_lo\":%u,\"paused\":%u,\"failed\":%u,\"complete\":%u,\"window\":%d",
                        &s.state_hi, &s.state_lo, &s.paused, &s.failed, &s.complete, &s.window) != 6 ||
            std::sscanf(position, "\"x\":%d,\"y\":%d,\"z\":%d", &s.x, &s.y, &s.z) != 3 ||
            std::sscanf(money, "\"money\":%u,\"buildings_destroyed\":%u", &s.money, &s.buildings_destroyed) != 2 ||
            std::sscanf(heading, "\"vehicle_heading\":%u", &s.vehicle_heading) != 1 ||
            std::sscanf(type, "\"vehicle_type\":%u", &s.vehicle_type) != 1) {
            continue;
        }
        s.vi = retrace;
        samples.push_back(s);
    }
    return samples;
}

// The samples of the program's trace from `from` (a sample index) on, until
// `done` holds for one of them (that one), the program ended or the limit passed.
std::optional<GameplaySample> sample_until(const RunningProgram& program, size_t& from,
                                           const std::function<bool(const GameplaySample&)>& done,
                                           std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const bool running = program.running();
        const std::vector<GameplaySample> samples = gameplay_samples(program.err());
        for (; from < samples.size(); ++from) {
            if (done(samples[from])) return samples[from++];
        }
        if (!running || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

namespace {

constexpr uint32_t kPlayLo = 0x4;
constexpr unsigned kOnFoot = 0, kType1 = 1;
// Far enough from the last position for a person to see the move in the pictures (world units).
constexpr int32_t kVisibleMove = 400;

bool in_play(const GameplaySample& s) { return s.state_hi == 0 && s.state_lo == kPlayLo; }

int32_t distance(const GameplaySample& a, const GameplaySample& b) {
    return std::abs(a.x - b.x) + std::abs(a.z - b.z);
}

DrivingRoadResult drive(const RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                        const std::filesystem::path& folder) {
    DrivingRoadResult result;
    size_t next = 0;
    const auto picture = [&](const char* name) {
        if (const std::optional<WindowImage> image = grab_window(program.pid(), display)) {
            write_png(folder / name, *image);
            result.pictures.emplace_back(name);
        }
    };
    const std::optional<GameplaySample> start =
        sample_until(program, next, in_play, std::chrono::minutes(10));
    if (!start) {
        result.trouble = "play (0, 0x4) not reached";
        return result;
    }
    result.arrived = true;
    result.start = *start;

    // The stick pushed up walks the driver ahead, into the vehicle.
    const KeySymbol up = default_action_key(kActionMoveUp);
    keyboard.press(up);
    std::optional<GameplaySample> moved = sample_until(
        program, next, [&](const GameplaySample& s) { return !in_play(s) || distance(s, *start) >= kVisibleMove / 4; },
        std::chrono::minutes(3));
    if (moved && in_play(*moved)) {
        result.walked = true;
        picture("play_walk.png");
    }
    const std::optional<GameplaySample> aboard = sample_until(
        program, next, [](const GameplaySample& s) { return !in_play(s) || s.vehicle_type != kOnFoot; },
        std::chrono::minutes(3));
    keyboard.release(up);
    if (!aboard || !in_play(*aboard) || aboard->vehicle_type != kType1) {
        result.trouble = "the driver did not board the vehicle";
        return result;
    }
    result.boarded = true;
    result.aboard = *aboard;
    picture("play_boarded.png");

    // A drives it on, into the building.
    const KeySymbol a = default_action_key(kActionConfirm);
    keyboard.press(a);
    const std::optional<GameplaySample> driving = sample_until(
        program, next, [&](const GameplaySample& s) { return !in_play(s) || distance(s, *aboard) >= kVisibleMove; },
        std::chrono::minutes(3));
    if (driving && in_play(*driving)) {
        result.drove = true;
        result.driving = *driving;
        picture("play_drive.png");
    }
    const std::optional<GameplaySample> hit = sample_until(
        program, next,
        [&](const GameplaySample& s) { return !in_play(s) || s.buildings_destroyed > start->buildings_destroyed; },
        std::chrono::minutes(3));
    keyboard.release(a);
    if (!hit || !in_play(*hit)) {
        result.trouble = "the vehicle did not wreck the building";
        return result;
    }
    result.hit = true;
    result.after_hit = *hit;
    picture("play_hit.png");
    return result;
}

}  // namespace

DrivingRoadResult drive_to_the_building(const RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                                        const std::filesystem::path& folder) {
    DrivingRoadResult result = drive(program, keyboard, display, folder);
    const std::vector<GameplaySample> samples = gameplay_samples(program.err());
    const auto arrival = std::find_if(samples.begin(), samples.end(), in_play);
    for (auto s = arrival; s != samples.end(); ++s) {
        const std::pair<uint32_t, uint32_t> state{s->state_hi, s->state_lo};
        if (result.states.empty() || result.states.back() != state) result.states.push_back(state);
    }
    return result;
}

}  // namespace qv::test
