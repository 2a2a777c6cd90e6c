// A State with its RDP over a zeroed guest RAM, on a workload ring with no
// threads and default configurations: what the RDP tests draw and load with.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/base/application_configuration.h"
#include "renderer/base/user_configuration.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/state.h"
#include "tests/support/guest_fixture.h"

namespace Kiln::test {

class RDPFixture : public qv::test::GuestTest {
protected:
    static constexpr uint8_t kFill = 3;  // cycle types in other mode H bits 20-21
    static constexpr uint8_t kCopy = 2;

    RDPFixture() : state(rdram(), &miInterrupt, nullptr) {
        interpreter.state = &state;
        state.ext.interpreter = &interpreter;
        state.ext.workloadQueue = &queue;
        state.ext.emulatorConfig = &emulatorConfig;
        state.ext.enhancementConfig = &enhancementConfig;
        state.ext.userConfig = &userConfig;
        emulatorConfig.copyWithGPU = false;
        rdp().setColorImage(0, 2, 320, 0x100000);
        state.drawStateChanges.clear();
    }

    RDP& rdp() { return *state.rdp; }
    Workload& workload() { return queue.workloads[queue.writeCursor]; }
    void setCycleType(uint32_t cycle) { rdp().setOtherMode(cycle << 20, 0); }
    // The draw calls of the current pair's last projection, after closing the open one.
    const DrawCall& lastDrawCall() {
        state.flush();
        WorkloadFramebufferPair& pair = workload().framebufferPairs[workload().currentFramebufferPairIndex()];
        const Projection& projection = pair.lastProjection();
        return projection.drawCalls[projection.drawCallCount - 1];
    }
    // Guest bytes seeded at a guest RAM offset in the guest's byte order.
    void seedPattern(uint32_t offset, uint32_t count, uint32_t seed) {
        std::vector<uint8_t> bytes(count);
        for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
        seed_bytes(qv::kGuestBase + offset, bytes);
    }

    uint32_t miInterrupt = 0;
    WorkloadQueue queue;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    UserConfiguration userConfig;
    Interpreter interpreter;
    State state;
};

}  // namespace Kiln::test
