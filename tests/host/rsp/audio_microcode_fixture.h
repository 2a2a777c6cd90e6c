// DMEM fixtures for the audio microcode: the synthetic microcode data loaded at 0, the
// rest of DMEM zero, a command list in guest memory and helpers for 16-bit samples.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/guest/guest_memory.h"
#include "host/rsp/audio_microcode.h"
#include "host/rsp/rsp_dmem.h"
#include "tests/support/audio_command_encoder.h"
#include "tests/support/audio_microcode_data.h"
#include "tests/support/audio_task.h"
#include "tests/support/guest_fixture.h"

namespace qv::test {

using namespace qv::audio_command;

inline constexpr uint32_t kBufferBase = 0x5C0;

// The arithmetic the models of the commands share: a clamp to 16 bits, and the mix of a
// sample into an output, out x K6 + in x gain, rounded and clamped.
inline int16_t sat16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }
inline int16_t mix(int16_t out, int16_t in, int16_t gain, int16_t k6) {
    return sat16((2 * int64_t{out} * k6 + 0x8000 + 2 * int64_t{in} * gain) >> 16);
}

class AudioMicrocodeTest : public GuestTest {
protected:
    static constexpr uint32_t kList = 0x80300000;

    void SetUp() override {
        for (uint32_t a = 0; a < kRspDmemSize; ++a) rsp::dmem_byte(a) = 0;
        data.load_dmem();
    }

    // Runs the commands on DMEM as the test left it (the data segment is not reloaded).
    uint32_t run(std::initializer_list<AudioCommand> commands) {
        AudioCommandList list;
        for (const AudioCommand& command : commands) list << command;
        return run(list);
    }
    uint32_t run(const AudioCommandList& list) {
        list.write(rdram(), kList);
        return run_list(kList, list.bytes());
    }
    uint32_t run_list(uint32_t list, uint32_t bytes) {
        rsp::sw(0xFF0, 0, list & 0x1FFFFFFF);
        rsp::sw(0xFF4, 0, bytes);
        return quarvak_audio_rsp(rdram(), 0);
    }

    // The parameter area as A_SETBUFF leaves it (offsets from the buffer base).
    static void set_buffers(uint32_t in, uint32_t out, uint32_t count) {
        rsp::sh(0x360, 0, in + kBufferBase);
        rsp::sh(0x362, 0, out + kBufferBase);
        rsp::sh(0x364, 0, count);
    }

    static void put_samples(uint32_t dmem, const std::vector<int16_t>& samples) {
        for (size_t i = 0; i < samples.size(); ++i)
            rsp::sh(dmem + 2 * static_cast<uint32_t>(i), 0, static_cast<uint16_t>(samples[i]));
    }
    static std::vector<int16_t> samples(uint32_t dmem, uint32_t count) {
        std::vector<int16_t> out;
        for (uint32_t i = 0; i < count; ++i) out.push_back(static_cast<int16_t>(rsp::lhu(dmem + 2 * i, 0)));
        return out;
    }
    static std::vector<uint8_t> dmem_bytes(uint32_t dmem, uint32_t count) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < count; ++i) out.push_back(rsp::dmem_byte(dmem + i));
        return out;
    }
    static std::array<uint8_t, kRspDmemSize> dmem_image() {
        std::array<uint8_t, kRspDmemSize> image{};
        for (uint32_t a = 0; a < kRspDmemSize; ++a) image[a] = rsp::dmem_byte(a);
        return image;
    }

    void seed_samples(uint32_t address, const std::vector<int16_t>& values) {
        for (size_t i = 0; i < values.size(); ++i)
            write_s16(rdram(), address + 2 * static_cast<uint32_t>(i), values[i]);
    }
    std::vector<int16_t> guest_samples(uint32_t address, uint32_t count) {
        std::vector<int16_t> out;
        for (uint32_t i = 0; i < count; ++i) out.push_back(read_s16(rdram(), address + 2 * i));
        return out;
    }

    AudioMicrocodeData data;
};

}  // namespace qv::test
