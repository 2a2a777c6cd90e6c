#include "renderer/hle/state.h"

#include <gtest/gtest.h>

#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/workload.h"

namespace {

using Kiln::Projection;
using Kiln::Workload;

// The State's draw-call bookkeeping on a workload ring with no threads.
class StateDrawCalls : public ::testing::Test {
protected:
    StateDrawCalls() : state(nullptr, nullptr) {
        state.workloadQueue = &queue;
        workload().addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        workload().framebufferPairs[0].addProjection(Projection::Perspective, 1);
        state.drawStateChanges.clear();
    }
    Workload& workload() { return queue.workloads[queue.writeCursor]; }
    // A triangle as the primitive paths add it.
    void triangle() {
        state.checkDrawState();
        state.drawStateChanges.clear();  // what loading the state does to the mask
        state.drawCall.triangleCount += 1;
    }
    const Projection& projection() { return workload().framebufferPairs[0].projections[0]; }

    Kiln::WorkloadQueue queue;
    Kiln::State state;
};

TEST_F(StateDrawCalls, TrianglesShareADrawUntilAChange) {
    triangle();
    triangle();
    state.updateDrawStatusAttribute(Kiln::DrawStateChange::PrimColor);
    triangle();
    state.flush();
    ASSERT_EQ(projection().drawCallCount, 2u);
    EXPECT_EQ(projection().drawCalls[0].triangleCount, 2u);
    EXPECT_EQ(projection().drawCalls[1].triangleCount, 1u);
    EXPECT_EQ(projection().drawCalls[1].callIndex, 1u);
    // Each draw keeps the mask that closed it.
    EXPECT_EQ(projection().drawCalls[0].drawStateChanges, 1u << 12);
    EXPECT_EQ(projection().drawCalls[1].drawStateChanges, 0u);
    EXPECT_EQ(workload().drawCallCount, 2u);

    state.flush();  // a flush after a flush does nothing
    EXPECT_EQ(projection().drawCallCount, 2u);
    EXPECT_EQ(workload().drawCallCount, 2u);
}

TEST_F(StateDrawCalls, MarkersListTheirDrawsAndVertexTestsCountIndices) {
    int marker = 0;
    state.beginExtendedMarker(&marker);
    triangle();
    state.drawCall.vertexTestMode = 1;
    state.flush();
    state.drawCall.vertexTestMode = 0;
    triangle();
    triangle();
    state.endExtendedMarker();
    ASSERT_EQ(workload().markers.size(), 1u);
    EXPECT_EQ(workload().markers[0].drawCallIndex, 0);
    EXPECT_EQ(workload().markers[0].drawCount, 2u);
    EXPECT_EQ(workload().vertexTestIndexCount, 6u);
    state.endExtendedMarker();  // no marker: nothing
    EXPECT_EQ(workload().markers.size(), 1u);
}

TEST_F(StateDrawCalls, PerFrameValuesReturnToTheirDefaults) {
    state.setRefreshRate(30);
    state.setTexcoordPeriod(400, -8);
    state.setDitherNoiseStrength(512);
    EXPECT_EQ(state.texcoordPeriod[0], 100.0f);
    EXPECT_EQ(state.texcoordPeriod[1], -2.0f);
    EXPECT_EQ(state.ditherNoiseStrength, 0.5f);
    state.resetPerFrameValues();
    EXPECT_EQ(state.refreshRateOverride, 0xFFFF);
    EXPECT_EQ(state.texcoordPeriod[0], 8092.0f);
    EXPECT_EQ(state.ditherNoiseStrength, 1.0f);
}

}  // namespace
