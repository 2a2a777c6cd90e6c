// Whole-game runs: the fixture programs on the synthetic image in a real
// window on the software Vulkan device with the validation layer, played as a
// person plays them: keys pressed through the X server, the picture read from
// the window, the sound from the audio capture.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/input/logical_action.h"
#include "host/pak/game_save_note.h"
#include "host/pak/pak_state.h"
#include "tests/support/driving_road.h"
#include "tests/support/level_end_road.h"
#include "tests/support/level_select_road.h"
#include "tests/support/pause_road.h"
#include "tests/support/run_program.h"
#include "tests/support/slot_road.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_level_end.h"
#include "tests/support/synthetic_level_select.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_game_run.h"
#include "tests/support/x_keyboard.h"
#include "tests/support/x_server.h"
#include "tests/support/x_window.h"
#include "translated/game/game_records.h"

namespace qv::whole_game_run_test {
namespace {

using test::default_action_key;
using test::last_event;
using test::presents_in;
using test::reported_states;
using test::Tone;
using test::tone_of;
using test::wait_until;
using test::write_test_file;

// Keys pressed through the X server reach the controller state that the game
// reads, through SDL, the bindings and the controller step: the fixture
// program (its boot returns at once, the main loop goes on) in the window of
// an X server of the test's own, with the input trace on.
class KeyboardRunTest : public test::WholeGameRun {
protected:
    // The controller state as the "input" trace prints it.
    static std::string pad_event(unsigned buttons, double stick_x, double stick_y) {
        char line[128];
        std::snprintf(line, sizeof line, "{\"event\":\"input\",\"buttons\":%u,\"stick_x\":%.3f,\"stick_y\":%.3f}",
                      buttons, stick_x, stick_y);
        return line;
    }
    static std::string traced_pad(const std::string& err) { return last_event(err, "input"); }

    // Ended by a termination signal (this test claims no close of its window).
    static void expect_clean_end(test::RunningProgram& program) {
        kill(program.pid(), SIGTERM);
        expect_validated(program.finish());
    }
};

// Each of the fourteen actions' default keys, held, sets the action's button
// or pushes the stick its way; let go, the controller is at rest again.
TEST_F(KeyboardRunTest, EachDefaultKeyHeldDrivesItsControllerInputAndLetGoReleasesIt) {
    test::XServer server;
    test::RunningProgram program(test::fixture_program_path(), arguments({"--seconds", "900"}),
                                 environment({{"DISPLAY", server.display()}, {"QV_TRACE_INPUT", "1"}}));
    ASSERT_TRUE(program.wait_for_err("\"event\":\"native_entry\"")) << program.err();
    test::XKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.focus(program.pid())) << program.err();

    const std::string rest = pad_event(0, 0.0, 0.0);
    for (int action = 0; action < kLogicalActionCount; ++action) {
        const double stick_x = action == kActionMoveRight ? 1.0 : action == kActionMoveLeft ? -1.0 : 0.0;
        const double stick_y = action == kActionMoveUp ? 1.0 : action == kActionMoveDown ? -1.0 : 0.0;
        const std::string held = pad_event(action_console_bit(action), stick_x, stick_y);
        const test::KeySymbol key = default_action_key(action);
        ASSERT_TRUE(keyboard.press_until(key, [&] { return traced_pad(program.err()) == held; }))
            << action_portable_name(action) << ": " << held << " not traced:\n" << program.err();
        keyboard.release(key);
        ASSERT_TRUE(wait_until(program, [&](const std::string& err) { return traced_pad(err) == rest; },
                               std::chrono::seconds(60)))
            << action_portable_name(action) << " let go, the controller is not at rest:\n" << program.err();
    }
    expect_clean_end(program);
}

// The whole road of a game as a player takes it, in one run from power-on
// on the software device (the first frame waits for the uber pipelines, and
// every frame is drawn by lavapipe, so the run takes many minutes). The boot,
// the audio start-up and the mode switch read their data from the image; the
// game loop runs the first intro screen (0, 0x10) with resource pack 1's
// model turning and its two images over the background that fades to grey,
// then the second (0, 0x20) with pack 2's, 250 frames each, with their sound
// cues from the effects bank, and then (0x4000000, 0), whose entry work goes
// on to the attract demo (0, 0x2): the controller display, the demo bank, the
// banner and the demo's level (level 3), the driver restored from the demo's
// snapshot, the demo's frames in the window (the level's checker ground and
// its walls). When the recording ends the title (0x10000, 0) follows: the
// title background, the title picture in its frame and the window of its
// texts. Start there answers the title window: the front end fades to
// (0x200000, 0), whose entry asks the save device, finds no EEPROM and goes
// on to the slot check (0, 0x10000000) with window 17; the save thread's
// reply leads through (0, 0x8000) to the main menu (0, 0x10000), which asks
// for window 10, and the port's main menu opens ("main") over the menu
// background with "START GAME" highlighted. START GAME on the port's menu hands window 10
// with the four slot rows over; A on the first row, an empty slot, leads
// through (0, 0x2000000), (0, 0x20000) and (0, 0x40000) to the name wheel in
// window 11; the name typed there with the stick, A and START is saved through
// the save thread (in (0, 0x1000000)) and the new game's sequence (0x1000, 0)
// plays the intro level and opens the level select (0, 0x4000). There the
// stick moves the cursor to the first level, A leads to the vehicle selection
// (0, 0x20000000), A chooses type 1, and the level starts (0, 0x2000): its
// briefing and count-in lead to play (0, 0x4). The driver walks to the parked
// vehicle, boards it and drives it into the building, which the hit wrecks;
// Start pauses, the PC settings menu opens from the pause window, its screen
// filter and master volume change, the menu is left and play resumes. The
// vehicle is steered on into the second building, which meets the
// objective: the result window "LEVEL COMPLETE" in (0, 0x4000000), the fade
// to the result state (0, 0x8000000), its window with the level's name, the
// run's time and the four choices, the rank panel's pictures beside it, and
// A on LEVEL SELECT back to the level select, the result saved in slot 1.
// From there the short level beside the first is played and lost: its timer
// runs out, the time-up window "TIME UP" shows, the level fades to the
// replay state (0, 0x40), whose retry window ("TRY AGAIN", "QUIT") answers
// the stick and A: QUIT leads back to the level select, and the window
// manager's close ends the program. A restart on the same data folder lists
// the slot by its name with its progress on the ticker, loads it, and the
// first level's choice shows its record (0, 0x80) with the rank and the time
// read back from the saved file. Pictures of every screen, the first run's
// sound and each run's log in the output folder (LevelEndRoadRunTest, or
// LevelEndRoadRunTest.Release).
class LevelEndRoadRunTest : public test::WholeGameRun {
protected:
    using State = test::GameStatePair;
    using Request = test::WindowRequest;

    // The program, with `more` arguments after the road's own. The nearest
    // screen filter: the linear one's anisotropic sampler is a third of the
    // software device's work in these runs (the renderer tests draw it).
    test::RunningProgram start(const test::XServer& server, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"--original-aspect", "--scale", "1", "--refresh", "0", "--seconds", "3400",
                                          "--presentation", "nearest"};
        args.insert(args.end(), more.begin(), more.end());
        return test::RunningProgram(test::fixture_game_program_path(), arguments(args),
                                    environment({{"DISPLAY", server.display()},
                                                 {"QV_TRACE_GAMEPLAY", "1"},
                                                 {"QV_TRACE_RENDER", "1"},
                                                 {"QV_TRACE_INPUT", "1"},
                                                 {"QV_TRACE_GUEST_WINDOWS", "1"},
                                                 {"QV_TRACE_FRONTEND_MENU", "1"},
                                                 {"QV_TRACE_PC_SETTINGS", "1"}}));
    }
    // Once the program's window shows: the keyboard's focus on it, and the
    // window sized as a player may size it, 640 x 480. Its picture is then
    // twice the game's 320 x 240 each way, which keeps the kept pictures'
    // small texts legible, and the software device draws the screen pass, its
    // clear and the menus' overlay over 0.44 of the default 960 x 720's
    // pixels (in these runs an eighth of a run's processor time); the
    // road's window reads shrink alike.
    static constexpr int kWindowWidth = 640, kWindowHeight = 480;
    static void take_the_window(const test::RunningProgram& program, test::XKeyboard& keyboard,
                                const test::XServer& server) {
        ASSERT_TRUE(program.wait_for_err("\"event\":\"native_entry\"")) << program.err();
        ASSERT_TRUE(keyboard.focus(program.pid())) << program.err();
        ASSERT_TRUE(test::resize_window(program.pid(), kWindowWidth, kWindowHeight, server.display()))
            << program.err();
    }
    // The window manager's close, then the program's end. SDL makes a
    // termination signal a quit as well, with the same exit code: so the
    // program must have ended by the close's own wait, before the signal that
    // only ends a program the close left running.
    struct Closed {
        test::ProgramResult result;
        bool sent = false;        // the close message went to the window
        bool ended = false;       // the program ended within the close's wait
    };
    static Closed close(test::RunningProgram& program, const test::XServer& server) {
        Closed closed;
        closed.sent = test::close_window(program.pid(), server.display());
        if (closed.sent) test::wait_until(program, [](const std::string&) { return false; }, std::chrono::minutes(2));
        closed.ended = !program.running();
        if (!closed.ended) kill(program.pid(), SIGTERM);
        closed.result = program.finish();
        return closed;
    }
    static void expect_clean(const Closed& closed) {
        expect_validated(closed.result);
        EXPECT_TRUE(closed.sent) << "the window takes no close message";
        EXPECT_TRUE(closed.ended) << "the window's close did not end the program within two minutes";
        EXPECT_EQ(closed.result.exit_code, 0) << closed.result.err;
    }
    // The states of the text, each once in a row.
    static std::vector<State> order_of(const std::string& text) {
        std::vector<State> order;
        for (const State& state : test::reported_states(text)) {
            if (order.empty() || order.back() != state) order.push_back(state);
        }
        return order;
    }
    static void expect_in_order(const std::string& text, const std::vector<State>& states) {
        const std::vector<State> order = order_of(text);
        auto at = order.begin();
        for (const State& state : states) {
            at = std::find(at, order.end(), state);
            EXPECT_NE(at, order.end()) << state.first << ", " << state.second << " not reached in order:\n" << text;
        }
    }
    // The windows requested (shown, the request bit set) in the text, with the state each was asked for in.
    static std::vector<Request> shown_windows(const std::string& text) {
        std::vector<Request> shown;
        for (const Request& r : test::window_requests(text)) {
            if ((r.demand & 0x8000) != 0) shown.push_back({r.demand & 0xFF, r.state});
        }
        return shown;
    }
    // A big-endian word of the record.
    static uint32_t word_at(const std::vector<uint8_t>& record, uint32_t offset) {
        return static_cast<uint32_t>(record[offset]) << 24 | record[offset + 1] << 16 | record[offset + 2] << 8 |
               record[offset + 3];
    }
    // The ticker line of a saved slot record, as the image's formats compose it
    // (the record's stage below 12: ranks 3 down to 1).
    static std::string saved_ticker_line(const std::vector<uint8_t>& slot) {
        unsigned ranks[5] = {};
        for (size_t level = 0; level < 60; ++level) {
            const uint8_t rank = slot[SaveSlotRecord::kLevelGrade + level];
            if (rank >= 1 && rank <= 4) ++ranks[rank];
        }
        return "GAME " + std::string(test::kSlotRoadName) + " - RANKS " + std::to_string(ranks[3]) + "/" +
               std::to_string(ranks[2]) + "/" + std::to_string(ranks[1]) + " - $" +
               std::to_string(word_at(slot, SaveSlotRecord::kMoneyTarget)) + " - " +
               std::to_string(slot[SaveSlotRecord::kRank]) + " - ";
    }
    // The rank the first level's rank times give a time in tenths before the
    // story's step 12 (from which the first time earns rank 4): at most the
    // second time rank 3, the third rank 2, the time limit rank 1, a slower
    // time none (5).
    static unsigned first_level_rank(unsigned tenths) {
        if (tenths <= test::kSyntheticFirstLevelRankTimes[1]) return 3;
        if (tenths <= test::kSyntheticFirstLevelRankTimes[2]) return 2;
        if (tenths <= test::kSyntheticFirstLevelTime) return 1;
        return 5;
    }
    // The tenths of a time line "TIME MM:SS.t"; nothing when it is not one.
    static std::optional<unsigned> time_line_tenths(const std::string& line) {
        unsigned minutes = 0, seconds = 0, tenth = 0;
        char end = 0;
        if (std::sscanf(line.c_str(), "TIME %2u:%2u.%1u%c", &minutes, &seconds, &tenth, &end) != 3 || seconds >= 60) {
            return std::nullopt;
        }
        return minutes * 600 + seconds * 10 + tenth;
    }
    // Slot 1 as the save format lays it out: "controller-pak.bin" read as
    // the program reads it at start-up (the Pak file's header, its note table
    // and the notes' pages, through the port's own Pak code), the game's save
    // note of the first slot (the game's company and game codes, extension
    // "1", 3,584 bytes) and in it the slot's record (its first 256 bytes).
    struct SavedSlot {
        std::vector<uint8_t> record;  // empty when there is no such note
        bool whole = false;           // the note holds the completion marker of a finished save
    };
    SavedSlot saved_slot() const {
        constexpr uint8_t kFirstSlotExtension = 0x11;  // the Pak character "1"
        SavedSlot saved;
        qv::PakNoteSlots notes;
        try {
            notes = qv::make_controller_pak_file(data.path()).load();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "controller-pak.bin: " << e.what();
            return saved;
        }
        for (const std::optional<qv::PakNote>& note : notes) {
            if (!note || note->company_code != qv::kGameSaveCompanyCode || note->game_code != qv::kGameSaveGameCode ||
                note->ext_name != std::array<uint8_t, 4>{kFirstSlotExtension, 0, 0, 0} ||
                note->data.size() != SaveNote::kSize) {
                continue;
            }
            const auto record = note->data.begin() + SaveNote::kSlotRecord;
            saved.record.assign(record, record + SaveSlotRecord::kSize);
            const auto marker = note->data.begin() + qv::kSaveMarkerOffset;
            saved.whole = std::equal(qv::kSaveCompletionMarker.begin(), qv::kSaveCompletionMarker.end(), marker);
            break;
        }
        return saved;
    }
};

TEST_F(LevelEndRoadRunTest, ANewGameIsPlayedPausedWonLostAndItsRecordShownAfterARestart) {
    constexpr State kIntro1{0, 0x10}, kIntro2{0, 0x20}, kDemo{0, 0x2}, kTitle{0x10000, 0}, kSlotCheck{0, 0x10000000},
        kMainMenu{0, 0x10000}, kEmptySlot{0, 0x20000}, kNameWheel{0, 0x40000},
        kSaving{0, 0x1000000}, kNewGame{0x1000, 0}, kLevelSelect{0, 0x4000}, kVehicleSelection{0, 0x20000000},
        kLevelStart{0, 0x2000}, kPlay{0, 0x4}, kLevelOver{0, 0x4000000}, kResult{0, 0x8000000}, kReplay{0, 0x40},
        kRecord{0, 0x80}, kStoryScene{0x8000, 0};
    const std::string empty_row = std::string(". ") + test::kSyntheticDefaultSlotName;
    const std::filesystem::path folder = output_folder();
    test::XServer server;
    test::XKeyboard keyboard(server.display());
    const std::filesystem::path wav = folder / "audio.wav";
    test::AttractRoad attract;
    test::MainMenuArrival arrival;
    test::SlotRoad road;
    test::LevelSelectRoad select;
    test::DrivingRoadResult drive;
    test::PauseRoad pause;
    test::LevelWonRoad won;
    test::LevelLostRoad lost;
    Closed first_end;
    {
        test::RunningProgram program = start(server, {"--capture-audio", wav.string()});
        ASSERT_NO_FATAL_FAILURE(take_the_window(program, keyboard, server));
        attract = test::watch_the_attract(program, server.display(), folder, wav);
        arrival = test::start_at_the_title(program, keyboard, server.display(), folder);
        ASSERT_TRUE(arrival.menu_shown) << arrival.trouble << "\n" << program.err();
        road = test::run_slot_road(program, keyboard, server.display(), folder, kLevelSelect);
        ASSERT_EQ(test::current_state(program.err()), kLevelSelect) << road.trouble << "\n" << program.err();
        select = test::drive_level_select_road(program, server.display(), keyboard, folder);
        ASSERT_TRUE(select.playing) << select.trouble << "\n" << program.err();
        drive = test::drive_to_the_building(program, keyboard, server.display(), folder);
        ASSERT_TRUE(drive.hit) << drive.trouble << "\n" << program.err();
        pause = test::run_pause_road(program, keyboard, server.display(), folder);
        ASSERT_TRUE(pause.resumed) << pause.trouble << "\n" << program.err().substr(pause.from);
        won = test::win_the_first_level(program, keyboard, server.display(), folder);
        if (won.level_select) lost = test::lose_the_short_level(program, keyboard, server.display(), folder);
        first_end = close(program, server);
    }
    const test::ProgramResult& result = first_end.result;
    write_test_file(folder / "first_run.log", result.err);
    const std::string leg = result.err.substr(road.from);
    expect_clean(first_end);

    // The boot started the idle thread, then the game's main thread.
    EXPECT_LT(position(result.err, "{\"event\":\"guest_thread\",\"entry\":\"0x80244870\"}\n"),
              position(result.err, "{\"event\":\"guest_thread\",\"entry\":\"0x80244930\"}\n"));

    // The intro screens, the demo and the title showed their pictures, and
    // frames reached the window while the demo played.
    EXPECT_TRUE(attract.intro_1_shown) << "intro_1 not shown";
    EXPECT_TRUE(attract.intro_2_shown) << "intro_2 not shown";
    EXPECT_TRUE(attract.demo_shown) << "demo not shown";
    EXPECT_TRUE(arrival.title_shown) << "title not shown";
    ASSERT_TRUE(attract.reached_demo) << result.err;
    EXPECT_GE(presents_in(result.err.substr(attract.demo_from, attract.demo_to - attract.demo_from)), 20u);

    // The intro screens' sound cues play the effects bank's tone.
    const Tone tone = tone_of(attract.intro_audio);
    EXPECT_GT(tone.peak, 4000);
    EXPECT_NEAR(tone.hz, test::kSyntheticToneHz, test::kSyntheticToneHz * 0.03);

    // From the last title on to the main menu (the title comes back after
    // each later demo), as the trace samples the states: the title, no demo,
    // the slot check, the main menu (the states a frame or two long between
    // them are seen by the windows they request below).
    const std::string to_menu = result.err.substr(0, road.from);
    std::vector<State> from_title;
    for (const State& state : reported_states(to_menu)) {
        if (state == kTitle) from_title.clear();
        if (from_title.empty() || from_title.back() != state) from_title.push_back(state);
    }
    ASSERT_FALSE(from_title.empty());
    EXPECT_EQ(from_title.front(), kTitle);
    EXPECT_EQ(std::find(from_title.begin(), from_title.end(), kDemo), from_title.end()) << "the demo came back";
    const auto slot_check = std::find(from_title.begin(), from_title.end(), kSlotCheck);
    EXPECT_NE(slot_check, from_title.end()) << "no slot check:\n" << to_menu;
    EXPECT_NE(std::find(slot_check, from_title.end(), kMainMenu), from_title.end()) << "no main menu:\n" << to_menu;

    // The window requests from the last title's on to the main menu: the slot
    // check's window 17 from the entry of (0x200000, 0), its close when the
    // save thread replied, window 10 from the entry of the main menu, made
    // while (0, 0x8000) is still current.
    {
        std::vector<Request> requests = test::window_requests(to_menu);
        const auto title_request = std::find_if(requests.rbegin(), requests.rend(),
                                                [](const Request& r) { return r.demand == 0x8035; });
        ASSERT_NE(title_request, requests.rend()) << to_menu;
        requests.erase(requests.begin(), title_request.base());
        const std::vector<Request> expected = {{0x8011, {0x200000, 0}}, {0x4000, kSlotCheck}, {0x800A, {0, 0x8000}}};
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), requests.begin(), requests.end())) << to_menu;
    }

    // The port's main menu opened on its main screen and stayed there until START GAME.
    EXPECT_NE(to_menu.find("{\"event\":\"frontend\",\"screen\":\"main\"}"), std::string::npos) << to_menu;
    EXPECT_EQ(to_menu.find("{\"event\":\"frontend\",\"screen\":\"files\"}"), std::string::npos) << to_menu;

    // The slot menu listed the four empty slots; the name wheel and the new
    // game's first picture showed.
    EXPECT_EQ(road.trouble, "");
    EXPECT_TRUE(road.slot_menu_shown);
    EXPECT_TRUE(road.name_wheel_shown);
    EXPECT_TRUE(road.new_game_shown);
    EXPECT_EQ(test::requested_window_texts(leg, test::kSyntheticSlotWindow),
              (std::vector<std::string>{"1" + empty_row, "2" + empty_row, "3" + empty_row, "4" + empty_row,
                                        "ERASE GAME"}))
        << leg;
    // The port's request of window 10 at START GAME, the name wheel's from the
    // entry of (0, 0x40000) made while the empty slot's state is current, and
    // its close when START accepted the name.
    const std::vector<Request> expected = {{0x800A, kMainMenu}, {0x800B, kEmptySlot}, {0x4000, kNameWheel}};
    const std::vector<Request> requests = test::window_requests(leg);
    EXPECT_TRUE(std::search(requests.begin(), requests.end(), expected.begin(), expected.end()) != requests.end())
        << leg;

    // The level select's globe and the cursor's moves, both vehicles, the level start and play.
    EXPECT_EQ(select.trouble, "");
    EXPECT_TRUE(select.globe_shown);
    EXPECT_TRUE(select.moved_to_intro);
    EXPECT_TRUE(select.moved_to_first);
    EXPECT_TRUE(select.vehicles_shown);
    EXPECT_TRUE(select.second_vehicle_shown);
    EXPECT_TRUE(select.level_started);

    // On foot, then aboard, driven into the building: the position moved
    // while driving and the trace's counter counted the building.
    EXPECT_TRUE(drive.walked);
    EXPECT_TRUE(drive.boarded);
    EXPECT_TRUE(drive.drove);
    EXPECT_NE(std::make_pair(drive.aboard.x, drive.aboard.z), std::make_pair(drive.driving.x, drive.driving.z));
    EXPECT_EQ(drive.start.buildings_destroyed, 0u);
    EXPECT_EQ(drive.after_hit.buildings_destroyed, 1u);

    // The pause, the PC settings menu's two changes and the resume.
    EXPECT_TRUE(pause.paused);
    EXPECT_TRUE(pause.pause_screen_shown);
    EXPECT_TRUE(pause.options_entry_chosen);
    EXPECT_TRUE(pause.menu_opened);
    EXPECT_TRUE(pause.presentation_changed);
    EXPECT_TRUE(pause.volume_changed);
    EXPECT_TRUE(pause.menu_left);
    EXPECT_TRUE(pause.resumed);
    const nlohmann::json settings = nlohmann::json::parse(test::read_test_file(data / "settings.json"));
    EXPECT_EQ(settings.value("presentation", ""), test::kPauseRoadPresentation) << settings.dump();
    EXPECT_EQ(settings.value("volume", -1), test::kPauseRoadVolume) << settings.dump();

    // The states in order from power-on to the first play, as the trace
    // samples them (a quarter of a second apart, further on a slow frame);
    // the short ones between are seen by the windows they requested and the
    // save requests. The chosen slot's state (0, 0x2000000) lasts about as
    // long as two samples apart, so a run may well sample none of it: the
    // empty slot's window, asked for after it, shows it was passed.
    expect_in_order(result.err.substr(0, won.from), {kIntro1, kIntro2, kDemo, kTitle, kSlotCheck, kMainMenu,
                                                     kNameWheel, kSaving, kNewGame, kLevelSelect, kVehicleSelection,
                                                     kLevelStart, kPlay});

    // The saved slot holds the name, written through the save thread once
    // the wheel closed.
    // (The search for the save goes on from the start of the close's line.)
    const size_t closed = [&] {
        const std::string event = "{\"event\":\"guest_window\",\"draw\":false,\"demand\":16384,";
        for (size_t p = leg.find(event); p != std::string::npos; p = leg.find(event, p + 1)) {
            if (test::line_from(leg, p).ends_with("\"state_hi\":0,\"state_lo\":262144}")) {
                return test::line_start_of(leg, event, p);
            }
        }
        return std::string::npos;
    }();
    ASSERT_NE(closed, std::string::npos) << leg;
    EXPECT_NE(leg.find("{\"event\":\"pak_saved\",\"operation\":\"write\"", closed), std::string::npos) << leg;
    {
        const SavedSlot named = saved_slot();
        ASSERT_EQ(named.record.size(), SaveSlotRecord::kSize) << "no note of slot 1 in the saved file";
        EXPECT_TRUE(named.whole) << "the save of the name did not finish";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(named.record.data()) + SaveSlotRecord::kName),
                  test::kSlotRoadName);
    }

    ASSERT_TRUE(won.level_select) << won.trouble << "\n" << result.err.substr(won.from);
    const std::string won_leg = result.err.substr(won.from, lost.from > won.from ? lost.from - won.from : std::string::npos);

    // Won: after the resume, the second building down, the level over with
    // its result window, the result screen with the rank panel, and back to
    // the level select.
    EXPECT_TRUE(won.second_hit);
    EXPECT_EQ(won.after_second_hit.buildings_destroyed, test::kSyntheticFirstLevelTarget);
    EXPECT_EQ(won.after_second_hit.level, test::kSyntheticFirstLevel);
    // Each building pays its money as it comes down.
    EXPECT_EQ(drive.after_hit.money, drive.start.money + test::kSyntheticBuildingMoney);
    EXPECT_EQ(won.after_second_hit.money, drive.start.money + 2 * test::kSyntheticBuildingMoney);
    std::printf("money: %u at the start, %u after the first building, %u after the second\n", drive.start.money,
                drive.after_hit.money, won.after_second_hit.money);
    EXPECT_TRUE(won.level_over);
    EXPECT_TRUE(won.result_window_shown) << "level_complete.png over level_complete_before.png";
    EXPECT_TRUE(won.result_state);
    EXPECT_TRUE(won.result_screen.shown);
    EXPECT_TRUE(won.level_select_shown);
    EXPECT_FALSE(won.award_screen) << "a first run's points earn no award";
    EXPECT_TRUE(won.story_scene);
    expect_in_order(won_leg, {kPlay, kLevelOver, kResult, kStoryScene, kLevelSelect});
    const std::vector<Request> won_windows = shown_windows(won_leg);
    // The result window from the level-over state, the result screen's window
    // asked for there before the fade, the story step's window as A leaves
    // the result screen (and again in the step's scene).
    const std::vector<Request> won_expected = {{test::kSyntheticResultWindow, kLevelOver},
                                               {test::kSyntheticLevelEndWindow, kLevelOver},
                                               {test::kSyntheticStoryWindow, kResult}};
    EXPECT_TRUE(std::search(won_windows.begin(), won_windows.end(), won_expected.begin(), won_expected.end()) !=
                won_windows.end())
        << won_leg;
    EXPECT_EQ(test::requested_window_texts(won_leg, test::kSyntheticResultWindow),
              std::vector<std::string>{test::kSyntheticResultText});
    EXPECT_EQ(test::requested_window_texts(won_leg, test::kSyntheticStoryWindow),
              std::vector<std::string>{std::string("NEXT: ") + test::kSyntheticStartLevelCaption});
    const std::vector<std::string> result_texts = test::requested_window_texts(won_leg, test::kSyntheticLevelEndWindow);
    ASSERT_EQ(result_texts.size(), 6u) << won_leg;
    EXPECT_EQ(result_texts[0], test::kSyntheticFirstLevelCaption);
    EXPECT_TRUE(result_texts[1].starts_with("TIME ")) << result_texts[1];
    EXPECT_EQ(std::vector<std::string>(result_texts.begin() + 2, result_texts.end()),
              (std::vector<std::string>{test::kSyntheticSaveText, test::kSyntheticVehicleText,
                                        test::kSyntheticReplayText, test::kSyntheticLevelSelectText}));
    // The result is written through the save thread before the level select opens.
    const size_t result_at = test::line_start_of(won_leg, "\"state_lo\":134217728}");
    ASSERT_NE(result_at, std::string::npos);
    EXPECT_NE(won_leg.find("{\"event\":\"pak_saved\",\"operation\":\"write\"", result_at), std::string::npos) << won_leg;

    // Lost: the short level's timer runs out after its limit of real time,
    // the time-up window, the replay state's retry window answered by keys.
    ASSERT_TRUE(lost.level_select) << lost.trouble << "\n" << result.err.substr(lost.from);
    const std::string lost_leg = result.err.substr(lost.from);
    EXPECT_TRUE(lost.moved_to_short);
    EXPECT_TRUE(lost.short_level_chosen);
    EXPECT_TRUE(lost.playing);
    EXPECT_EQ(lost.start.level, test::kSyntheticShortLevel);
    EXPECT_TRUE(lost.failed);
    EXPECT_EQ(lost.at_failure.level, test::kSyntheticShortLevel);
    EXPECT_EQ(lost.at_failure.buildings_destroyed, 0u);
    // The level's clock counts the retraces the game's scheduler thread
    // handled: never more than the screen's, and fewer when a loaded machine
    // keeps that thread from some of them. It may start in the level's start,
    // which lasts longer on a slow run: so the limit passes no sooner than
    // its real time after the level's start began, and no later than twice
    // it after play began.
    EXPECT_GT(lost.level_start.vi, 0u);
    const double failed_after_start = static_cast<double>(lost.at_failure.vi - lost.level_start.vi) / 60.0;
    const double failed_after = static_cast<double>(lost.at_failure.vi - lost.start.vi) / 60.0;
    EXPECT_GE(failed_after_start, test::kSyntheticShortLevelTime / 10.0 - 2.0);
    EXPECT_LE(failed_after, 2.0 * test::kSyntheticShortLevelTime / 10.0);
    std::printf("the short level failed %.1f s after its start began, %.1f s after play began\n", failed_after_start,
                failed_after);
    EXPECT_TRUE(lost.time_up_shown) << "time_up.png over time_up_before.png";
    EXPECT_TRUE(lost.replay);
    EXPECT_TRUE(lost.retry_window);
    EXPECT_TRUE(lost.retry_shown) << "retry.png over retry_before.png";
    EXPECT_TRUE(lost.keys_answered_during_replay);
    EXPECT_TRUE(lost.quit_highlighted) << "retry_quit.png";
    expect_in_order(lost_leg, {kLevelSelect, kVehicleSelection, kLevelStart, kPlay, kLevelOver, kReplay, kLevelSelect});
    const std::vector<Request> lost_windows = shown_windows(lost_leg);
    // The time-up window asked for in play as the timer runs out, the retry window in the replay state.
    const std::vector<Request> lost_expected = {{test::kSyntheticTimeUpWindow, kPlay},
                                                {test::kSyntheticRetryWindow, kReplay}};
    EXPECT_TRUE(std::search(lost_windows.begin(), lost_windows.end(), lost_expected.begin(), lost_expected.end()) !=
                lost_windows.end())
        << lost_leg;
    EXPECT_EQ(test::requested_window_texts(lost_leg, test::kSyntheticTimeUpWindow),
              std::vector<std::string>{test::kSyntheticTimeUpText});
    EXPECT_EQ(test::requested_window_texts(lost_leg, test::kSyntheticRetryWindow),
              (std::vector<std::string>{test::kSyntheticTryAgainText, test::kSyntheticQuitText}));

    // Slot 1's record in the saved file, read through the Pak file's layout.
    const SavedSlot saved = saved_slot();
    ASSERT_EQ(saved.record.size(), SaveSlotRecord::kSize) << "no note of slot 1 in the saved file";
    EXPECT_TRUE(saved.whole) << "the save of the result did not finish";
    const std::vector<uint8_t>& slot = saved.record;
    // The first level is ranked by its time: the rank its rank times give the
    // time the result screen showed, before the story's step 12. The run's
    // time lies between the rank-3 and the rank-2 times, so that rank 2 is
    // what only the comparison with the table gives.
    const std::optional<unsigned> tenths = time_line_tenths(result_texts[1]);
    ASSERT_TRUE(tenths.has_value()) << result_texts[1];
    const uint8_t grade = slot[SaveSlotRecord::kLevelGrade + test::kSyntheticFirstLevel];
    EXPECT_LT(slot[SaveSlotRecord::kStoryStep], 12) << "the slot's stage";
    EXPECT_EQ(first_level_rank(*tenths), 2u) << result_texts[1] << " lies outside the rank-2 times";
    EXPECT_EQ(grade, first_level_rank(*tenths)) << result_texts[1];
    // The time is the level's clock at the second hit: the retraces the
    // game's scheduler thread counted unpaused since play began, six a
    // tenth. Like the short level's timer below, that is never more than the
    // screen's retraces over that stretch (the pause left out) and at least
    // half of them on a loaded machine.
    const std::optional<test::RetraceSpan> played =
        test::unpaused_play_retraces(test::gameplay_samples(result.err), test::kSyntheticFirstLevel);
    ASSERT_TRUE(played.has_value()) << "no play and end of the first level in the samples";
    std::printf("the first level's time: %u tenths, %.1f to %.1f unpaused seconds of play by the samples\n",
                *tenths, static_cast<double>(played->least) / 60.0, static_cast<double>(played->most) / 60.0);
    EXPECT_LE(*tenths, played->most / 6) << result_texts[1];
    EXPECT_GE(*tenths, played->least / 12) << result_texts[1];
    // The rank panel's part of the result screen is drawn over the background
    // (what it shows of the rank pictures is in "result_screen.png").
    std::printf("the rank panel: %.3f of its part drawn, rank colour %d (slot grade %u for %s)\n",
                won.result_screen.drawn, won.result_screen.rank ? static_cast<int>(*won.result_screen.rank) : -1, grade,
                result_texts[1].c_str());
    EXPECT_GE(won.result_screen.drawn, test::kRankPanelDrawn) << "result_screen.png";
    // The panel's rank picture is the one of the rank earned (the next
    // rank's smaller picture lies at three quarters of its alpha).
    EXPECT_EQ(won.result_screen.rank, std::optional<unsigned>(grade % 5)) << "result_screen.png";
    EXPECT_EQ(slot[SaveSlotRecord::kRecordVehicle + test::kSyntheticFirstLevel], 1) << "the record's vehicle";
    EXPECT_EQ(slot[SaveSlotRecord::kLevelGrade + test::kSyntheticShortLevel], 0) << "a lost level has no result";
    EXPECT_EQ(slot[SaveSlotRecord::kLevelGrade + test::kSyntheticIntroLevel], 5);
    // The points: a new slot has none, the intro level's rank 5 earns none,
    // and a rank of 1 to 4 as many; no award below twelve of them.
    const unsigned points = slot[SaveSlotRecord::kProgressPoints] << 8 | slot[SaveSlotRecord::kProgressPoints + 1];
    EXPECT_EQ(points, grade % 5u);
    EXPECT_EQ(slot[SaveSlotRecord::kRank], 0) << "no award";
    // The result screen stores the slot's money only after a level of kind 1
    // (the course levels, ranked by their share of the tallies); the first
    // level, of kind 4 and ranked by its time, leaves the new slot's 0.
    static_assert(test::kSyntheticFirstLevelKind != 1, "the first level is ranked by its time");
    EXPECT_EQ(word_at(slot, SaveSlotRecord::kMoneyTarget), 0u) << "a level of kind 4 stores no money";
    std::printf("slot 1: first level rank %u, %u points\n", grade, points);

    // A restart on the same data folder: the slot's row, the level select, the first level's record.
    const std::filesystem::path again = folder / "second_run";
    std::filesystem::create_directories(again);
    test::RecordRoad record;
    Closed second_end;
    {
        test::RunningProgram program = start(server);
        ASSERT_NO_FATAL_FAILURE(take_the_window(program, keyboard, server));
        const test::MainMenuArrival again_arrival = test::start_at_the_title(program, keyboard, server.display(), again);
        ASSERT_TRUE(again_arrival.menu_shown) << again_arrival.trouble << "\n" << program.err();
        record = test::show_the_first_levels_record(program, keyboard, server.display(), again);
        second_end = close(program, server);
    }
    const test::ProgramResult& second = second_end.result;
    std::printf("pictures in %s\n", folder.c_str());
    write_test_file(again / "second_run.log", second.err);
    expect_clean(second_end);
    ASSERT_TRUE(record.screen.shown) << record.trouble << "\n" << second.err.substr(record.from);
    const std::vector<std::string> rows = test::requested_window_texts(second.err, test::kSyntheticSlotWindow);
    ASSERT_FALSE(rows.empty()) << second.err;
    EXPECT_EQ(rows.front(), std::string("1. ") + test::kSlotRoadName);
    // The slot screens' ticker line tells the slot's progress as the saved
    // file holds it: its levels at ranks 3, 2 and 1, its money and its awards.
    const std::vector<std::string> tickers = test::ticker_texts(second.err.substr(record.from), 0);
    ASSERT_FALSE(tickers.empty()) << "no ticker text of slot 1:\n" << second.err.substr(record.from);
    EXPECT_EQ(tickers.front(), saved_ticker_line(slot)) << "slot_menu.png";
    EXPECT_TRUE(record.level_select_shown);
    std::printf("the record's rank panel: %.3f of its part drawn, rank colour %d\n", record.screen.drawn,
                record.screen.rank ? static_cast<int>(*record.screen.rank) : -1);
    EXPECT_EQ(record.screen.rank, std::optional<unsigned>(grade % 5)) << "record.png: the saved rank";
    EXPECT_GE(record.screen.drawn, test::kRankPanelDrawn) << "record.png";
    const std::string record_leg = second.err.substr(record.from);
    expect_in_order(record_leg, {kLevelSelect, kRecord});
    // The record's screen asks for the result screen's window before its
    // tally prints the name and the time lines (they show in "record.png").
    const std::vector<std::string> record_texts = test::requested_window_texts(record_leg, test::kSyntheticLevelEndWindow);
    ASSERT_EQ(record_texts.size(), 6u) << record_leg;
    EXPECT_EQ(std::vector<std::string>(record_texts.begin() + 2, record_texts.end()),
              (std::vector<std::string>{test::kSyntheticSaveText, test::kSyntheticVehicleText,
                                        test::kSyntheticReplayText, test::kSyntheticLevelSelectText}));
    // The record's time line, read back from the saved file, shows as the
    // result screen's did (the trace's time line above).
    ASSERT_TRUE(won.result_screen.picture && record.screen.picture);
    EXPECT_TRUE(test::same_text_at(*record.screen.picture, *won.result_screen.picture, test::kResultTimeLine))
        << "record.png shows another time line than result_screen.png's " << result_texts[1];
}

}  // namespace
}  // namespace qv::whole_game_run_test
