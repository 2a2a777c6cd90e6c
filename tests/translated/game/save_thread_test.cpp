#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/guest/save_markers.h"
#include "core/hooks/runtime_waits.h"
#include "host/pak/game_save_note.h"
#include "host/pak/pak_state.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queues.h"
#include "runtime/queued_message.h"
#include "runtime/runtime_state.h"
#include "runtime/semaphore.h"
#include "runtime/thread_locals.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/runtime_scenario.h"
#include "tests/support/temp_dir.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using Lines = std::vector<std::string>;

constexpr uint32_t kResultFormat = 0x8020F168;
constexpr uint32_t kReplyWord = 0x80500000;
constexpr uint32_t kReply = SaveThread::kReplyFlag;
constexpr int32_t kDataCheck = 451458;

// The real save thread with faked handlers, over the runtime: the game's
// main thread (its real record, priority 10) starts it and posts requests,
// an idle thread delivers the retraces, which the test posts to the retrace
// queue one per attempt, up to a limit. A retrace goes out only once the save
// thread waits for it and a game thread that asked waits for its reply, as
// on the console, where a frame is long; however slowly the host schedules
// the threads, every attempt then sees the same state. What happened is one log: each
// attempt as "code -> result", each drawn window, each marker write and
// each reply the main thread took.
class SaveScenario {
public:
    // With `real_save_code` only the scheduler's registration is faked (and
    // the text length the name conversion uses, which the rendering code owns).
    explicit SaveScenario(int attempt_limit, bool real_save_code = false)
        : ram_(s_.rdram()), attempt_limit_(attempt_limit) {
        calls_.on("func_80270E50", 5);
        print_ = std::make_unique<qv::GuestFake>("func_8029A7E4", [this](uint8_t*, GuestCpuContext* c) {
            if (c->u32(qv::reg::a0) != kResultFormat) return;
            s_.log(std::to_string(c->u32(qv::reg::a1)) + " -> " + std::to_string(c->s32(qv::reg::a2)));
            attempted_.signal();
        });
        if (real_save_code) {
            calls_.on("func_8025B300", 1).effect([](uint8_t* r, GuestCpuContext* c) {
                c->set_u32(qv::reg::v0, static_cast<uint32_t>(qv::read_guest_string(r, c->u32(qv::reg::a0)).size()));
            });
            return;
        }
        calls_.on({{"func_801F74B0", 1}, {"func_801EE398", 1}, {"func_801F6AF4", 4}});
        calls_.on("func_801EE398").effect([this](uint8_t*, GuestCpuContext* c) {
            s_.log("window " + std::to_string(c->u32(qv::reg::a0)));
        });
        calls_.on("func_801F6AF4").effect([this](uint8_t*, GuestCpuContext* c) {
            s_.log("marker " + std::to_string(c->u32(qv::reg::a0)) +
                   (c->u32(qv::reg::a2) == qv::kSaveInProgressMarkerWords.first ? " in progress" : " complete"));
        });
    }

    // A handler's results, attempt by attempt, the last one repeating.
    CallRecorder::Callee& handler(const char* name, int words) { return calls_.on(name, words); }
    uint8_t* ram() { return ram_; }
    void log(const std::string& line) { s_.log(line); }

    void start_controllers() { qv::call_guest(ram_, &ctx_, func_8028A370); }
    void post(uint32_t word) {
        qv::call_guest(ram_, &ctx_, osSendMesg, SaveThread::kRequestQueue, word, 1u);
    }
    int32_t ask(uint32_t word) {
        asking_ = true;
        post(word);
        qv::call_guest(ram_, &ctx_, osRecvMesg, SaveThread::kReplyQueue, kReplyWord, 1u);
        asking_ = false;
        const int32_t result = qv::read_s32(ram_, kReplyWord);
        s_.log("reply " + std::to_string(result));
        return result;
    }

    // Runs the main thread's body (after it started the save thread) until
    // it returns or the attempts reach the limit; then the log, up to the
    // last attempt when the limit ended it.
    Lines run(const std::function<void(SaveScenario&)>& body, const std::function<void()>& low = nullptr) {
        s_.create(1, 1, [this] { guestos::run_idle_loop(ram_); });
        if (low) s_.create(4, 5, [this, low] { low(); s_.finish(); guestos::test::GuestScenario::park(); });
        s_.create_at(GameThreads::kMain, 3, 10, [this, body, low] {
            guestos::start_thread(ram_, guestos::test::GuestScenario::thread(1));
            if (low) guestos::start_thread(ram_, guestos::test::GuestScenario::thread(4));
            func_801F57B0(ram_, &ctx_);
            body(*this);
            s_.finish();
            guestos::test::GuestScenario::park();
        });
        std::thread([this] {
            for (int attempt = 1;; ++attempt) {
                attempted_.wait();
                if (attempt >= attempt_limit_) {
                    limit_reached_ = true;
                    s_.finish();
                    return;
                }
                if (!wait_until_settled()) return;
                guestos::post_external_message(SaveThread::kRetraceQueue, 0, false, guestos::kEventVi);
            }
        }).detach();
        guestos::start_thread(ram_, GameThreads::kMain);
        s_.wait_finished();
        over_ = true;
        Lines log = s_.events();
        if (limit_reached_) {  // what the last attempt went on to do is still under way
            auto last = std::find_if(log.rbegin(), log.rend(), [](const std::string& l) { return l.find(" -> ") != l.npos; });
            log.erase(last.base(), log.end());
        }
        return log;
    }

private:
    // Until the save thread waits for the next retrace and a game thread that
    // asked waits for its reply; false once the scenario is over.
    bool wait_until_settled() {
        const auto waiting = [this](uint32_t queue, uint32_t thread) {
            return qv::read_u32(ram_, queue + qv::os_mesg_queue::kWaitingReceivers) == thread;
        };
        while (!waiting(SaveThread::kRetraceQueue, SaveThread::kThread) ||
               (asking_ && !waiting(SaveThread::kReplyQueue, GameThreads::kMain))) {
            if (over_) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    guestos::test::GuestScenario s_;
    uint8_t* ram_;
    int attempt_limit_;
    GuestCpuContext ctx_ = GuestCpuContext::fresh(0x80430000);
    CallRecorder calls_;
    std::unique_ptr<qv::GuestFake> print_;
    guestos::Semaphore attempted_;
    std::atomic<bool> limit_reached_{false};
    std::atomic<bool> asking_{false};
    std::atomic<bool> over_{false};
};

// A scenario lives to the end of its process: its guest threads never end.
SaveScenario& make_scenario(int attempt_limit, bool real_save_code = false) {
    return *new SaveScenario(attempt_limit, real_save_code);
}

void in_scenario(const std::function<void()>& body) {
    guestos::test::in_own_process([&] {
        guestos::mark_game_thread();
        body();
    });
}

// Code 22 synchronises: one attempt, one retrace, reply 0. A request without
// the reply flag is served but answers nothing.
TEST(SaveThreadScenario, OnlyFlaggedRequestsReply) {
    in_scenario([] {
        SaveScenario& save = make_scenario(10);
        const Lines log = save.run([](SaveScenario& s) {
            s.post(22);
            EXPECT_EQ(s.ask(kReply | 22), 0);
            EXPECT_EQ(qv::read_u32(s.ram(), SaveThread::kReplyQueue + qv::os_mesg_queue::kValidCount), 0u);
        });
        EXPECT_EQ(log, (Lines{"22 -> 0", "22 -> 0", "reply 0"}));
    });
}

// Code 16 is done before its one call, whatever the probe answers.
TEST(SaveThreadScenario, EepromProbeTakesOneAttempt) {
    in_scenario([] {
        SaveScenario& save = make_scenario(10);
        save.handler("osEepromProbe", 1).returns(1);
        const Lines log = save.run([](SaveScenario& s) { EXPECT_EQ(s.ask(kReply | 16), 1); });
        EXPECT_EQ(log, (Lines{"16 -> 1", "reply 1"}));
    });
}

// Code 19 is the fatal code: four retries without a window, then the fatal
// state for good, with no marker (it names no slot) and no reply.
TEST(SaveThreadScenario, CodeNineteenEndsInTheFatalState) {
    in_scenario([] {
        SaveScenario& save = make_scenario(8);
        const Lines log = save.run([](SaveScenario& s) { s.ask(kReply | 19); });
        EXPECT_EQ(log, Lines(8, "19 -> 10"));
    });
}

// No Pak while the pending state needs one: window 91 every retrace while
// the game thread waits, until the pending state lets the request go.
TEST(SaveThreadScenario, NoPakKeepsThePakWindowUpWhileTheGameWaits) {
    in_scenario([] {
        SaveScenario& save = make_scenario(10);
        save.handler("func_801F5FE4", 0).returns(1).effect([](uint8_t* r, GuestCpuContext*) {
            static int calls = 0;
            if (++calls == 5) gGameStatePendingHi.set(r, 0x200000);
        });
        const Lines log = save.run([](SaveScenario& s) {
            gWindowState.set(s.ram(), 2);
            EXPECT_EQ(s.ask(kReply | 15), 1);
            EXPECT_EQ(gWindowState.get(s.ram()), 1);
            EXPECT_EQ(gWindowCurrentId.get(s.ram()), -1);
        });
        // The first attempt runs inside the game thread's send, before it waits.
        EXPECT_EQ(log, (Lines{"15 -> 1", "15 -> 1", "window 91", "15 -> 1", "window 91", "15 -> 1", "window 91",
                              "15 -> 1", "reply 1"}));
    });
}

// A slot read that keeps failing: four silent retries, then the in-progress
// marker for the slot and the fatal window, 92 for bad data, 93 for a failed
// data check.
TEST(SaveThreadScenario, RepeatedFailuresMarkTheSlotAndShowTheFatalWindow) {
    for (const auto& [result, window] : {std::pair{6, "92"}, std::pair{kDataCheck, "93"}}) {
        SCOPED_TRACE(result);
        const int32_t r = result;
        const std::string w = window;
        in_scenario([r, w] {
            SaveScenario& save = make_scenario(7);
            save.handler("func_801F6264", 2).returns(static_cast<uint32_t>(r));
            const Lines log = save.run([](SaveScenario& s) { s.ask(kReply | 1 << 16 | 6); });
            const std::string attempt = "6 -> " + std::to_string(r);
            EXPECT_EQ(log, (Lines{attempt, attempt, attempt, attempt, attempt, "marker 1 in progress", "19 -> 10",
                                  "window " + w, "19 -> 10"}));
        });
    }
}

// The fatal path marks only a slot: a failing note-state read (its first
// argument a note number) enters the fatal state without a marker.
TEST(SaveThreadScenario, FatalPathWritesNoMarkerForANoteNumber) {
    in_scenario([] {
        SaveScenario& save = make_scenario(6);
        save.handler("func_801F6ED4", 1).returns(6);
        const Lines log = save.run([](SaveScenario& s) { s.ask(kReply | 2 << 16 | 17); });
        EXPECT_EQ(log, (Lines{"17 -> 6", "17 -> 6", "17 -> 6", "17 -> 6", "17 -> 6", "19 -> 10"}));
    });
}

TEST(SaveThreadScenario, AFullPakLowersTheFileLimit) {
    in_scenario([] {
        SaveScenario& save = make_scenario(10);
        save.handler("func_801F6160", 1).returns(7);
        const Lines log = save.run([](SaveScenario& s) {
            gSaveFileLimit.set(s.ram(), 4);
            EXPECT_EQ(s.ask(kReply | 2 << 16 | 3), 7);
            EXPECT_EQ(gSaveFileLimit.get(s.ram()), 2);
        });
        EXPECT_EQ(log, (Lines{"3 -> 7", "reply 7"}));
    });
}

// An inconsistent file system: the request goes back into the queue with
// its reply flag, the file-system check runs next, and the reply comes when
// the reposted request ends.
TEST(SaveThreadScenario, InconsistentPakRepostsTheRequestBehindACheck) {
    in_scenario([] {
        SaveScenario& save = make_scenario(10);
        save.handler("func_801F6264", 2).returns({3, 0});
        save.handler("osPfsChecker", 1);
        const Lines log = save.run([](SaveScenario& s) { EXPECT_EQ(s.ask(kReply | 1 << 16 | 6), 0); });
        EXPECT_EQ(log, (Lines{"6 -> 3", "18 -> 0", "6 -> 0", "reply 0"}));
    });
}

// After a pre-reset the thread takes the request but never handles it, and
// waits without keeping lower priorities from running.
TEST(SaveThreadScenario, APendingResetBlocksTheThreadWithoutStarvingOthers) {
    in_scenario([] {
        SaveScenario& save = make_scenario(10);
        SaveScenario* scenario = &save;
        const Lines log = save.run(
            [](SaveScenario& s) {
                gResetPending.set(s.ram(), 1);
                s.ask(kReply | 22);
            },
            [scenario] {
                scenario->log("low priority ran");
                EXPECT_EQ(qv::read_u32(scenario->ram(), SaveThread::kRequestQueue + qv::os_mesg_queue::kValidCount), 0u);
            });
        EXPECT_EQ(log, Lines{"low priority ran"});
    });
}

// A whole save of slot 0 on the real save thread over the real Pak bridges:
// the writes between the two markers are held back, the completion marker
// commits them to "controller-pak.bin" at once.
TEST(SaveThreadScenario, ASaveReachesThePakFileOnlyWithItsCompletionMarker) {
    in_scenario([] {
        qv::test::TempDir dir;
        qv::load_controller_pak(dir.path());
        guestos::runtime().input.get_connected_device_info = [](int controller) {
            guestos::ConnectedDeviceInfo info;
            if (controller == 0) info.device_kind = 1, info.pak_kind = 1;
            return info;
        };
        SaveScenario& save = make_scenario(1000, true);
        uint8_t* ram = save.ram();
        for (uint32_t j = 0; j < 69; ++j) {
            qv::write_u8(ram, SaveNote::kCharTable + j, static_cast<uint8_t>(j == 0 ? 0 : j < 27 ? 'A' + j - 1 : '0' + j % 10));
        }
        const std::string name = "SAVE";
        for (uint32_t k = 0; k < name.size(); ++k) qv::write_u8(ram, SaveNote::kGameName + k, static_cast<uint8_t>(name[k]));
        qv::set_game_save_name(qv::pak_game_name_from_guest(ram));  // as start-up does
        for (uint32_t i = 0; i < 252; ++i) qv::write_u8(ram, SaveSlotRecord::at(0) + i, static_cast<uint8_t>(i * 5 + 1));
        const std::filesystem::path file = dir / "controller-pak.bin";

        save.run([&file](SaveScenario& s) {
            s.start_controllers();  // as the game start-up does before any save request
            EXPECT_EQ(s.ask(kReply | 1), 0);
            testing::internal::CaptureStderr();
            EXPECT_EQ(s.ask(kReply | 3), 0);  // the note of slot 0
            EXPECT_NE(testing::internal::GetCapturedStderr().find("\"pak_saved\""), std::string::npos);
            const std::vector<uint8_t> before = qv::test::read_test_file(file);
            for (const uint32_t word : {20u, 7u, 2u << 8 | 9u, 2u << 8 | 13u}) {
                SCOPED_TRACE(word);
                testing::internal::CaptureStderr();
                EXPECT_EQ(s.ask(kReply | word), 0);
                EXPECT_NE(testing::internal::GetCapturedStderr().find("\"pak_staged\""), std::string::npos);
                EXPECT_EQ(qv::test::read_test_file(file), before);
            }
            testing::internal::CaptureStderr();
            EXPECT_EQ(s.ask(kReply | 21), 0);
            EXPECT_NE(testing::internal::GetCapturedStderr().find("\"pak_saved\""), std::string::npos);
        });

        const qv::PakNoteSlots slots = qv::make_controller_pak_file(dir.path()).load();
        const auto note = std::find_if(slots.begin(), slots.end(), [](const auto& n) { return n && qv::is_game_save_note(*n); });
        ASSERT_NE(note, slots.end());
        const std::vector<uint8_t>& data = (*note)->data;
        for (uint32_t i = 0; i < 252; ++i) ASSERT_EQ(data[i], static_cast<uint8_t>(i * 5 + 1)) << i;
        EXPECT_TRUE(std::equal(qv::kSaveCompletionMarker.begin(), qv::kSaveCompletionMarker.end(), data.begin() + 3552));
    });
}

}  // namespace
