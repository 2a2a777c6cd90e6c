// A fixture for the vehicle type modules: every shared routine they call
// recorded by a CallRecorder (register-convention callees with no argument
// words), the part-animation channel accessors acting on the channel records
// in guest memory and noting one line each in the same list, and the fake
// sound player.
//
// Channel lines: "start(5, 2)", "stop(31)", "rewind(0)", "key(2, 1, 0.5)",
// "speed(1, 7)", "direction(1, 0)", "mode(1, 1)", "sub_part(1, 1, 0.5)",
// "blend(1, 3)"; reads are not noted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/fake_sound_player.h"
#include "tests/support/guest_fixture.h"

namespace qv::test {

class ModuleTest : public GuestTest {
protected:
    static constexpr uint32_t kModel = 0x80450000;  // a model data block with its offset words
    static constexpr uint32_t kMatrixOffset = 0x40;
    static constexpr uint32_t kHeap = 0x80460000;

    ModuleTest();
    ~ModuleTest() override;

    // The channel record of a table.
    static uint32_t channel(uint32_t table, uint32_t index) { return table + 24 * index; }
    void set_running(uint32_t table, uint32_t index, bool running);
    bool running(uint32_t table, uint32_t index);
    void set_key(uint32_t table, uint32_t index, uint8_t key);

    // Recorded lines that start with `prefix`.
    std::vector<std::string> lines_with(const std::string& prefix) const;
    bool called(const std::string& name) const;
    // The sound player's play events without their instances: "play(78)".
    std::vector<std::string> sound_plays() const;
    // Runs a module entry over canaries in every general register (a0 = a
    // snapshot address, s2 = the model data) and expects each one back but
    // sp, at, k0, k1 and those the entry names as its results.
    void expect_entry_keeps_registers(const char* name, GuestFunction* entry, const std::vector<int>& changes);

    CallRecorder calls_;
    std::unique_ptr<FakeSoundPlayer> sounds_;

private:
    std::vector<std::unique_ptr<GuestFake>> channels_;
};

}  // namespace qv::test
