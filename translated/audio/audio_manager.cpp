// The game's audio driver loop: it brings the audio library up, runs the audio
// thread, builds one frame of audio commands per game frame (two video fields)
// into an audio task for the scheduler, hands the output of two frames ago to
// the audio interface, and answers the synthesizer's sample requests from a
// cache of 72 ROM blocks of 512 bytes kept across frames.
#include "translated/audio/audio_manager.h"

#include "core/guest/guest_toolkit.h"
#include "core/guest/os_records.h"
#include "translated/game/game_records.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"

using namespace qv::al;

namespace {

constexpr uint32_t kOutputRate = 22050;
constexpr uint32_t kDmaNew = 0x80268254;
constexpr uint32_t kDmaCallback = 0x80267FE0;
constexpr uint32_t kThreadEntry = 0x80267A9C;
constexpr uint8_t kCustomEffect = 6;
constexpr int32_t kFrameSlack = 53;  // sample frames a frame may run over its size
constexpr int32_t kMaxCommands = 2750;

// Messages of the frame queue.
constexpr uint32_t kFrameMessage = 5;
constexpr uint32_t kIdleMessage = 4;
constexpr uint32_t kReportMessage = 6;
constexpr uint32_t kQuitMessage = 10;
constexpr uint32_t kRunAudioNow = 670;  // to the scheduler: run its pending audio task
constexpr uint32_t kSchedulerClientValue = 2;
constexpr uint32_t kSchedulerClientKind = 2;

// The audio task's constant fields: the microcode, its data and the task flags.
constexpr uint32_t kTaskFlags = 1;
constexpr uint32_t kUcodeBoot = 0x802E6820;
constexpr uint32_t kUcodeBootSize = 208;
constexpr uint32_t kUcode = 0x802E68F0;
constexpr uint32_t kUcodeData = 0x8030EB90;
constexpr uint32_t kUcodeDataSize = 0x800;

// Formats of the diagnostic prints (game data).
constexpr uint32_t kReportFormat = 0x80309700;
constexpr uint32_t kCommandsFormat = 0x80309714;
constexpr uint32_t kCommandsFile = 0x80309740;
constexpr uint32_t kCommandsText = 0x80309758;
constexpr uint32_t kCommandsLine = 336;
constexpr uint32_t kQueueFullFormat = 0x80309760;
constexpr uint32_t kQueueFullFile = 0x8030978C;
constexpr uint32_t kQueueFullText = 0x803097CC;
constexpr uint32_t kQueueFullLine = 361;
constexpr uint32_t kStarvedFormat = 0x803097D4;
constexpr uint32_t kNoBufferFormat = 0x803097F0;
constexpr uint32_t kMissingDmaFormat = 0x80309818;

using qv::os_mesg::kNoBlock;
using qv::os_mesg::kBlock;

uint32_t heap_alloc(uint8_t* rdram, GuestCpuContext* ctx, uint32_t heap, int32_t size) {
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, 1, size);
    return qv::result_u32(ctx);
}

uint32_t info_at(const uint8_t* rdram, uint32_t i) {
    return qv::read_u32(rdram, AudioManager::at(AudioManager::kInfos) + 4 * i);
}

uint32_t dma_word(const uint8_t* rdram, uint32_t field) { return qv::read_u32(rdram, AudioDmaState::kInstance + field); }
void set_dma_word(uint8_t* rdram, uint32_t field, uint32_t value) {
    qv::write_u32(rdram, AudioDmaState::kInstance + field, value);
}

// func_802676A0's frame: outgoing arguments, then the copy of the effect parameters.
constexpr uint32_t kCreateFrameSize = 0x20 + 4 * kAudioEffectParamCount;
constexpr uint32_t kEffectCopy = 0x20;

// The audio thread's frame: outgoing arguments, then the received message.
constexpr uint32_t kThreadFrameSize = 0x28;
constexpr uint32_t kMessage = 0x20;

}  // namespace

// (synthesizer configuration, thread priority): the library, the sample cache,
// the command lists, the frame records, the queues and the thread.
QV_GUEST_FUNCTION(0x802676A0, func_802676A0) {
    const uint32_t config = ctx->u32(qv::reg::a0);
    const uint32_t priority = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, kCreateFrameSize);

    qv::write_u32(rdram, config + ALSynConfig::dmaproc, kDmaNew);
    qv::call_guest(rdram, ctx, osAiSetFrequency, kOutputRate);
    const uint32_t rate = qv::result_u32(ctx);
    qv::write_u32(rdram, config + ALSynConfig::outputRate, rate);

    // Two fields per frame at 60 fields a second, rounded up to whole 16-sample chunks.
    const float f = 2.0f * static_cast<float>(static_cast<int32_t>(rate)) / 60.0f;
    int32_t size = qv::trunc_w(f);
    if (static_cast<float>(static_cast<uint32_t>(size)) < f) ++size;
    if (size % 16 != 0) size = (size / 16) * 16 + 16;
    gAudioFrameSize.set(rdram, size);
    gAudioMinFrameSize.set(rdram, size - 16);
    gAudioMaxFrameSize.set(rdram, size + kFrameSlack);

    if (qv::read_u8(rdram, config + ALSynConfig::fxType) == kCustomEffect) {
        const uint32_t copy = frame.at(kEffectCopy);
        qv::copy_guest_bytes(rdram, copy, kAudioEffectParams, 4 * kAudioEffectParamCount);
        qv::write_u32(rdram, config + ALSynConfig::params, copy);
    }
    qv::call_guest(rdram, ctx, alInit, AudioManager::at(AudioManager::kGlobals), config);

    // The sample cache: one chain of 72 buffers in index order.
    const uint32_t heap = qv::read_u32(rdram, config + ALSynConfig::heap);
    qv::write_u32(rdram, AudioDmaBuffer::at(0) + AudioDmaBuffer::kNext, 0);
    qv::write_u32(rdram, AudioDmaBuffer::at(0) + AudioDmaBuffer::kPrev, 0);
    for (uint32_t i = 0; i + 1 < AudioDmaBuffer::kCount; ++i) {
        qv::call_guest(rdram, ctx, alLink, AudioDmaBuffer::at(i + 1), AudioDmaBuffer::at(i));
        qv::write_u32(rdram, AudioDmaBuffer::at(i) + AudioDmaBuffer::kData, heap_alloc(rdram, ctx, heap, AudioDmaBuffer::kBytes));
    }
    const uint32_t last = AudioDmaBuffer::at(AudioDmaBuffer::kCount - 1);
    qv::write_u32(rdram, last + AudioDmaBuffer::kData, heap_alloc(rdram, ctx, heap, AudioDmaBuffer::kBytes));

    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t list = heap_alloc(rdram, ctx, heap, AudioManager::kCmdListBytes);
        qv::write_u32(rdram, AudioManager::at(AudioManager::kCmdLists) + 4 * i, list);
        register_audio_command_list(list, AudioManager::kCmdListCommands);
    }
    for (uint32_t i = 0; i < AudioManager::kInfoCount; ++i) {
        const uint32_t info = heap_alloc(rdram, ctx, heap, AudioInfo::kSize);
        qv::write_u32(rdram, AudioManager::at(AudioManager::kInfos) + 4 * i, info);
        qv::write_u32(rdram, info + AudioInfo::kOutput, heap_alloc(rdram, ctx, heap, 4 * gAudioMaxFrameSize.get(rdram)));
    }

    qv::call_guest(rdram, ctx, osCreateMesgQueue, AudioManager::at(AudioManager::kDoneQueue),
                   AudioManager::at(AudioManager::kDoneSlots), AudioManager::kQueueSlots);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, AudioManager::at(AudioManager::kFrameQueue),
                   AudioManager::at(AudioManager::kFrameSlots), AudioManager::kQueueSlots);
    qv::call_guest(rdram, ctx, osCreateMesgQueue, kAudioDmaQueue, kAudioDmaSlots, AudioDmaBuffer::kCount);
    qv::call_guest(rdram, ctx, osCreateThread, AudioManager::at(AudioManager::kThread), AudioManager::kThreadId,
                   kThreadEntry, 0u, AudioManager::at(AudioManager::kStack + AudioManager::kStackSize), priority);
}

// (): the audio thread runs.
QV_GUEST_FUNCTION(0x80267A74, func_80267A74) {
    qv::call_guest(rdram, ctx, osStartThread, AudioManager::at(AudioManager::kThread));
}

// The audio thread: one frame build per frame message until message 10.
QV_GUEST_FUNCTION(0x80267A9C, func_80267A9C) {
    qv::GuestStackFrame frame(rdram, ctx, kThreadFrameSize);
    const uint32_t frame_queue = AudioManager::at(AudioManager::kFrameQueue);
    const uint32_t done_queue = AudioManager::at(AudioManager::kDoneQueue);
    const uint32_t message = frame.at(kMessage);

    qv::call_guest(rdram, ctx, func_80270E50, Scheduler::kInstance, AudioManager::at(AudioManager::kClient), frame_queue,
                   kSchedulerClientValue, kSchedulerClientKind);
    qv::call_guest(rdram, ctx, osSendMesg, frame_queue, kFrameMessage, kNoBlock);

    bool done = false;
    uint32_t last_info = 0;
    bool first = true;
    while (!done) {
        qv::call_guest(rdram, ctx, osRecvMesg, frame_queue, message, kBlock);
        switch (qv::read_u32(rdram, message)) {
            case kFrameMessage: {
                if (qv::read_u32(rdram, Scheduler::kInstance + Scheduler::kAudioHead) != 0) {
                    qv::call_guest(rdram, ctx, osSendMesg, Scheduler::kInstance + Scheduler::kMainQueue, kRunAudioNow, kBlock);
                }
                qv::call_guest(rdram, ctx, osGetTime);
                const uint64_t start = qv::result_u64(ctx);
                gAudioBuildStart.set(rdram, start);
                qv::call_guest(rdram, ctx, func_80267CDC, info_at(rdram, gAudioFrameCounter.get(rdram) % 3), last_info);
                qv::call_guest(rdram, ctx, osGetTime);
                gAudioBuildEnd.set(rdram, qv::result_u64(ctx));
                gAudioLastBuildStart.set(rdram, start);
                if (!first) {
                    qv::call_guest(rdram, ctx, osRecvMesg, done_queue, message, kBlock);
                    last_info = qv::read_u32(rdram, message);
                    qv::call_guest(rdram, ctx, func_80267F88, last_info);
                }
                first = false;
                // The music housekeeping.
                if (gMusicRampActive.get(rdram) != 0) qv::call_guest(rdram, ctx, func_802613C8);
                if (gMusicReturnState.get(rdram) != 0) qv::call_guest(rdram, ctx, func_80261068);
                if (gMusicPushState.get(rdram) != 0) qv::call_guest(rdram, ctx, func_80261284);
                if (gMusicAtBase.get(rdram) == 0) qv::call_guest(rdram, ctx, func_802611F0);
                if (gMusicSavedTempo.get(rdram) != 0) qv::call_guest(rdram, ctx, func_80261528);
                break;
            }
            case kIdleMessage:
                break;
            case kReportMessage:
                qv::call_guest(rdram, ctx, func_8029A7E4, kReportFormat);
                break;
            case kQuitMessage:
                done = true;
                break;
            default:
                break;
        }
    }
    qv::call_guest(rdram, ctx, alClose, AudioManager::at(AudioManager::kGlobals));
}

// (info, last info or 0): one frame's commands, submitted to the scheduler as an audio task.
QV_GUEST_FUNCTION(0x80267CDC, func_80267CDC) {
    const uint32_t info = ctx->u32(qv::reg::a0);
    const uint32_t last_info = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);

    qv::call_guest(rdram, ctx, func_802682A4);
    const uint32_t out = qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, info + AudioInfo::kOutput));
    if (last_info != 0) {
        qv::call_guest(rdram, ctx, osAiSetNextBuffer, qv::read_u32(rdram, last_info + AudioInfo::kOutput),
                       static_cast<int32_t>(qv::read_s16(rdram, last_info + AudioInfo::kFrameSamples)) * 4);
    }
    qv::call_guest(rdram, ctx, osAiGetLength);
    const int32_t left = static_cast<int32_t>(qv::result_u32(ctx) >> 2);
    int32_t samples = (gAudioFrameSize.get(rdram) - left + kFrameSlack) & ~15;
    if (samples < gAudioMinFrameSize.get(rdram)) samples = gAudioMinFrameSize.get(rdram);
    qv::write_s16(rdram, info + AudioInfo::kFrameSamples, static_cast<int16_t>(samples));

    const uint32_t list = qv::read_u32(rdram, AudioManager::at(AudioManager::kCmdLists) + 4 * gAudioCmdListIndex.get(rdram));
    qv::call_guest(rdram, ctx, alAudioFrame, list, gAudioCmdCount.address, out,
                   static_cast<int32_t>(qv::read_s16(rdram, info + AudioInfo::kFrameSamples)));
    const uint32_t end = qv::result_u32(ctx);
    if (gAudioCmdCount.get(rdram) > kMaxCommands) {
        qv::call_guest(rdram, ctx, func_8029A7E4, kCommandsFormat, kCommandsFile, kCommandsText, kCommandsLine);
    }

    const uint32_t task = info + AudioInfo::kTask;
    const uint32_t os_task = task + GfxTask::kTask;
    qv::write_u32(rdram, task + GfxTask::kNext, 0);
    qv::write_u32(rdram, task + GfxTask::kFlags, kTaskFlags);
    qv::write_u32(rdram, os_task + qv::os_task::kType, qv::os_task::kTypeAudio);
    qv::write_u32(rdram, os_task + qv::os_task::kFlags, 0);
    qv::write_u32(rdram, os_task + qv::os_task::kUcodeBoot, kUcodeBoot);
    qv::write_u32(rdram, os_task + qv::os_task::kUcodeBootSize, kUcodeBootSize);
    qv::write_u32(rdram, os_task + qv::os_task::kUcode, kUcode);
    qv::write_u32(rdram, os_task + qv::os_task::kUcodeData, kUcodeData);
    qv::write_u32(rdram, os_task + qv::os_task::kUcodeDataSize, kUcodeDataSize);
    qv::write_u32(rdram, os_task + qv::os_task::kDataPointer, list);
    qv::write_u32(rdram, os_task + qv::os_task::kDataSize, ((end - list) >> 3) << 3);
    qv::write_u32(rdram, os_task + qv::os_task::kYieldDataPointer, 0);
    qv::write_u32(rdram, os_task + qv::os_task::kYieldDataSize, 0);
    qv::write_u32(rdram, task + GfxTask::kClient, AudioManager::at(AudioManager::kClient));
    qv::write_u32(rdram, task + GfxTask::kDoneQueue, AudioManager::at(AudioManager::kDoneQueue));
    qv::write_u32(rdram, task + GfxTask::kDoneMessage, info);

    // The cache write-backs of the task and the list are the empty function here.
    qv::call_guest(rdram, ctx, guest_empty_function, task, GfxTask::kSize);
    qv::call_guest(rdram, ctx, guest_empty_function, list, AudioManager::kCmdListBytes);

    qv::call_guest(rdram, ctx, func_80270F74, Scheduler::kInstance);
    const uint32_t audio_queue = qv::result_u32(ctx);
    qv::call_guest(rdram, ctx, osSendMesg, audio_queue, task, kNoBlock);
    if (qv::result_s32(ctx) == -1) {
        qv::call_guest(rdram, ctx, func_8029A7E4, kQueueFullFormat, kQueueFullFile, kQueueFullText, kQueueFullLine);
    }
    gAudioCmdListIndex.set(rdram, gAudioCmdListIndex.get(rdram) ^ 1);
}

// (info): reports a frame whose task finished with nothing left to play.
QV_GUEST_FUNCTION(0x80267F88, func_80267F88) {
    qv::call_guest(rdram, ctx, osAiGetLength);
    const uint32_t left = qv::result_u32(ctx) >> 2;
    if (left == 0 && gAudioDoneDiagnostic.get(rdram) == 0) {
        qv::call_guest(rdram, ctx, func_8029A7E4, kStarvedFormat);
        gAudioDoneDiagnostic.set(rdram, 0);
    }
}

// (address of the voice's state word) -> the DMA callback; every voice shares the one cache.
QV_GUEST_FUNCTION(0x80268254, func_80268254) {
    const uint32_t state = ctx->u32(qv::reg::a0);
    if (qv::read_u8(rdram, AudioDmaState::kInstance + AudioDmaState::kInitialised) == 0) {
        set_dma_word(rdram, AudioDmaState::kFirstUsed, 0);
        set_dma_word(rdram, AudioDmaState::kFirstFree, AudioDmaBuffer::at(0));
        qv::write_u8(rdram, AudioDmaState::kInstance + AudioDmaState::kInitialised, 1);
    }
    qv::write_u32(rdram, state, AudioDmaState::kInstance);
    qv::return_u32(ctx, kDmaCallback);
}

// (ROM address, length, state) -> the physical address where those bytes can be read.
QV_GUEST_FUNCTION(0x80267FE0, func_80267FE0) {
    uint32_t addr = ctx->u32(qv::reg::a0);
    const int32_t len = ctx->s32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, 0x28);

    const int32_t end = qv::add32(static_cast<int32_t>(addr), len);
    const uint32_t odd = addr & 1;
    uint32_t walk = 0;
    uint32_t previous = 0;
    for (uint32_t b = dma_word(rdram, AudioDmaState::kFirstUsed); b != 0;
         b = qv::read_u32(rdram, b + AudioDmaBuffer::kNext)) {
        const uint32_t start = qv::read_u32(rdram, b + AudioDmaBuffer::kStart);
        if (addr < start) break;
        if (qv::add32(static_cast<int32_t>(start), AudioDmaBuffer::kBytes) >= end) {
            qv::write_u32(rdram, b + AudioDmaBuffer::kLastFrame, gAudioFrameCounter.get(rdram));
            qv::return_u32(ctx, qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, b + AudioDmaBuffer::kData) + addr - start));
            return;
        }
        previous = b;
        ++walk;
    }
    if (walk > gAudioDmaLongestWalk.get(rdram)) gAudioDmaLongestWalk.set(rdram, walk);

    const uint32_t b = dma_word(rdram, AudioDmaState::kFirstFree);
    if (b == 0) {
        // The request is answered with the stale bytes of the lowest cached block.
        qv::call_guest(rdram, ctx, func_8029A7E4, kNoBufferFormat);
        const uint32_t lowest = dma_word(rdram, AudioDmaState::kFirstUsed);
        qv::return_u32(ctx, qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, lowest + AudioDmaBuffer::kData)));
        return;
    }
    set_dma_word(rdram, AudioDmaState::kFirstFree, qv::read_u32(rdram, b + AudioDmaBuffer::kNext));
    qv::call_guest(rdram, ctx, alUnlink, b);

    // Into the used list, kept in ascending ROM order.
    if (previous != 0) {
        qv::call_guest(rdram, ctx, alLink, b, previous);
    } else {
        const uint32_t first = dma_word(rdram, AudioDmaState::kFirstUsed);
        qv::write_u32(rdram, b + AudioDmaBuffer::kNext, first);
        qv::write_u32(rdram, b + AudioDmaBuffer::kPrev, 0);
        if (first != 0) qv::write_u32(rdram, first + AudioDmaBuffer::kPrev, b);
        set_dma_word(rdram, AudioDmaState::kFirstUsed, b);
    }

    addr -= odd;
    qv::write_u32(rdram, b + AudioDmaBuffer::kStart, addr);
    qv::write_u32(rdram, b + AudioDmaBuffer::kLastFrame, gAudioFrameCounter.get(rdram));
    const uint32_t data = qv::read_u32(rdram, b + AudioDmaBuffer::kData);
    const uint32_t count = gAudioDmaCount.get(rdram);
    qv::call_guest(rdram, ctx, osPiStartDma, kAudioDmaIoRecords + kAudioDmaIoRecordSize * count, 0u, 0u, addr, data,
                   AudioDmaBuffer::kBytes, kAudioDmaQueue);
    gAudioDmaCount.set(rdram, count + 1);
    qv::return_u32(ctx, qv::virtual_to_physical(rdram, ctx, data) + odd);
}

// (): the frame's DMA completions are taken and the buffers unused for two frames freed.
QV_GUEST_FUNCTION(0x802682A4, func_802682A4) {
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    const uint32_t message = frame.at(0x20);
    for (uint32_t i = 0; i < gAudioDmaCount.get(rdram); ++i) {
        qv::call_guest(rdram, ctx, osRecvMesg, kAudioDmaQueue, message, kNoBlock);
        if (qv::result_s32(ctx) == -1) qv::call_guest(rdram, ctx, func_8029A7E4, kMissingDmaFormat);
    }
    const uint32_t now = gAudioFrameCounter.get(rdram);
    for (uint32_t b = dma_word(rdram, AudioDmaState::kFirstUsed); b != 0;) {
        const uint32_t next = qv::read_u32(rdram, b + AudioDmaBuffer::kNext);
        if (qv::read_u32(rdram, b + AudioDmaBuffer::kLastFrame) + 1 < now) {
            if (dma_word(rdram, AudioDmaState::kFirstUsed) == b) set_dma_word(rdram, AudioDmaState::kFirstUsed, next);
            qv::call_guest(rdram, ctx, alUnlink, b);
            const uint32_t first_free = dma_word(rdram, AudioDmaState::kFirstFree);
            if (first_free == 0) {
                set_dma_word(rdram, AudioDmaState::kFirstFree, b);
                qv::write_u32(rdram, b + AudioDmaBuffer::kNext, 0);
                qv::write_u32(rdram, b + AudioDmaBuffer::kPrev, 0);
            } else {
                qv::call_guest(rdram, ctx, alLink, b, first_free);
            }
        }
        b = next;
    }
    gAudioDmaCount.set(rdram, 0);
    gAudioFrameCounter.set(rdram, now + 1);
}
