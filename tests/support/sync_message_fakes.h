// Synchronous stand-ins for cartridge DMA and the message queues, for game
// code tested without the runtime's threads. osPiStartDma copies the bytes
// from the image qv::set_process_rom installed (the bridge's bounds, ending in
// "dma_bounds") and only then counts one message for its reply queue;
// osSendMesg counts its message; osRecvMesg takes the oldest one, and a
// blocking receive from an empty queue fails the test and throws
// EmptyQueueReceive, since nothing could ever wake it. Every call is recorded
// in the call recorder's form, and also noted in a CallRecorder when one is
// given, so that golden lists interleave these calls with the other callees.
// The fakes replace any fake installed on these names before them.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "core/guest/guest_registry.h"
#include "tests/support/call_recorder.h"

namespace qv::test {

struct EmptyQueueReceive : std::exception {
    const char* what() const noexcept override { return "blocking receive from an empty queue"; }
};

class SyncMessageFakes {
public:
    explicit SyncMessageFakes(CallRecorder* recorder = nullptr);
    SyncMessageFakes(const SyncMessageFakes&) = delete;
    SyncMessageFakes& operator=(const SyncMessageFakes&) = delete;

    // Messages waiting on a queue.
    size_t pending(uint32_t queue) const;
    // A queue that holds at most `count` messages: a non-blocking send to it
    // when full returns -1 (a blocking one fails the test, as nothing could free it).
    void set_capacity(uint32_t queue, size_t count) { capacity_[queue] = count; }
    // Messages put on or taken from a queue by a test's stand-in for another thread.
    void push(uint32_t queue, uint32_t message) { queues_[queue].push_back(message); }
    uint32_t take(uint32_t queue);
    std::vector<std::string> lines() const { return lines_; }
    void clear_lines() { lines_.clear(); }

private:
    void record(std::string line);
    void start_dma(uint8_t* rdram, GuestCpuContext* ctx);
    void receive(uint8_t* rdram, GuestCpuContext* ctx);
    void send(uint8_t* rdram, GuestCpuContext* ctx);

    CallRecorder* recorder_;
    std::vector<std::string> lines_;
    std::map<uint32_t, std::deque<uint32_t>> queues_;
    std::map<uint32_t, size_t> capacity_;
    GuestFake dma_;
    GuestFake receive_;
    GuestFake send_;
};

}  // namespace qv::test
