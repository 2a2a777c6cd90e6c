// A scripted save thread for front-end tests, on the synchronous queue fakes:
// every SaveRequest word sent to the request queue is recorded and taken at
// once; a request whose reply flag (bits 24-31) is set gets the next scripted
// word on the reply queue (the last one repeating; 0 when none is scripted),
// where the sender's osRecvMesg finds it. A test may give the requests an
// effect on guest memory (what the save device would read into it), run
// before the reply is queued. Sends to other queues are queued as the fakes
// queue them.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/guest/guest_registry.h"
#include "tests/support/call_recorder.h"
#include "tests/support/sync_message_fakes.h"

namespace qv::test {

class ScriptedSaveThread {
public:
    explicit ScriptedSaveThread(CallRecorder* recorder = nullptr);
    ScriptedSaveThread(const ScriptedSaveThread&) = delete;
    ScriptedSaveThread& operator=(const ScriptedSaveThread&) = delete;

    // The reply words, in turn.
    ScriptedSaveThread& replies(std::initializer_list<uint32_t> words);
    // Runs for every request word received, before its reply.
    ScriptedSaveThread& on_request(std::function<void(uint8_t* rdram, uint32_t word)> effect);
    // The request words received, in order.
    const std::vector<uint32_t>& requests() const { return requests_; }
    SyncMessageFakes& queues() { return queues_; }

private:
    void send(uint8_t* rdram, GuestCpuContext* ctx);

    CallRecorder* recorder_;
    SyncMessageFakes queues_;
    std::vector<uint32_t> requests_;
    std::vector<uint32_t> replies_;
    size_t next_reply_ = 0;
    std::function<void(uint8_t*, uint32_t)> effect_;
    GuestFake send_;
};

}  // namespace qv::test
