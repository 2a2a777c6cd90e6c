// A synthesizer built in guest memory as the game builds it, over game data
// seeded by the test (pan gains, microsecond divisors, one-cent ratios, the
// resampler's clamp, the rate fraction scale and the effect divisors), with
// the DMA-new callback, the per-voice DMA routine and a player's handler
// standing at lookup addresses whose functions the fixture fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/audio_command_encoder.h"
#include "tests/support/guest_fixture.h"

namespace qv::test {

// The game data the synthesizer reads, seeded with values the tests can follow:
// pan gains falling from 32767 (index 0) to 0 (index 127), one million
// microseconds per second, the one-cent ratios, a ratio clamp just below 2, a
// rate fraction scale of 65536 and effect divisors of 1000.
void seed_synth_game_data(uint8_t* rdram);

// ADPCM frames of noise with modest scales, so that decoded signals stay in range.
std::vector<uint8_t> adpcm_noise(uint32_t bytes, uint32_t seed);

class SynthTest : public GuestTest {
public:  // the addresses, for benchmarks that build the same synthesizer
    static constexpr uint32_t kHeap = 0x80367718;
    static constexpr uint32_t kHeapBase = 0x80370C80;
    static constexpr uint32_t kHeapBytes = 0x2A280;
    static constexpr uint32_t kGlobals = 0x803682A8;  // the synthesizer is its first member
    static constexpr uint32_t kConfig = 0x80200000;
    static constexpr uint32_t kEffectTable = 0x80200100;
    static constexpr uint32_t kPlayer = 0x80200400;
    static constexpr uint32_t kVoices = 0x80200800;  // client voices, 28 bytes each
    static constexpr uint32_t kWaves = 0x80201000;   // wave tables, books and loops built by tests
    static constexpr uint32_t kSamples = 0x80210000;
    static constexpr uint32_t kCommands = 0x80240000;
    static constexpr uint32_t kCount = 0x8023FFF0;
    static constexpr uint32_t kOutput = 0x80250000;
    static constexpr uint32_t kMixGain = 0x80307A20;

    // Stand-in functions for the callbacks (any lookup address serves).
    static constexpr uint32_t kDmaNew = 0x802683E0;
    static constexpr uint32_t kDma = 0x80268664;
    static constexpr uint32_t kHandler = 0x802688C4;

protected:

    SynthTest();
    ~SynthTest() override;

    // alInit over a configuration with `voices` physical voices, `updates`
    // update records, the effect type and 22050 Hz.
    void build(int voices, int updates = 128, uint8_t fx_type = 0);

    uint32_t synth() const { return kGlobals; }
    uint32_t voice(int i) const { return kVoices + 28 * static_cast<uint32_t>(i); }
    // The physical voices in construction order (voice 0 first).
    uint32_t pvoice(int i) const { return pvoices_ + 220 * static_cast<uint32_t>(i); }
    uint32_t mixer(int i) const { return pvoice(i) + 0x8C; }
    uint32_t resampler(int i) const { return pvoice(i) + 0x58; }
    uint32_t loader(int i) const { return pvoice(i) + 0x10; }
    int16_t mix_gain(uint32_t i) { return read_s16(rdram(), kMixGain + 2 * i); }

    // Binds the client voice i at a priority; returns alSynAllocVoice's result.
    int alloc_voice(int i, int16_t priority);

    // A wave table at kWaves + 0x100 x slot: ADPCM (book of order 2, 1 predictor)
    // or raw, its data at `base`, with a loop (start, end, count) when count != 0.
    uint32_t adpcm_table(int slot, uint32_t base, int32_t len, uint32_t loop_start = 0, uint32_t loop_end = 0,
                         uint32_t loop_count = 0);
    uint32_t raw_table(int slot, uint32_t base, int32_t len, uint32_t loop_start = 0, uint32_t loop_end = 0,
                       uint32_t loop_count = 0);

    // What the DMA routine returns for an address (default: its physical address).
    std::function<uint32_t(uint32_t address, int32_t bytes)> dma = [](uint32_t address, int32_t) {
        return address & 0x1FFFFFFF;
    };
    // The player handler's body: returns microseconds until its next call.
    std::function<int32_t(uint32_t player)> handler = [](uint32_t) { return 1000000; };
    std::vector<uint32_t> handled;  // the players whose handler ran, in order
    // A player at `player` using the handler stand-in, added to the synthesizer.
    void add_player(uint32_t player);
    struct DmaRequest {
        uint32_t address;
        int32_t bytes;
        friend bool operator==(const DmaRequest&, const DmaRequest&) = default;
    };
    std::vector<DmaRequest> dma_requests;  // what the DMA routine was asked for

    // alAudioFrame into kCommands and kOutput; returns the commands it wrote.
    std::vector<AudioCommand> frame(int32_t samples);
    uint32_t frame_end = 0;

private:
    uint32_t pvoices_ = 0;
    std::vector<std::unique_ptr<GuestFake>> fakes_;
};

// Golden command helpers for the synthesizer's own words.
AudioCommand segment_command();

}  // namespace qv::test
