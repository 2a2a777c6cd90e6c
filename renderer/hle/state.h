// The draw-call State that the display-list handlers feed. This holds what
// the walk itself uses: guest RAM, the RSP and RDP, the display-list stack,
// the extended-addressing flag and the walk's bookkeeping and timer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/app/sample_timer.h"
#include "renderer/gpu/vi.h"
#include "renderer/hle/command_pointer.h"
#include "renderer/hle/draw_call.h"
#include "renderer/hle/guest_memory_view.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/workload.h"

namespace Kiln {

class Interpreter;
class WorkloadQueue;

// Calls nested deeper than this end the task's walk.
inline constexpr uint32_t kDefaultDisplayListDepthLimit = 1024;
// Samples kept by the profiling timers the game editor plots.
inline constexpr uint32_t kProfileSampleCount = 120;

class State {
public:
    State(uint8_t* rdram, Interpreter* interpreter);

    GuestMemoryView memory() const { return GuestMemoryView::guestRam(rdram); }

    // The display-list stack. A push beyond the depth limit prints a warning
    // and ends the walk; popping an empty stack clears the pointer.
    void pushReturnAddress(const CommandPointer& pointer);
    void popReturnAddress(CommandPointer& pointer);

    // Ends the current walk after the running handler (the walk's guards use it).
    void abandonWalk() { walkAbandoned = true; }

    void enableExtendedGBI(uint8_t commandId);
    void disableExtendedGBI();
    void setExtendedRDRAM(bool enabled) { extendedRDRAM = enabled; }

    // The "Display List (CPU)" timer: every walk adds its time to the total,
    // which the frame's end logs as one sample.
    void beginDisplayListTimer() { displayListTimer.start(); }
    void endDisplayListTimer() { displayListTimer.end(); }

    // Marks one change of the draw state.
    void updateDrawStatusAttribute(DrawStateChange change) { drawStateChanges.set(change); }
    // False when nothing changed; otherwise closes the current draw and returns true.
    bool checkDrawState();
    // Copies every changed piece of state into the current draw call.
    void loadDrawState();
    // Closes the current draw call into the current pair's last projection.
    void flush();
    // The draws between a begin and an end are listed under the marker.
    void beginExtendedMarker(const void* marker);
    void endExtendedMarker();
    // The per-frame values the extended commands set; the frame's end resets them.
    void setTexcoordPeriod(int16_t s, int16_t t);
    void setRefreshRate(uint16_t rate) { refreshRateOverride = rate; }
    void setRenderToRAM(uint8_t value) { renderToRAMOverride = value; }
    void setDitherNoiseStrength(uint16_t value) { ditherNoiseStrength = static_cast<float>(value) / 1024.0f; }
    void resetPerFrameValues();
    // The workload being filled: the one at the workload queue's write cursor.
    Workload& currentWorkload();
    // The frame's end: closes the framebuffer pairs and hands the workload over.
    void fullSync();
    // One screen update with the VI registers of this retrace (`early`: from
    // the frame's end). For now it keeps the registers as the last VI only.
    void updateScreen(const VI& vi, bool early);
    // Runs before each display list: syncs framebuffers written back to RAM.
    void preWalk();

    uint8_t* rdram;
    Interpreter* interpreter;
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;

    bool extendedRDRAM = false;
    bool ramSyncPending = false;
    uint32_t rdpHalf1 = 0;
    uint32_t rdpHalf2 = 0;

    uint32_t displayListAddress = 0;  // the list being walked
    uint64_t displayListCounter = 0;  // lists walked so far
    std::vector<CommandPointer> displayListStack;
    uint32_t displayListDepthLimit = kDefaultDisplayListDepthLimit;
    bool walkAbandoned = false;
    SampleTimer displayListTimer{kProfileSampleCount};
    VI lastVI;

    WorkloadQueue* workloadQueue = nullptr;
    DrawCall drawCall;
    DrawStateChangeMask drawStateChanges;
    bool lightsUsed = false;
    // The open marker; its draw count counts the draws since it was set.
    WorkloadMarker extendedMarker;
    bool vertexTestActive = false;
    float texcoordPeriod[4] = {8092.0f, 8092.0f, 0.0f, 0.0f};
    uint16_t refreshRateOverride = 0xFFFF;  // none
    uint8_t renderToRAMOverride = 0xFF;     // follow the emulator configuration
    float ditherNoiseStrength = 1.0f;
};

}  // namespace Kiln
