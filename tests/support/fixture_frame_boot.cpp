#include "tests/support/fixture_frame_boot.h"

#include <xxhash.h>

#include <array>

#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "core/hooks/runtime_waits.h"
#include "renderer/hle/gbi_database.h"
#include "runtime/message_queues.h"
#include "runtime/video_interface.h"

namespace qv::test {
namespace {

inline constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;

inline constexpr uint32_t kMatrix = 0x80131000;  // identity, for the projection and the model view
inline constexpr uint32_t kViewport = 0x80131100;
inline constexpr uint32_t kVertices = 0x80131200;
inline constexpr uint32_t kViMode = 0x80134000;
inline constexpr uint32_t kRetraceQueue = 0x80135000;
inline constexpr uint32_t kRetraceMessages = 0x80135100;
inline constexpr uint32_t kTaskDoneQueue = 0x80135200;
inline constexpr uint32_t kTaskDoneMessages = 0x80135300;
// Each thread record lies below its own stack.
inline constexpr uint32_t kIdleThread = 0x80136000;
inline constexpr uint32_t kIdleStackTop = 0x80138000;
inline constexpr uint32_t kIdleThreadId = 1;
inline constexpr uint32_t kFrameThread = 0x80138000;
inline constexpr uint32_t kFrameStackTop = 0x80140000;
inline constexpr uint32_t kFrameThreadId = 3;
inline constexpr int32_t kThreadPriority = 10;
inline constexpr uint32_t kQueueCapacity = 4;
inline constexpr uint32_t kBlock = 1;

// The synthetic microcode: 64 text and 64 data bytes of no meaning beyond their hashes.
inline constexpr uint32_t kMicrocodeWords = 16;

std::array<uint32_t, kMicrocodeWords> microcode_words(uint32_t seed) {
    std::array<uint32_t, kMicrocodeWords> words{};
    for (uint32_t i = 0; i < kMicrocodeWords; ++i) words[i] = seed + 0x01010101u * i;
    return words;
}

const std::array<uint32_t, kMicrocodeWords> kText = microcode_words(0xF3D07E00u);
const std::array<uint32_t, kMicrocodeWords> kData = microcode_words(0xF3D0DA00u);
// The variant that writes its display-processor output to memory.
const std::array<uint32_t, kMicrocodeWords> kMemoryText = microcode_words(0xF3D1FE00u);
const std::array<uint32_t, kMicrocodeWords> kMemoryData = microcode_words(0xF3D1DA00u);

// Guest RAM keeps each 32-bit word in host order, so the segment's bytes as
// they lie there are the words' host bytes.
uint64_t segment_hash(const std::array<uint32_t, kMicrocodeWords>& words) {
    return XXH3_64bits(words.data(), sizeof words);
}

void write_words(uint8_t* rdram, uint32_t address, const std::array<uint32_t, kMicrocodeWords>& words) {
    for (uint32_t i = 0; i < kMicrocodeWords; ++i) write_u32(rdram, address + 4 * i, words[i]);
}

// The identity as an s15.16 matrix: sixteen integer halves, then sixteen fraction halves (all zero).
void write_identity(uint8_t* rdram, uint32_t address) {
    for (uint32_t i = 0; i < 32; ++i) write_u16(rdram, address + 2 * i, (i < 16 && i % 5 == 0) ? 1 : 0);
}

// Scale and translation of (160, 120) pixels in quarter pixels, depth 511:
// (x, y) of the unit square lands at (160 + 160x, 120 - 120y).
void write_viewport(uint8_t* rdram) {
    const std::array<int16_t, 8> halves = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < halves.size(); ++i) write_s16(rdram, kViewport + 2 * i, halves[i]);
}

// Three red vertices: the bottom corners and the top centre of the screen.
void write_vertices(uint8_t* rdram) {
    const std::array<std::array<int16_t, 2>, 3> corners = {{{-1, -1}, {1, -1}, {0, 1}}};
    for (uint32_t i = 0; i < corners.size(); ++i) {
        const uint32_t vertex = kVertices + 16 * i;
        for (uint32_t j = 0; j < 16; j += 4) write_u32(rdram, vertex + j, 0);
        write_s16(rdram, vertex + 0, corners[i][0]);
        write_s16(rdram, vertex + 2, corners[i][1]);
        write_u32(rdram, vertex + 12, 0xFF0000FF);
    }
}

void write_list(uint8_t* rdram) {
    namespace f = f3d;
    constexpr uint32_t kCycleTypeShift = 20, kCycleTypeBits = 2, kFillCycle = 3u << 20;
    constexpr uint32_t kRenderModeShift = 3, kRenderModeBits = 29, kOpaqueSurface = 0x0F0A4000;
    constexpr uint32_t kShadeCombine0 = 0xFFFFFF, kShadeCombine1 = 0xFFFE793C;
    constexpr uint32_t kViewportIndex = 0x80;
    GfxCursor c(rdram, kFrameBootList);
    f::set_color_image(c, f::kRgba, f::kSize16, kFrameBootWidth, kFrameBootFramebuffer & kPhysicalMask);
    f::set_scissor(c, 0, 0, 4 * kFrameBootWidth, 4 * kFrameBootHeight);
    f::set_other_mode_h(c, kCycleTypeShift, kCycleTypeBits, kFillCycle);
    f::set_fill_color(c, kFrameBootFillWord);
    f::fill_rectangle(c, 0, 0, kFrameBootWidth - 1, kFrameBootHeight - 1);
    f::pipe_sync(c);
    f::set_other_mode_h(c, kCycleTypeShift, kCycleTypeBits, 0);
    f::set_other_mode_l(c, kRenderModeShift, kRenderModeBits, kOpaqueSurface);
    f::set_combine(c, kShadeCombine0, kShadeCombine1);
    f::clear_geometry_mode(c, 0xFFFFFFFF);
    f::set_geometry_mode(c, f::kShade | f::kSmoothShading);
    f::move_mem(c, kViewportIndex, kViewport & kPhysicalMask);
    f::matrix(c, f::kMtxProjection | f::kMtxLoad, kMatrix & kPhysicalMask);
    f::matrix(c, f::kMtxLoad, kMatrix & kPhysicalMask);
    f::vertices(c, 3, 0, kVertices & kPhysicalMask);
    f::triangle(c, 0, 1, 2);
    f::full_sync(c);
    f::end_list(c);
}

// A graphics task of the synthetic microcode over the frame's list; the
// record's own flags ask for no DP signal.
void write_task(uint8_t* rdram) {
    namespace t = os_task;
    write_u32(rdram, kFrameBootTask - 8, 0);
    for (uint32_t offset = 0; offset < t::kSize; offset += 4) write_u32(rdram, kFrameBootTask + offset, 0);
    write_u32(rdram, kFrameBootTask + t::kType, t::kTypeGraphics);
    write_u32(rdram, kFrameBootTask + t::kUcode, kFrameBootMicrocodeText);
    write_u32(rdram, kFrameBootTask + t::kUcodeSize, sizeof kText);
    write_u32(rdram, kFrameBootTask + t::kUcodeData, kFrameBootMicrocodeData);
    write_u32(rdram, kFrameBootTask + t::kUcodeDataSize, sizeof kData);
    write_u32(rdram, kFrameBootTask + t::kDataPointer, kFrameBootList);
}

}  // namespace

void register_frame_boot_microcode() {
    const Kiln::GBIInfo row{"Frame boot F3D", Kiln::UcodeFamily::F3D, {0, 0, 0, 0}, 0};
    Kiln::GBIDatabase::addBuiltInRow(row, sizeof kText, segment_hash(kText), sizeof kData, segment_hash(kData));
    const Kiln::GBIInfo memory_row{"Frame boot F3D, output to memory", Kiln::UcodeFamily::F3D, {0, 0, 0, 0}, 0};
    Kiln::GBIDatabase::addBuiltInRow(memory_row, sizeof kMemoryText, segment_hash(kMemoryText), sizeof kMemoryData,
                                     segment_hash(kMemoryData));
}

void write_frame_boot_microcode(uint8_t* rdram, uint32_t text, uint32_t data) {
    write_words(rdram, text, kText);
    write_words(rdram, data, kData);
}

void write_memory_output_microcode(uint8_t* rdram, uint32_t text, uint32_t data) {
    write_words(rdram, text, kMemoryText);
    write_words(rdram, data, kMemoryData);
}

// The console's 320x240 non-interlaced NTSC timing, 16-bit pixels, no gamma.
void write_vi_mode(uint8_t* rdram, uint32_t mode) {
    namespace m = guestos::os_vi_mode;
    write_u32(rdram, mode + m::kControl, 0x3102);
    write_u32(rdram, mode + m::kWidth, kFrameBootWidth);
    write_u32(rdram, mode + m::kBurst, 0x03E52239);
    write_u32(rdram, mode + m::kVSync, 0x20D);
    write_u32(rdram, mode + m::kHSync, 0xC15);
    write_u32(rdram, mode + m::kLeap, 0x0C150C15);
    write_u32(rdram, mode + m::kHStart, 0x006C02EC);
    write_u32(rdram, mode + m::kXScale, 0x200);
    write_u32(rdram, mode + m::kOrigin, kFrameBootWidth * 2);
    write_u32(rdram, mode + m::kYScale, 0x400);
    write_u32(rdram, mode + m::kVStart, 0x002501FF);
    write_u32(rdram, mode + m::kVBurst, 0x000E0204);
    write_u32(rdram, mode + m::kVIntr, 2);
}

void write_frame_boot_list(uint8_t* rdram) {
    write_frame_boot_microcode(rdram, kFrameBootMicrocodeText, kFrameBootMicrocodeData);
    write_identity(rdram, kMatrix);
    write_viewport(rdram);
    write_vertices(rdram);
    write_list(rdram);
}

void run_frame_boot(uint8_t* rdram, GuestCpuContext* ctx) {
    call_guest(rdram, ctx, osCreateThread, kIdleThread, kIdleThreadId, kFrameIdleEntry, 0u, kIdleStackTop,
               kThreadPriority);
    call_guest(rdram, ctx, osStartThread, kIdleThread);
}

void run_frame_idle(uint8_t* rdram, GuestCpuContext* ctx) {
    call_guest(rdram, ctx, osCreateThread, kFrameThread, kFrameThreadId, kFrameThreadEntry, 0u, kFrameStackTop,
               kThreadPriority);
    call_guest(rdram, ctx, osStartThread, kFrameThread);
    call_guest(rdram, ctx, osSetThreadPri, 0u, 0);  // thread 0: the idle thread itself
    guestos::run_idle_loop(rdram);
}

void run_frame_thread(uint8_t* rdram, GuestCpuContext* ctx) {
    call_guest(rdram, ctx, osCreateMesgQueue, kRetraceQueue, kRetraceMessages, kQueueCapacity);
    call_guest(rdram, ctx, osCreateMesgQueue, kTaskDoneQueue, kTaskDoneMessages, kQueueCapacity);
    write_vi_mode(rdram, kViMode);
    call_guest(rdram, ctx, osViSetMode, kViMode);
    call_guest(rdram, ctx, osViSetEvent, kRetraceQueue, 1u, 1u);
    call_guest(rdram, ctx, osSetEventMesg, guestos::kConsoleEventSp, kTaskDoneQueue, 2u);
    for (;;) {
        write_frame_boot_list(rdram);
        write_task(rdram);
        call_guest(rdram, ctx, osSpTaskStartGo, kFrameBootTask);
        call_guest(rdram, ctx, osRecvMesg, kTaskDoneQueue, 0u, kBlock);
        call_guest(rdram, ctx, osViSwapBuffer, kFrameBootFramebuffer);
        call_guest(rdram, ctx, osRecvMesg, kRetraceQueue, 0u, kBlock);
    }
}

}  // namespace qv::test
