// Fuzz target: a random graphics task over a random guest RAM image, walked
// by the renderer's interpreter with the family handlers, the RSP and RDP
// emulation and the State, and assembled into a frame, without a GPU.
//
// Input: a 17-byte task header, then the image's chunks (guest_image_input.h).
//   byte 0      bit 7: the raw RDP walk; bit 6: the task runs twice;
//               bits 0-5: the microcode family (modulo the family count)
//   bytes 1-16  the task's microcode text and data addresses, its display
//               list and, for the raw walk, the list's end (0: none),
//               big-endian
// The task's microcode is identified through a database of one row, made for
// the family and the two segments as they lie in the image, so that the
// identification runs as for the game; a list that loads another microcode
// meets a failed identification.
//
// The frame's end (the full-sync command, and the end of the task) runs the
// steps of the State's frame assembly that need no device: closing the pair,
// pending work, tile checks, draw finalisation with the shader descriptions,
// upload ranges, frame rate, lights and materials. The workload is then begun
// again in its ring slot, as no workload thread takes it. The walk's budget
// and guard lines, dropped commands and failed identifications are outcomes.
// The budget is 64 Ki commands here, not the program's 4 Mi: a list of zeros
// runs to the end of guest memory one no-op at a time, and the fuzzer's time
// is better spent on other inputs (the budget's own path is the same).
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "core/events/fatal_event.h"
#include "core/guest/guest_memory.h"
#include "core/guest/guest_ram.h"
#include "renderer/base/application_configuration.h"
#include "renderer/base/user_configuration.h"
#include "renderer/frame/guest_memory_view.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/gbi_database.h"
#include "renderer/hle/gbi_family_setups.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/segmented_address.h"
#include "renderer/hle/state.h"
#include "tests/fuzz/guest_image_input.h"

namespace {

constexpr size_t kHeaderBytes = 17;
constexpr uint32_t kTaskAddressMask = 0x3FFFFFF;  // as the port's context masks the task's words
constexpr uint32_t kSegmentBytes = 64;            // the hashed prefix of each microcode segment
constexpr uint8_t kRawWalk = 0x80;
constexpr uint8_t kTwoTasks = 0x40;
constexpr uint8_t kFullSyncId = 0xE9;
constexpr uint8_t kRawFullSyncId = 0x29;
constexpr uint64_t kWalkCommandBudget = 1 << 16;

struct ObservedFatal {};

// Bad guest data may end in "guest_bounds"; a piece not built yet in "not_built:<name>". Any other
// fatal event is a finding.
[[noreturn]] void observe_fatal(std::string_view symbol, uint32_t) {
    if (symbol == "guest_bounds" || symbol.starts_with("not_built:")) throw ObservedFatal{};
    std::abort();
}

uint64_t segmentHash(const uint8_t* rdram, uint32_t address) {
    std::array<uint8_t, kSegmentBytes> bytes;
    Kiln::GuestMemoryView::guestRam(rdram).copyRaw(address & Kiln::kGeometryAddressMask, bytes);
    return XXH3_64bits(bytes.data(), bytes.size());
}

uint64_t assembledFrames = 0;

// The frame's end without the device's steps (uploads, shader waits, texture replay, presents).
void assembleFrame(Kiln::State& state) {
    state.flush();
    state.submitFramebufferPair(Kiln::FlushReason::ProcessDisplayListsEnd);
    Kiln::Workload& workload = state.currentWorkload();
    state.movePendingIntoLastPair(workload);
    state.checkTiles(workload);
    state.finalizeDrawCalls(workload);
    workload.gpuTiles.assign(workload.callTiles.size(), {});
    workload.updateUploadRanges();
    workload.markUploaded();
    state.setFrameRate(workload);
    state.assignLightsAndMaterials(workload);
    workload.begin(++assembledFrames);
    state.endFrame();
}

void fullSync(Kiln::State* state, Kiln::CommandPointer&) {
    assembleFrame(*state);
    state->dpInterrupt();
}

void setupRDPCommands(Kiln::GBI& gbi) {
    Kiln::GBISetups::defaults().rdpCommands(gbi);
    gbi.handlers[kFullSyncId] = fullSync;
}

void setupRawRDP(Kiln::GBI& gbi) {
    Kiln::GBISetups::defaults().rawRDP(gbi);
    gbi.handlers[kRawFullSyncId] = fullSync;
}

struct Task {
    uint8_t flags = 0;
    uint32_t ucode = 0;
    uint32_t ucodeData = 0;
    uint32_t dataPointer = 0;
    uint32_t dataEnd = 0;
};

// The renderer's objects for one input, linked as the application links them.
struct Renderer {
    explicit Renderer(uint8_t* rdram, const Kiln::GBIDatabase& database) : state(rdram, &miInterrupt, nullptr) {
        emulatorConfig.copyWithGPU = false;
        state.ext.interpreter = &interpreter;
        state.ext.workloadQueue = &queue;
        state.ext.emulatorConfig = &emulatorConfig;
        state.ext.enhancementConfig = &enhancementConfig;
        state.ext.userConfig = &userConfig;
        state.ext.rasterShaderCache = &shaderCache;
        interpreter.state = &state;
        interpreter.commandBudget = kWalkCommandBudget;
        interpreter.gbiManager.database = &database;
        interpreter.gbiManager.setups.rdpCommands = setupRDPCommands;
        interpreter.gbiManager.setups.rawRDP = setupRawRDP;
        state.rdp->setRDPGBI();
    }

    // One graphics task as the port's context hands it over.
    void run(const Task& task) {
        state.rsp->reset();
        interpreter.loadUCodeGBI(task.ucode & kTaskAddressMask, task.ucodeData & kTaskAddressMask, true);
        const uint32_t start = task.dataPointer & kTaskAddressMask;
        if ((task.flags & kRawWalk) != 0) {
            const uint32_t end = task.dataEnd & kTaskAddressMask;
            interpreter.runRDP(start, start, end == 0 ? std::nullopt : std::optional<uint32_t>(end));
        } else if (interpreter.hleGBI != nullptr) {
            interpreter.runHLE(start);
            state.spInterrupt();
        }
        assembleFrame(state);
    }

    uint32_t miInterrupt = 0;
    Kiln::WorkloadQueue queue;
    Kiln::EmulatorConfiguration emulatorConfig;
    Kiln::EnhancementConfiguration enhancementConfig;
    Kiln::UserConfiguration userConfig;
    Kiln::RasterShaderCache shaderCache{0, 1};  // no compile threads: submissions stay queued
    Kiln::Interpreter interpreter;
    Kiln::State state;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes) return 0;
    qv::set_fatal_event_handler(observe_fatal);
    const std::span<const uint8_t> input(data, size);
    Task task;
    task.flags = input[0];
    task.ucode = qv::fuzz::read_big_endian(input, 1, 4);
    task.ucodeData = qv::fuzz::read_big_endian(input, 5, 4);
    task.dataPointer = qv::fuzz::read_big_endian(input, 9, 4);
    task.dataEnd = qv::fuzz::read_big_endian(input, 13, 4);

    qv::GuestRam ram = qv::allocate_guest_ram();
    qv::fuzz::for_each_image_chunk(input.subspan(kHeaderBytes), [&ram](const qv::fuzz::ImageChunk& chunk) {
        qv::fuzz::lay_guest_ram_chunk(ram.get(), chunk);
    });

    const Kiln::UcodeFamily family = static_cast<Kiln::UcodeFamily>((task.flags & 0x3F) % Kiln::kUcodeFamilyCount);
    const Kiln::GBIDatabase database(
        {Kiln::GBIInfo{"fuzz", family, {}, 0}},
        {Kiln::GBISegmentEntry{kSegmentBytes, segmentHash(ram.get(), task.ucode & kTaskAddressMask), {0}}},
        {Kiln::GBISegmentEntry{kSegmentBytes, segmentHash(ram.get(), task.ucodeData & kTaskAddressMask), {0}}});
    try {
        Renderer renderer(ram.get(), database);
        renderer.run(task);
        if ((task.flags & kTwoTasks) != 0) renderer.run(task);
    } catch (const ObservedFatal&) {
        // An outcome, not a finding.
    }
    return 0;
}
