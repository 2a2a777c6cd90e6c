// The audio library's guest records: byte offsets and sizes of their fields in
// guest RAM (big-endian, read and written through the guest-memory helpers),
// the event, update and filter-parameter numbers, and the library's one global
// word. Pointers are 32-bit guest addresses, 0 for none. Every routine of the
// library takes its offsets from here; a record is laid out once.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"

namespace qv::al {

// The address of the library's globals record (whose first member is the
// synthesizer, `ALSynth`), or 0 while the library is closed.
inline constexpr GuestVar<uint32_t> alGlobals{0x803065C0};

// --- heap, links and the event queue ------------------------------------------

// A bump heap that never frees: blocks come from base .. base + len.
struct ALHeap {
    static constexpr uint32_t base = 0x0;   // u32, first usable byte, a multiple of 16
    static constexpr uint32_t cur = 0x4;    // u32, next free byte
    static constexpr uint32_t len = 0x8;    // s32, the length given at init
    static constexpr uint32_t count = 0xC;  // s32, 0 from init on
    static constexpr uint32_t kSize = 16;
    static constexpr uint32_t kAlignment = 16;
};

// A doubly linked list link; a list is headed by a link whose next is the first element.
struct ALLink {
    static constexpr uint32_t next = 0x0;  // u32
    static constexpr uint32_t prev = 0x4;  // u32
    static constexpr uint32_t kSize = 8;
};

// An event: a type and a 12-byte message laid out by type. The nested *_msg
// records give the message fields as offsets in the whole event.
struct ALEvent {
    static constexpr uint32_t type = 0x0;  // s16
    static constexpr uint32_t msg = 0x4;
    static constexpr uint32_t kSize = 16;

    struct midi_msg {                              // AL_SEQ_MIDI_EVT, AL_SEQP_MIDI_EVT, AL_CSP_NOTEOFF_EVT
        static constexpr uint32_t ticks = 0x4;     // s32
        static constexpr uint32_t status = 0x8;    // byte
        static constexpr uint32_t byte1 = 0x9;     // byte
        static constexpr uint32_t byte2 = 0xA;     // byte
        static constexpr uint32_t duration = 0xC;  // u32, compact note-on only
    };
    struct tempo_msg {                           // AL_TEMPO_EVT, AL_SEQP_META_EVT
        static constexpr uint32_t ticks = 0x4;   // s32
        static constexpr uint32_t status = 0x8;  // byte 0xFF
        static constexpr uint32_t type = 0x9;    // byte 0x51
        static constexpr uint32_t len = 0xA;     // byte
        static constexpr uint32_t byte1 = 0xB;   // microseconds per quarter note, most significant first
        static constexpr uint32_t byte2 = 0xC;
        static constexpr uint32_t byte3 = 0xD;
    };
    struct end_msg {                             // AL_SEQ_END_EVT
        static constexpr uint32_t ticks = 0x4;   // s32
        static constexpr uint32_t status = 0x8;  // byte 0xFF
        static constexpr uint32_t type = 0x9;    // byte 0x2F
        static constexpr uint32_t len = 0xA;     // byte
    };
    struct note_end_msg {                       // AL_NOTE_END_EVT
        static constexpr uint32_t voice = 0x4;  // u32, the `ALVoice`
    };
    struct envelope_msg {                       // AL_SEQP_ENV_EVT
        static constexpr uint32_t voice = 0x4;  // u32
        static constexpr uint32_t delta = 0x8;  // s32 microseconds
        static constexpr uint32_t vol = 0xC;    // byte
    };
    struct volume_msg {                       // AL_SEQP_VOL_EVT
        static constexpr uint32_t vol = 0x4;  // s16
    };
    struct loop_msg {                           // AL_SEQP_LOOP_EVT
        static constexpr uint32_t start = 0x4;  // u32 marker
        static constexpr uint32_t end = 0x8;    // u32 marker
        static constexpr uint32_t count = 0xC;  // s32
    };
    struct priority_msg {                          // AL_SEQP_PRIORITY_EVT
        static constexpr uint32_t chan = 0x4;      // byte
        static constexpr uint32_t priority = 0x5;  // byte
    };
    struct sequence_msg {                     // AL_SEQP_SEQ_EVT
        static constexpr uint32_t seq = 0x4;  // u32
    };
    struct bank_msg {                          // AL_SEQP_BANK_EVT
        static constexpr uint32_t bank = 0x4;  // u32
    };
    struct oscillator_msg {                           // AL_TREM_OSC_EVT, AL_VIB_OSC_EVT
        static constexpr uint32_t voice_state = 0x4;  // u32
        static constexpr uint32_t osc_state = 0x8;    // u32
        static constexpr uint32_t chan = 0xC;         // byte, vibrato only
    };
};

// One item of a queue: its link, its delta in microseconds after the item in
// front of it (the first: after the event last taken), and the event.
struct ALEventListItem {
    static constexpr uint32_t link = 0x0;   // `ALLink`
    static constexpr uint32_t delta = 0x8;  // s32
    static constexpr uint32_t evt = 0xC;    // `ALEvent`
    static constexpr uint32_t kSize = 28;
};

struct ALEventQueue {
    static constexpr uint32_t freeList = 0x0;     // `ALLink` heading the free items
    static constexpr uint32_t allocList = 0x8;    // `ALLink` heading the pending items in time order
    static constexpr uint32_t eventCount = 0x10;  // s32, cleared at init
    static constexpr uint32_t kSize = 20;
};

// The client-player record, the first member of every player.
struct ALPlayer {
    static constexpr uint32_t next = 0x00;         // u32, next player of the synthesizer
    static constexpr uint32_t clientData = 0x04;   // u32, the player record itself
    static constexpr uint32_t handler = 0x08;      // u32, guest address of the handler
    static constexpr uint32_t callTime = 0x0C;     // s32, unused
    static constexpr uint32_t samplesLeft = 0x10;  // s32, sample time of the next handler call
    static constexpr uint32_t kSize = 20;
};

// The delta that puts an event after every pending one.
inline constexpr int32_t AL_EVTQ_END = 0x7FFFFFFF;

// Event types. -1 is what alEvtqNextEvent gives for an empty queue.
inline constexpr int16_t kNoEvent = -1;
inline constexpr int16_t AL_SEQ_REF_EVT = 0;
inline constexpr int16_t AL_SEQ_MIDI_EVT = 1;
inline constexpr int16_t AL_SEQP_MIDI_EVT = 2;
inline constexpr int16_t AL_TEMPO_EVT = 3;
inline constexpr int16_t AL_SEQ_END_EVT = 4;
inline constexpr int16_t AL_NOTE_END_EVT = 5;
inline constexpr int16_t AL_SEQP_ENV_EVT = 6;
inline constexpr int16_t AL_SEQP_META_EVT = 7;
inline constexpr int16_t AL_SEQP_API_EVT = 9;
inline constexpr int16_t AL_SEQP_VOL_EVT = 10;
inline constexpr int16_t AL_SEQP_LOOP_EVT = 11;
inline constexpr int16_t AL_SEQP_PRIORITY_EVT = 12;
inline constexpr int16_t AL_SEQP_SEQ_EVT = 13;
inline constexpr int16_t AL_SEQP_BANK_EVT = 14;
inline constexpr int16_t AL_SEQP_PLAY_EVT = 15;
inline constexpr int16_t AL_SEQP_STOP_EVT = 16;
inline constexpr int16_t AL_SEQP_STOPPING_EVT = 17;
inline constexpr int16_t AL_TRACK_END = 18;
inline constexpr int16_t AL_CSP_LOOPSTART = 19;
inline constexpr int16_t AL_CSP_LOOPEND = 20;
inline constexpr int16_t AL_CSP_NOTEOFF_EVT = 21;
inline constexpr int16_t AL_TREM_OSC_EVT = 22;
inline constexpr int16_t AL_VIB_OSC_EVT = 23;

// --- the synthesizer's filter protocol ----------------------------------------

// The header of every filter (processing stage).
struct ALFilter {
    static constexpr uint32_t source = 0x00;    // u32, upstream filter
    static constexpr uint32_t handler = 0x04;   // u32, guest address of the pull routine
    static constexpr uint32_t setParam = 0x08;  // u32, guest address of the parameter routine
    static constexpr uint32_t inp = 0x0C;       // s16
    static constexpr uint32_t outp = 0x0E;      // s16
    static constexpr uint32_t type = 0x10;      // s32
    static constexpr uint32_t kSize = 20;
};

// Filter types.
inline constexpr int32_t AL_ADPCM = 0;
inline constexpr int32_t AL_RESAMPLE = 1;
inline constexpr int32_t AL_SAVE = 3;
inline constexpr int32_t AL_ENVMIX = 4;
inline constexpr int32_t AL_FX = 5;
inline constexpr int32_t AL_AUX_BUS = 6;
inline constexpr int32_t AL_MAIN_BUS = 7;

// A time-stamped parameter update, from the synthesizer's pool. The nested
// *_update records give each update type's payload.
struct ALParam {
    static constexpr uint32_t next = 0x00;   // u32, link in the pool or an envelope mixer's list
    static constexpr uint32_t delta = 0x04;  // s32, absolute sample time at which it acts
    static constexpr uint32_t type = 0x08;   // s16
    static constexpr uint32_t kSize = 28;

    struct free_voice_update {                    // AL_FILTER_FREE_VOICE
        static constexpr uint32_t pvoice = 0x0C;  // u32
    };
    struct pitch_update {                        // AL_FILTER_SET_PITCH
        static constexpr uint32_t ratio = 0x0C;  // f32
    };
    struct volume_update {                        // AL_FILTER_SET_VOLUME
        static constexpr uint32_t volume = 0x0C;  // s32
        static constexpr uint32_t ramp = 0x10;    // s32 samples
    };
    struct pan_update {                        // AL_FILTER_SET_PAN
        static constexpr uint32_t pan = 0x0C;  // s32, 0..127
    };
    struct start_alt_update {                        // AL_FILTER_START_VOICE_ALT
        static constexpr uint32_t unity = 0x0A;      // s16
        static constexpr uint32_t pitch = 0x0C;      // f32
        static constexpr uint32_t volume = 0x10;     // s16
        static constexpr uint32_t pan = 0x12;        // byte
        static constexpr uint32_t fxMix = 0x13;      // byte
        static constexpr uint32_t attack = 0x14;     // s32 samples
        static constexpr uint32_t wavetable = 0x18;  // u32
    };
    struct start_update {                            // AL_FILTER_START_VOICE
        static constexpr uint32_t unity = 0x0A;      // s16
        static constexpr uint32_t wavetable = 0x0C;  // u32
    };
    struct fx_amount_update {                    // AL_FILTER_SET_FXAMT
        static constexpr uint32_t fxMix = 0x0C;  // s32, 0..127
    };
};

// Update types, which are also the parameter numbers of the filters' parameter routines.
inline constexpr int16_t AL_FILTER_FREE_VOICE = 0;
inline constexpr int16_t AL_FILTER_SET_SOURCE = 1;
inline constexpr int16_t AL_FILTER_ADD_SOURCE = 2;
inline constexpr int16_t AL_FILTER_ADD_UPDATE = 3;
inline constexpr int16_t AL_FILTER_RESET = 4;
inline constexpr int16_t AL_FILTER_SET_WAVETABLE = 5;
inline constexpr int16_t AL_FILTER_SET_DRAM = 6;
inline constexpr int16_t AL_FILTER_SET_PITCH = 7;
inline constexpr int16_t AL_FILTER_SET_UNITY_PITCH = 8;
inline constexpr int16_t AL_FILTER_START = 9;
inline constexpr int16_t AL_FILTER_SET_VOLUME = 11;
inline constexpr int16_t AL_FILTER_SET_PAN = 12;
inline constexpr int16_t AL_FILTER_START_VOICE_ALT = 13;
inline constexpr int16_t AL_FILTER_START_VOICE = 14;
inline constexpr int16_t AL_FILTER_STOP_VOICE = 15;
inline constexpr int16_t AL_FILTER_SET_FXAMT = 16;

// The synthesizer's configuration, read by alSynNew.
struct ALSynConfig {
    static constexpr uint32_t maxVVoices = 0x00;   // s32, not read
    static constexpr uint32_t maxPVoices = 0x04;   // s32
    static constexpr uint32_t maxUpdates = 0x08;   // s32
    static constexpr uint32_t maxFXbusses = 0x0C;  // s32, not read
    static constexpr uint32_t dmaproc = 0x10;      // u32, the DMA-new callback
    static constexpr uint32_t heap = 0x14;         // u32, `ALHeap`
    static constexpr uint32_t outputRate = 0x18;   // s32 Hz
    static constexpr uint32_t fxType = 0x1C;       // byte: 0 none, 1..5 built in, 6 custom
    static constexpr uint32_t params = 0x20;       // u32, the custom effect table
    static constexpr uint32_t kSize = 0x24;
};

struct ALVoiceConfig {
    static constexpr uint32_t priority = 0x0;    // s16
    static constexpr uint32_t fxBus = 0x2;       // s16
    static constexpr uint32_t unityPitch = 0x4;  // byte
};

// A client voice, owned by the client.
struct ALVoice {
    static constexpr uint32_t node = 0x00;           // `ALLink`, the client's
    static constexpr uint32_t pvoice = 0x08;         // u32, bound physical voice or 0
    static constexpr uint32_t table = 0x0C;          // u32
    static constexpr uint32_t clientPrivate = 0x10;  // u32
    static constexpr uint32_t state = 0x14;          // s16
    static constexpr uint32_t priority = 0x16;       // s16, larger wins
    static constexpr uint32_t fxBus = 0x18;          // s16
    static constexpr uint32_t unityPitch = 0x1A;     // s16
    static constexpr uint32_t kSize = 28;
};

// A physical voice: its list link, its owner and its three stages.
struct PVoice {
    static constexpr uint32_t node = 0x00;         // `ALLink`, on the free, allocated or lame list
    static constexpr uint32_t vvoice = 0x08;       // u32, owning `ALVoice` or 0
    static constexpr uint32_t channelKnob = 0x0C;  // u32, the filter taking its updates (its envelope mixer)
    static constexpr uint32_t decoder = 0x10;      // `ALLoadFilter`
    static constexpr uint32_t resampler = 0x58;    // `ALResampler`
    static constexpr uint32_t envMixer = 0x8C;     // `ALEnvMixer`
    static constexpr uint32_t offset = 0xD8;       // s32, kStealDelay while being stolen, else 0
    static constexpr uint32_t kSize = 220;
};

inline constexpr int32_t AL_STOPPED = 0;
inline constexpr int32_t AL_PLAYING = 1;
inline constexpr int32_t AL_MAX_RSP_SAMPLES = 160;

// The sample loader of a physical voice.
struct ALLoadFilter {
    static constexpr uint32_t state = 0x14;      // u32, 32-byte decoder state
    static constexpr uint32_t lstate = 0x18;     // u32, 32-byte decoder state at the loop start
    static constexpr uint32_t loopStart = 0x1C;  // u32
    static constexpr uint32_t loopEnd = 0x20;    // u32
    static constexpr uint32_t loopCount = 0x24;  // u32, 0xFFFFFFFF forever, 0 no looping
    static constexpr uint32_t table = 0x28;      // u32, `ALWaveTable`
    static constexpr uint32_t bookSize = 0x2C;   // s32 bytes
    static constexpr uint32_t dma = 0x30;        // u32, the per-voice DMA routine
    static constexpr uint32_t dmaState = 0x34;   // u32, that routine's state word
    static constexpr uint32_t sample = 0x38;     // s32, position in the wave
    static constexpr uint32_t lastsam = 0x3C;    // s32, samples of the last decoded frame already used
    static constexpr uint32_t first = 0x40;      // s32, 1: the next decode starts fresh
    static constexpr uint32_t memin = 0x44;      // u32, next sample byte to load
    static constexpr uint32_t kSize = 72;
};

// The output filter.
struct ALSave {
    static constexpr uint32_t dramout = 0x14;  // u32
    static constexpr uint32_t first = 0x18;    // s32
    static constexpr uint32_t kSize = 28;
};

// The main bus; the aux bus has the same fields and its effect unit behind them.
struct ALMainBus {
    static constexpr uint32_t sourceCount = 0x14;  // s32
    static constexpr uint32_t maxSources = 0x18;   // s32
    static constexpr uint32_t sources = 0x1C;      // u32, array of filter addresses
    static constexpr uint32_t kSize = 32;
};

struct ALAuxBus {
    static constexpr uint32_t sourceCount = 0x14;  // s32
    static constexpr uint32_t maxSources = 0x18;   // s32
    static constexpr uint32_t sources = 0x1C;      // u32
    static constexpr uint32_t fx = 0x20;           // `ALFx`
    static constexpr uint32_t kSize = 76;
};

struct ALResampler {
    static constexpr uint32_t state = 0x14;     // u32, 32-byte microcode state
    static constexpr uint32_t ratio = 0x18;     // f32
    static constexpr uint32_t upitch = 0x1C;    // s32, 1: copy instead of resampling
    static constexpr uint32_t delta = 0x20;     // f32, fractional input position
    static constexpr uint32_t first = 0x24;     // s32
    static constexpr uint32_t ctrlList = 0x28;  // u32
    static constexpr uint32_t ctrlTail = 0x2C;  // u32
    static constexpr uint32_t motion = 0x30;    // s32
    static constexpr uint32_t kSize = 52;
};

struct ALEnvMixer {
    static constexpr uint32_t state = 0x14;     // u32, 80-byte microcode state
    static constexpr uint32_t pan = 0x18;       // s16
    static constexpr uint32_t volume = 0x1A;    // s16, (v x v) >> 15 of the volume sent
    static constexpr uint32_t cvolL = 0x1C;     // s16
    static constexpr uint32_t cvolR = 0x1E;     // s16
    static constexpr uint32_t dryamt = 0x20;    // s16
    static constexpr uint32_t wetamt = 0x22;    // s16
    static constexpr uint32_t lratl = 0x24;     // u16, left ramp rate per 8 samples, fraction
    static constexpr uint32_t lratm = 0x26;     // s16, integer part
    static constexpr uint32_t ltgt = 0x28;      // s16
    static constexpr uint32_t rratl = 0x2A;     // u16
    static constexpr uint32_t rratm = 0x2C;     // s16
    static constexpr uint32_t rtgt = 0x2E;      // s16
    static constexpr uint32_t delta = 0x30;     // s32, samples into the volume segment
    static constexpr uint32_t segEnd = 0x34;    // s32, length of the segment
    static constexpr uint32_t first = 0x38;     // s32, 1: the next sub-frame sends the volume commands
    static constexpr uint32_t ctrlList = 0x3C;  // u32, first pending `ALParam`
    static constexpr uint32_t ctrlTail = 0x40;  // u32, last pending `ALParam`
    static constexpr uint32_t sources = 0x44;   // u32
    static constexpr uint32_t motion = 0x48;    // s32
    static constexpr uint32_t kSize = 76;
};

// The effect unit embedded in the aux bus: a delay line in guest RAM and its sections.
struct ALFx {
    static constexpr uint32_t base = 0x14;           // u32, first sample of the line
    static constexpr uint32_t input = 0x18;          // u32, write position
    static constexpr uint32_t length = 0x1C;         // u32 samples
    static constexpr uint32_t delay = 0x20;          // u32, `ALDelay` array
    static constexpr uint32_t section_count = 0x24;  // byte
    static constexpr uint32_t paramHdl = 0x28;       // u32, the run-time parameter routine
    static constexpr uint32_t kSize = 44;
};

struct ALDelay {
    static constexpr uint32_t input = 0x00;    // u32 samples behind the write position
    static constexpr uint32_t output = 0x04;   // u32 samples behind the write position
    static constexpr uint32_t ffcoef = 0x08;   // s16 Q15
    static constexpr uint32_t fbcoef = 0x0A;   // s16 Q15
    static constexpr uint32_t gain = 0x0C;     // s16 Q15
    static constexpr uint32_t rsinc = 0x10;    // f32
    static constexpr uint32_t rsval = 0x14;    // f32
    static constexpr uint32_t rsdelta = 0x18;  // s32 samples
    static constexpr uint32_t rsgain = 0x1C;   // f32 samples
    static constexpr uint32_t lp = 0x20;       // u32, `ALLowPass` or 0
    static constexpr uint32_t rs = 0x24;       // u32, `ALResampler`-shaped record or 0
    static constexpr uint32_t kSize = 40;
};

struct ALLowPass {
    static constexpr uint32_t fc = 0x00;      // s16
    static constexpr uint32_t fgain = 0x02;   // s16
    static constexpr uint32_t fccoef = 0x08;  // 16 s16
    static constexpr uint32_t fstate = 0x28;  // u32, 8-byte filter state
    static constexpr uint32_t first = 0x2C;   // s32
    static constexpr uint32_t kSize = 48;
};

// The synthesizer, the first member of the globals record.
struct ALSynth {
    static constexpr uint32_t head = 0x00;           // u32, first client player
    static constexpr uint32_t pFreeList = 0x04;      // `ALLink`, free physical voices
    static constexpr uint32_t pAllocList = 0x0C;     // `ALLink`, allocated physical voices
    static constexpr uint32_t pLameList = 0x14;      // `ALLink`, voices freed since the last frame ended
    static constexpr uint32_t paramSamples = 0x1C;   // s32, sample time stamped on new updates
    static constexpr uint32_t curSamples = 0x20;     // s32, samples produced since construction
    static constexpr uint32_t dma = 0x24;            // u32, the DMA-new callback
    static constexpr uint32_t heap = 0x28;           // u32, `ALHeap`
    static constexpr uint32_t paramList = 0x2C;      // u32, first free update record
    static constexpr uint32_t mainBus = 0x30;        // u32
    static constexpr uint32_t auxBus = 0x34;         // u32
    static constexpr uint32_t outputFilter = 0x38;   // u32
    static constexpr uint32_t numPVoices = 0x3C;     // s32
    static constexpr uint32_t maxAuxBusses = 0x40;   // s32
    static constexpr uint32_t outputRate = 0x44;     // s32 Hz
    static constexpr uint32_t maxOutSamples = 0x48;  // s32
    static constexpr uint32_t kSize = 76;
};

// --- instrument banks and sequence files ----------------------------------------
//
// In a file as loaded every pointer field is an offset from the file's start
// (a wave table's base: from the start of the sample data); alBnkfNew turns
// them into guest addresses (ROM addresses for sample bases). Each patchable
// record has a flags byte, set to 1 once it is patched.

struct ALBankFile {
    static constexpr uint32_t revision = 0x0;     // s16, kRevision or nothing is patched
    static constexpr uint32_t bankCount = 0x2;    // s16
    static constexpr uint32_t bankArray = 0x4;    // u32 per bank
    static constexpr int16_t kRevision = 0x4231;  // "B1"
};

struct ALBank {
    static constexpr uint32_t instCount = 0x0;   // s16
    static constexpr uint32_t flags = 0x2;       // byte
    static constexpr uint32_t percussion = 0x8;  // u32, 0 for none
    static constexpr uint32_t instArray = 0xC;   // u32 per program number
};

struct ALInstrument {
    static constexpr uint32_t volume = 0x0;       // byte
    static constexpr uint32_t pan = 0x1;          // byte
    static constexpr uint32_t priority = 0x2;     // byte
    static constexpr uint32_t flags = 0x3;        // byte
    static constexpr uint32_t tremType = 0x4;     // byte
    static constexpr uint32_t tremRate = 0x5;     // byte
    static constexpr uint32_t tremDepth = 0x6;    // byte
    static constexpr uint32_t tremDelay = 0x7;    // byte
    static constexpr uint32_t vibType = 0x8;      // byte
    static constexpr uint32_t vibRate = 0x9;      // byte
    static constexpr uint32_t vibDepth = 0xA;     // byte
    static constexpr uint32_t vibDelay = 0xB;     // byte
    static constexpr uint32_t bendRange = 0xC;    // s16 cents
    static constexpr uint32_t soundCount = 0xE;   // s16
    static constexpr uint32_t soundArray = 0x10;  // u32 per sound, ordered by key range
};

struct ALSound {
    static constexpr uint32_t envelope = 0x0;      // u32, `ALEnvelope`
    static constexpr uint32_t keyMap = 0x4;        // u32, `ALKeyMap`
    static constexpr uint32_t wavetable = 0x8;     // u32, `ALWaveTable`
    static constexpr uint32_t samplePan = 0xC;     // byte
    static constexpr uint32_t sampleVolume = 0xD;  // byte
    static constexpr uint32_t flags = 0xE;         // byte
};

struct ALEnvelope {
    static constexpr uint32_t attackTime = 0x0;    // s32 microseconds
    static constexpr uint32_t decayTime = 0x4;     // s32 microseconds
    static constexpr uint32_t releaseTime = 0x8;   // s32 microseconds
    static constexpr uint32_t attackVolume = 0xC;  // byte
    static constexpr uint32_t decayVolume = 0xD;   // byte
};

struct ALKeyMap {
    static constexpr uint32_t velocityMin = 0x0;  // byte
    static constexpr uint32_t velocityMax = 0x1;  // byte
    static constexpr uint32_t keyMin = 0x2;       // byte
    static constexpr uint32_t keyMax = 0x3;       // byte
    static constexpr uint32_t keyBase = 0x4;      // byte
    static constexpr uint32_t detune = 0x5;       // sbyte cents
    static constexpr uint32_t kSize = 6;
};

struct ALWaveTable {
    static constexpr uint32_t base = 0x0;   // u32, sample data (ROM address once patched)
    static constexpr uint32_t len = 0x4;    // s32 bytes
    static constexpr uint32_t type = 0x8;   // byte, kADPCM or kRaw16
    static constexpr uint32_t flags = 0x9;  // byte
    static constexpr uint32_t loop = 0xC;   // u32, `ALADPCMloop` or `ALRawLoop`, 0 for none
    static constexpr uint32_t book = 0x10;  // u32, ADPCM only: `ALADPCMBook`
    static constexpr uint8_t kADPCM = 0;
    static constexpr uint8_t kRaw16 = 1;
};

struct ALADPCMloop {
    static constexpr uint32_t start = 0x0;  // u32
    static constexpr uint32_t end = 0x4;    // u32
    static constexpr uint32_t count = 0x8;  // u32
    static constexpr uint32_t state = 0xC;  // 16 s16
};

struct ALRawLoop {
    static constexpr uint32_t start = 0x0;  // u32
    static constexpr uint32_t end = 0x4;    // u32
    static constexpr uint32_t count = 0x8;  // u32
};

struct ALADPCMBook {
    static constexpr uint32_t order = 0x0;        // s32
    static constexpr uint32_t npredictors = 0x4;  // s32
    static constexpr uint32_t book = 0x8;         // order * npredictors * 8 s16
};

// The sequence directory: per sequence an offset (a ROM address once patched) and a length.
struct ALSeqFile {
    static constexpr uint32_t revision = 0x0;      // s16, not looked at
    static constexpr uint32_t seqCount = 0x2;      // s16
    static constexpr uint32_t seqArray = 0x4;      // kEntrySize per sequence
    static constexpr uint32_t kEntryOffset = 0x0;  // u32, in an entry
    static constexpr uint32_t kEntryLen = 0x4;     // s32 bytes, in an entry
    static constexpr uint32_t kEntrySize = 8;
};

// --- the sequence readers -------------------------------------------------------

inline constexpr uint32_t kCompactTracks = 16;

// The head of compact sequence data.
struct CompactSequenceHeader {
    static constexpr uint32_t trackOffset = 0x00;  // u32 per track, from the data's start; 0 = none
    static constexpr uint32_t division = 0x40;     // u32 ticks per quarter note
    static constexpr uint32_t kSize = 0x44;
};

// The compact reader's record; the per-track arrays have kCompactTracks entries.
struct ALCSeq {
    static constexpr uint32_t base = 0x00;            // u32
    static constexpr uint32_t validTracks = 0x04;     // u32, bit per track that has not ended
    static constexpr uint32_t qnpt = 0x08;            // f32, quarter notes per tick
    static constexpr uint32_t lastTicks = 0x0C;       // u32
    static constexpr uint32_t lastDeltaTicks = 0x10;  // u32
    static constexpr uint32_t deltaFlag = 0x14;       // u32
    static constexpr uint32_t curLoc = 0x18;          // u32 per track
    static constexpr uint32_t curBUPtr = 0x58;        // u32 per track
    static constexpr uint32_t curBULen = 0x98;        // byte per track
    static constexpr uint32_t lastStatus = 0xA8;      // byte per track
    static constexpr uint32_t evtDeltaTicks = 0xB8;   // u32 per track
    static constexpr uint32_t kSize = 248;
};

// A saved compact reading position.
struct ALCSeqMarker {
    static constexpr uint32_t validTracks = 0x00;     // u32
    static constexpr uint32_t lastTicks = 0x04;       // u32
    static constexpr uint32_t lastDeltaTicks = 0x08;  // u32
    static constexpr uint32_t curLoc = 0x0C;          // u32 per track
    static constexpr uint32_t curBUPtr = 0x4C;        // u32 per track
    static constexpr uint32_t curBULen = 0x8C;        // byte per track
    static constexpr uint32_t lastStatus = 0x9C;      // byte per track
    static constexpr uint32_t evtDeltaTicks = 0xAC;   // u32 per track
    static constexpr uint32_t kSize = 236;
};

// The MIDI reader's record.
struct ALSeq {
    static constexpr uint32_t base = 0x00;        // u32
    static constexpr uint32_t trackStart = 0x04;  // u32, the first event
    static constexpr uint32_t curPtr = 0x08;      // u32
    static constexpr uint32_t lastTicks = 0x0C;   // s32
    static constexpr uint32_t len = 0x10;         // s32 bytes from base
    static constexpr uint32_t qnpt = 0x14;        // f32
    static constexpr uint32_t division = 0x18;    // s16
    static constexpr uint32_t lastStatus = 0x1A;  // s16
    static constexpr uint32_t kSize = 28;
};

struct ALSeqMarker {
    static constexpr uint32_t curPtr = 0x0;      // u32
    static constexpr uint32_t lastTicks = 0x4;   // s32, ticks at the marked position
    static constexpr uint32_t curTicks = 0x8;    // s32, tick time of the event there
    static constexpr uint32_t lastStatus = 0xC;  // s16
    static constexpr uint32_t kSize = 16;
};

// --- the compact sequence player, its channels and voice states ------------------

// The compact player; its first member is its `ALPlayer`.
struct ALCSPlayer {
    static constexpr uint32_t node = 0x00;         // `ALPlayer`
    static constexpr uint32_t drvr = 0x14;         // u32, the synthesizer
    static constexpr uint32_t target = 0x18;       // u32, the `ALCSeq` played, 0 none
    static constexpr uint32_t curTime = 0x1C;      // s32 microseconds, the sum of the deltas returned
    static constexpr uint32_t bank = 0x20;         // u32, `ALBank`, 0 none
    static constexpr uint32_t uspt = 0x24;         // s32 microseconds per tick
    static constexpr uint32_t nextDelta = 0x28;    // s32, the last delta returned
    static constexpr uint32_t state = 0x2C;        // s32, kStopped, kPlaying, kStopping
    static constexpr uint32_t chanMask = 0x30;     // u16
    static constexpr uint32_t vol = 0x32;          // s16, 0..0x7FFF
    static constexpr uint32_t maxChannels = 0x34;  // byte
    static constexpr uint32_t nextEvent = 0x38;    // `ALEvent` being handled
    static constexpr uint32_t evtq = 0x48;         // `ALEventQueue`
    static constexpr uint32_t frameTime = 0x5C;    // s32 microseconds, the tick's period
    static constexpr uint32_t chanState = 0x60;    // u32, maxChannels `ALChanState`
    static constexpr uint32_t vAllocHead = 0x64;   // u32, first `ALVoiceState` in use
    static constexpr uint32_t vAllocTail = 0x68;   // u32, last one in use
    static constexpr uint32_t vFreeList = 0x6C;    // u32, first free one
    static constexpr uint32_t initOsc = 0x70;      // u32, guest routine or 0
    static constexpr uint32_t updateOsc = 0x74;    // u32
    static constexpr uint32_t stopOsc = 0x78;      // u32
    static constexpr uint32_t kSize = 124;
    static constexpr int32_t kStopped = 0;
    static constexpr int32_t kPlaying = 1;
    static constexpr int32_t kStopping = 2;
};

// The MIDI sequence player: the compact player's fields (its target an
// `ALSeq`), then its loop between two markers.
struct ALSeqPlayer {
    static constexpr uint32_t debugFlags = 0x35;  // byte, from the configuration; not read
    static constexpr uint32_t loopStart = 0x7C;   // u32, `ALSeqMarker` a loop resumes at; 0 none
    static constexpr uint32_t loopEnd = 0x80;     // u32, `ALSeqMarker` whose curTicks is the loop point
    static constexpr uint32_t loopCount = 0x84;   // s32, loops left; -1 for ever, 0 no looping
    static constexpr uint32_t kSize = 136;
    static constexpr uint32_t kConfigDebugFlags = 0x9;  // byte of the configuration
};
static_assert(ALSeqPlayer::loopStart == ALCSPlayer::kSize);

// The compact player's constructor argument.
struct ALSeqpConfig {
    static constexpr uint32_t maxVoices = 0x00;    // s32
    static constexpr uint32_t maxEvents = 0x04;    // s32
    static constexpr uint32_t maxChannels = 0x08;  // byte
    static constexpr uint32_t heap = 0x0C;         // u32, `ALHeap`
    static constexpr uint32_t initOsc = 0x10;      // u32
    static constexpr uint32_t updateOsc = 0x14;    // u32
    static constexpr uint32_t stopOsc = 0x18;      // u32
    static constexpr uint32_t kSize = 0x1C;
};

// One MIDI channel of a player.
struct ALChanState {
    static constexpr uint32_t instrument = 0x0;  // u32, `ALInstrument`, 0 none
    static constexpr uint32_t bendRange = 0x4;   // s16 cents
    static constexpr uint32_t fxId = 0x6;        // byte
    static constexpr uint32_t pan = 0x7;         // byte
    static constexpr uint32_t priority = 0x8;    // byte
    static constexpr uint32_t vol = 0x9;         // byte
    static constexpr uint32_t fxmix = 0xA;       // byte
    static constexpr uint32_t sustain = 0xB;     // byte
    static constexpr uint32_t pitchBend = 0xC;   // f32 ratio
    static constexpr uint32_t kSize = 16;
};

// One sounding note of a player, with the client voice it owns.
struct ALVoiceState {
    static constexpr uint32_t next = 0x00;        // u32
    static constexpr uint32_t voice = 0x04;       // `ALVoice`
    static constexpr uint32_t sound = 0x20;       // u32, `ALSound`
    static constexpr uint32_t envEndTime = 0x24;  // s32 microseconds of player time
    static constexpr uint32_t pitch = 0x28;       // f32
    static constexpr uint32_t vibrato = 0x2C;     // f32
    static constexpr uint32_t envGain = 0x30;     // byte
    static constexpr uint32_t channel = 0x31;     // byte
    static constexpr uint32_t key = 0x32;         // byte
    static constexpr uint32_t velocity = 0x33;    // byte
    static constexpr uint32_t envPhase = 0x34;    // byte, kAttack, kDecay, kRelease
    static constexpr uint32_t phase = 0x35;       // byte, kNoteOn .. kHeldOff
    static constexpr uint32_t tremelo = 0x36;     // byte
    static constexpr uint32_t flags = 0x37;       // byte, kTremoloPending, kVibratoPending
    static constexpr uint32_t kSize = 56;
    static constexpr uint8_t kAttack = 0, kDecay = 1, kRelease = 3;
    static constexpr uint8_t kNoteOn = 0, kSustained = 2, kReleased = 3, kHeldOff = 4;
    static constexpr uint8_t kTremoloPending = 1, kVibratoPending = 2;
};
static_assert(ALVoiceState::voice + ALVoice::kSize == ALVoiceState::sound);

// Bytes the readers recognise in sequence data.
inline constexpr uint8_t kMetaStatus = 0xFF;
inline constexpr uint8_t kMetaTempo = 0x51;
inline constexpr uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr uint8_t kMetaLoopStart = 0x2E;  // compact data only
inline constexpr uint8_t kMetaLoopEnd = 0x2D;    // compact data only
inline constexpr uint8_t kRepeatCode = 0xFE;     // starts a repeat code in compact data

}  // namespace qv::al
