// The game's guest globals that more than one source reads or writes, each
// declared once: game code and the port's hooks both use this header.
//
// A global is named as the game's documentation names it; one without a name
// is named by its width and address: gByte_, gHalf_, gWord_, gFloat_, gDword_
// (8, 16, 32 bits, f32, 64 bits). A global that only one source uses stays in
// that source, named the same way. The list also builds kGameGlobals, which a
// test checks for two names at one address and for overlapping globals.
#pragma once

#include <cstdint>
#include <span>

#include "core/guest/guest_memory.h"

// X(type, name, address) declares one value, A(type, name, address, count) an array.
// The declaring and listing macros below serve the other globals lists too
// (translated/level/level_globals.h).
// clang-format off
#define QV_GAME_GLOBALS(X, A)                                                                         \
    /* Game state pairs, high word first (see GameStatePair below). */                                \
    X(uint32_t, gGameStatePrevHi, 0x80364A88)      X(uint32_t, gGameStatePrevLo, 0x80364A8C)          \
    X(uint32_t, gGameStateHi, 0x80364A90)          X(uint32_t, gGameStateLo, 0x80364A94)              \
    X(uint32_t, gGameStatePendingHi, 0x80364A98)   X(uint32_t, gGameStatePendingLo, 0x80364A9C)       \
    X(uint32_t, gGameStateQueuedHi, 0x80364AA0)    X(uint32_t, gGameStateQueuedLo, 0x80364AA4)        \
    /* Frame counters kept by the game loop. */                                                       \
    X(uint8_t, gPausedFrameIndex, 0x803156F4)      /* the frame index kept while pausing */           \
    X(uint8_t, gShownFrameIndex, 0x803156F5)       /* the frame index shown: the models' variant */   \
    X(uint8_t, gFrameIndex, 0x8035805C)            /* 0 or 1: the frame record being built */         \
    X(uint32_t, gModeFrames, 0x80358060)           /* frames since the last mode switch */            \
    X(uint32_t, gPlayFrames, 0x80358064)           /* frames since play began */                      \
    X(uint32_t, gUnpausedFrames, 0x80358068)       /* frames while not paused */                      \
    /* Frame building, the graphics tasks and the game heap. */                                       \
    A(uint32_t, gBufferListsA, 0x80358030, 2)      /* display-list buffer A of frame record 0, 1 */   \
    A(uint32_t, gBufferListsB, 0x80358038, 2)      /* buffer B */                                     \
    A(uint32_t, gBufferListsC, 0x80358040, 2)      /* buffer C */                                     \
    A(uint32_t, gBufferListsD, 0x80358048, 2)      /* buffer D */                                     \
    A(uint32_t, gColorImages, 0x80358050, 2)       /* physical colour image of frame index 0, 1 */    \
    X(uint32_t, gHeapTop, 0x80358070)              /* next free address of the game heap */           \
    X(uint32_t, gLevelData, 0x80358074)            /* the current level's data block */               \
    X(uint32_t, gDisplayListLength, 0x80358078)    /* commands of the last closed frame list */       \
    X(uint64_t, gDword_8036BF38, 0x8036BF38)       /* the time of the latest retrace */               \
    A(uint8_t, gByte_8036E68C, 0x8036E68C, 4)      /* a graphics task of kind 0..3 is pending */      \
    X(uint32_t, gWord_8036E694, 0x8036E694)        /* the signal processor's output area */           \
    /* Flag words of the boot options, 1 when given. */                                               \
    X(uint32_t, gWord_802FA250, 0x802FA250)        /* -v */                                           \
    X(uint32_t, gWord_802FA254, 0x802FA254)        /* -d: 0 starts the main thread a second time */   \
    X(uint32_t, gWord_802FA258, 0x802FA258)        /* -s */                                           \
    X(uint32_t, gWord_802FA25C, 0x802FA25C)        /* -j */                                           \
    X(uint32_t, gWord_802FA260, 0x802FA260)        /* -m */                                           \
    X(uint32_t, gDebugControlsEnabled, 0x802FA264) /* -l, read by the save thread */                  \
    X(uint32_t, gDebugKeys, 0x802FA268)            /* -c and -C: the debug level-end keys */          \
    X(uint32_t, gWord_802FA26C, 0x802FA26C)        /* -C */                                           \
    /* Level and save slot. */                                                                        \
    X(int32_t, gCurrentLevel, 0x802E8BDC)                                                             \
    X(uint32_t, gLevelKind, 0x80364AA8)            /* one bit set, from the level's LevelMission */   \
                                                   /* (the camera's gPlayState) */                    \
    X(uint8_t, gSaveSlot, 0x80364AE8)                                                                 \
    X(uint8_t, gSaveFlags, 0x80364A87)             /* change bits; bit 1: a pickup was recorded */    \
    X(uint8_t, gByte_803643D5, 0x803643D5)         /* the level was not recorded before its end */    \
    X(uint8_t, gLevelFailed, 0x803643D6)                                                              \
    X(uint8_t, gLevelComplete, 0x803643D7)                                                            \
    X(uint8_t, gLevelFailedCopy, 0x803643D8)                                                          \
    X(uint8_t, gFailRequest, 0x803643D9)           /* latched by the frame step */                    \
    X(uint8_t, gCompleteRequest, 0x803643DA)                                                          \
    X(uint32_t, gLevelStartTick, 0x80364A58)       /* unpaused retrace count when play began */       \
    X(uint32_t, gLevelEndTicks, 0x80364A5C)        /* latched play time of a level of kind 1 */       \
    X(int32_t, gMapScroll, 0x80364A78)             /* the map view's scroll; the camera's depth */    \
    X(uint8_t, gByte_80364A50, 0x80364A50)         /* the level's opening window was requested */     \
    X(uint32_t, gWord_80364A54, 0x80364A54)        /* retrace count when play from a menu began */    \
    X(uint8_t, gByte_80364411, 0x80364411)         /* gCameraRaise: raise the eye in the yaw band */  \
    X(uint8_t, gByte_80365066, 0x80365066)         /* copy the building total into the tally */       \
    X(uint8_t, gTrackedObjectMode, 0x803643DB)     /* level object B exists: follow its position */   \
    X(uint8_t, gHasLevelObjectA, 0x803643DC)       /* the level has level object A (module 8) */      \
    X(uint8_t, gFocusPointMode, 0x80364AC1)        /* level object C exists: use its focus point */   \
    X(uint8_t, gLevelDoneBefore, 0x8036EB98)       /* level flag of the progress record */            \
    X(uint8_t, gTransitionMusic, 0x80364A70)       /* track to start after the pass; 0 none */        \
    X(uint32_t, gWord_803669B4, 0x803669B4)        /* screen data holds a vehicle to restore */       \
    X(uint16_t, gHalf_80366A12, 0x80366A12)        /* 3 lets the title prompt blink */                \
    X(int16_t, gHudAlpha, 0x80367BD6)              /* HUD alpha 0..255 */                             \
    X(uint8_t, gPickupFinish, 0x8036EB99)                                                             \
    X(uint8_t, gByte_8039CA60, 0x8039CA60)                                                            \
    X(uint8_t, gByte_8039CA61, 0x8039CA61)         /* the rider module loads a rider section */       \
    X(uint8_t, gByte_8039CA62, 0x8039CA62)                                                            \
    X(uint8_t, gByte_8039CAA2, 0x8039CAA2)                                                            \
    X(uint8_t, gByte_8039CAB7, 0x8039CAB7)         /* the 2D overlay module has a level set-up */     \
    /* The slot ticker's line, which the port's widescreen patches also read. */                      \
    X(int32_t, gTickerGlyphWidth, 0x80215458)      /* pixels per character, 12 */                     \
    A(uint16_t, gTickerSlots, 0x802158A8, 44)      /* glyphs on screen, then the end code */          \
    X(uint8_t, gTickerMode, 0x8021592E)            /* 0: byte text; indexes the codes */              \
    /* The save thread and the front-end segment. */                                                  \
    X(uint32_t, gPakFreeBytes, 0x80218EF0)         /* free bytes of the Controller Pak */             \
    X(uint8_t, gSaveToEeprom, 0x802E8BF8)                                                             \
    A(uint8_t, gTimeSlotTable, 0x802E8C44, 16)     /* halfword position of each time entry */         \
    A(float, gTextCharSpacing, 0x802E8C84, 2)      /* fixed-pitch advance per glyph size */           \
    A(uint16_t, gTickerEndCode, 0x802E8C98, 2)     /* per ticker mode: ends the slots */              \
    X(uint32_t, gSoundPlayer, 0x802E8CEC)          /* the sound player record (game data) */          \
    X(uint8_t, gBootStartHeld, 0x802FDBD0)         /* START held at boot with a Pak */                \
    X(uint8_t, gBootStartNoPak, 0x802FDBD4)        /* START held at boot without one */               \
    X(uint8_t, gPlaySlot, 0x80364AEA)              /* the slot chosen to play, viewed by the times */ \
    A(uint8_t, gSlotStatus, 0x80365060, 4)         /* 1: the slot holds a save */                     \
    X(uint32_t, gResetPending, 0x8036BF10)         /* the scheduler took a pre-reset or fault */      \
    A(uint32_t, gPakFileNo, 0x8039B698, 4)         /* note number of each slot's note */              \
    X(uint8_t, gSaveBusy, 0x8039C4B0)              /* a save request is running */                    \
    X(uint32_t, gEepromPresent, 0x8039C4B4)        /* 1 when an EEPROM answered */                    \
    X(uint8_t, gSaveFileLimit, 0x8039C538)         /* slots that may own a Pak note */                \
    A(uint8_t, gByte_8039C53C, 0x8039C53C, 4)      /* per slot: level + 1, its data withheld */       \
    X(uint8_t, gFrontEndLoaded, 0x80370C50)        /* the front-end segment is in memory */           \
    /* Pause. */                                                                                      \
    X(uint8_t, gPaused, 0x802E8BD0)                                                                   \
    X(uint8_t, gResumeRequest, 0x802E8BD4)                                                            \
    X(uint8_t, gPauseRequest, 0x802E8BD8)                                                             \
    /* Sound effects and the save thread. */                                                          \
    X(uint32_t, gMusicPlayer, 0x80367734)          /* the music's compact sequence player */          \
    X(uint32_t, gSfxBank, 0x80367738)              /* the sound bank every sound is started from */   \
    X(uint32_t, gMusicRestartTime, 0x80367740)     /* retrace count at the last level-music restart */\
    /* The title sequence. */                                                                         \
    X(int32_t, gWord_802E8BEC, 0x802E8BEC)         /* sequence index */                               \
    X(uint8_t, gByte_802E8BF0, 0x802E8BF0)         /* toggles with the sequence index */              \
                                                   /* (gCameraCloseInEnabled: close-in allowed) */    \
    X(int16_t, gHalf_8039CAA0, 0x8039CAA0)         /* 2D overlay alpha */                             \
    /* The window system. */                                                                          \
    X(uint16_t, gWindowPendingId, 0x8036BB14)      /* request waiting for the window system; 0 none */\
    X(int16_t, gWindowResult, 0x8036BB16)          /* chosen option, -1 cancelled */                  \
    X(int16_t, gWindowCurrentId, 0x8036BB18)       /* window shown, -1 none (gWindowId) */            \
    X(int16_t, gWindowNextId, 0x8036BB1A)          /* window queued behind it, -1 none */             \
    X(int16_t, gWindowState, 0x8036BB1C)           /* 1 idle, 4 opening, 2 open, 8 closing */         \
                                                   /* (gWindowActive) */                              \
    X(float, gWindowScale, 0x8036BB34)                                                                \
    X(uint16_t, gFadeSavedWindow, 0x8036C770)                                                         \
    /* The player and the vehicles. */                                                                \
    A(int32_t, gPlayerPos, 0x803643E0, 3)          /* x, y, z */                                      \
    A(int32_t, gCameraEye, 0x803643F8, 3)          /* world units x 2048 */                           \
    X(uint8_t, gCameraFixedMode, 0x80364410)                                                          \
    X(float, gCameraYaw, 0x80364414)                                                                  \
    X(int16_t, gPlayerSpeed, 0x8036443C)                                                              \
    X(int16_t, gHalf_80364440, 0x80364440)         /* the player's heading (motion +76) */            \
    X(uint8_t, gVehicleType, 0x80364456)           /* driven type, 0 on foot */                       \
    X(uint32_t, gVehicleRecordsEnd, 0x803649D0)    /* one past the last VehicleRecord */              \
    X(uint64_t, gFrameTime, 0x803649D8)            /* osGetTime at the start of the gameplay frame */ \
    A(int16_t, gFallSpin, 0x803649E0, 3)           /* -20..19 from the frame time, per frame */       \
    X(uint32_t, gDriverAboard, 0x803649E8)         /* 1 while the driver is aboard a vehicle */       \
    X(uint8_t, gByte_803649EC, 0x803649EC)         /* gHasBoarded: a vehicle was boarded */           \
    X(uint8_t, gBoardRequest, 0x803649ED)          /* type asked to board; 0 and 255 none */          \
    X(uint8_t, gBoardedNow, 0x803649EE)            /* the boarding step acted on a request */         \
    X(int32_t, gMoneyTally, 0x803649F0)            /* money of buildings destroyed: HUD total */      \
    X(uint32_t, gMoneyShown, 0x803649F4)           /* the money value on the HUD */                   \
    X(int32_t, gLastMoneyValue, 0x80364A40)        /* last building's value, a HUD message; 0 none */ \
    X(uint32_t, gHudMessageWord, 0x80364A44)       /* head message as drawn; 0 queue empty */         \
    X(uint8_t, gHudMessageAlpha, 0x80364A48)       /* the head message as the HUD draws it */         \
    X(int16_t, gHudMessageX, 0x80364A4A)                                                              \
    X(int16_t, gHudMessageY, 0x80364A4C)                                                              \
    X(uint8_t, gHudMessageFlag, 0x80364A4E)                                                           \
    X(uint8_t, gByte_80364A68, 0x80364A68)         /* overlay model A shown; three flag pairs A, B, C */\
    X(uint8_t, gByte_80364A69, 0x80364A69)         /* the level start sets up overlay model A */      \
    X(uint8_t, gByte_80364A6A, 0x80364A6A)         /* overlay model B shown */                        \
    X(uint8_t, gByte_80364A6B, 0x80364A6B)         /* set by type 10's init; read by the level start */\
    X(uint8_t, gByte_80364A6C, 0x80364A6C)         /* overlay model C shown */                        \
    X(uint8_t, gLoadOverlayC, 0x80364A6D)          /* the level start loads level object C */         \
    X(uint8_t, gAlarmLevel, 0x80364A6F)            /* the target alarm's level */                     \
    X(uint8_t, gByte_80364A84, 0x80364A84)                                                            \
    X(uint8_t, gByte_80364A86, 0x80364A86)         /* first image slot of the level's image set */    \
    X(uint32_t, gWord_803643C8, 0x803643C8)        /* start of the ObjectTypeRecord table */          \
    X(uint32_t, gWord_803643CC, 0x803643CC)        /* its write pointer: one past the last record */  \
    X(uint16_t, gVehicleHeading, 0x80370C70)                                                          \
    X(int16_t, gVehicleTurnRate, 0x80370C72)       /* the turn rate the steering used last */         \
    X(int8_t, gStickReverse, 0x80370C74)           /* 0, or -1: the stick asks to face about */       \
    X(uint8_t, gStickTurnLatch, 0x80370C75)        /* a committed turn: fixed rate of 100 or 200 */   \
    X(int16_t, gStickTurnTarget, 0x80370C76)       /* 16-bit angle the committed turn ends at */      \
    X(uint8_t, gByte_803A7430, 0x803A7430)                                                            \
    /* Per one-time message id 0..89: 1 once shown in this level visit. The game keeps them in */     \
    /* the same bytes as window pictures 10..74's animation frames (gWindowImageFrame): a */          \
    /* picture's advancing frame marks a message shown, a picture loaded for a window clears the */   \
    /* flag, and a message shown sets its picture's frame to 1. */                                    \
    A(uint8_t, gByte_8036BAA2, 0x8036BAA2, 90)
// clang-format on

#define QV_DECLARE_GAME_GLOBAL(type, name, address) inline constexpr qv::GuestVar<type> name{address};
#define QV_DECLARE_GAME_ARRAY(type, name, address, count) inline constexpr qv::GuestVar<type> name{address};
QV_GAME_GLOBALS(QV_DECLARE_GAME_GLOBAL, QV_DECLARE_GAME_ARRAY)

// One entry of the list: its name, address and size in bytes.
struct GameGlobal {
    const char* name;
    uint32_t address;
    uint32_t size;
};

#define QV_GAME_GLOBAL_ENTRY(type, name, address) GameGlobal{#name, address, sizeof(type)},
#define QV_GAME_ARRAY_ENTRY(type, name, address, count) GameGlobal{#name, address, sizeof(type) * (count)},
inline constexpr GameGlobal kGameGlobalList[] = {QV_GAME_GLOBALS(QV_GAME_GLOBAL_ENTRY, QV_GAME_ARRAY_ENTRY)};
inline constexpr std::span<const GameGlobal> kGameGlobals{kGameGlobalList};

// A game state: a 64-bit value with one bit set, kept as a pair of words.
// "state lo X" is (0, X), "state hi X" is (X, 0); (0, 0) means none.
struct GameState {
    uint32_t hi = 0;
    uint32_t lo = 0;

    bool operator==(const GameState&) const = default;
    bool none() const { return hi == 0 && lo == 0; }
    // The low word has mask m: (lo & m) != 0.
    bool lo_has(uint32_t mask) const { return (lo & mask) != 0; }
    bool hi_has(uint32_t mask) const { return (hi & mask) != 0; }
};

constexpr GameState state_lo(uint32_t lo) { return {0, lo}; }
constexpr GameState state_hi(uint32_t hi) { return {hi, 0}; }

// The one helper for the four state pairs; a state is written high word first.
struct GameStatePair {
    qv::GuestVar<uint32_t> hi;
    qv::GuestVar<uint32_t> lo;

    GameState get(const uint8_t* rdram) const { return {hi.get(rdram), lo.get(rdram)}; }
    void set(uint8_t* rdram, GameState state) const {
        hi.set(rdram, state.hi);
        lo.set(rdram, state.lo);
    }
};

inline constexpr GameStatePair gGameStatePrev{gGameStatePrevHi, gGameStatePrevLo};           // before the current one
inline constexpr GameStatePair gGameState{gGameStateHi, gGameStateLo};                       // current
inline constexpr GameStatePair gGameStatePending{gGameStatePendingHi, gGameStatePendingLo};  // requested next
inline constexpr GameStatePair gGameStateQueued{gGameStateQueuedHi, gGameStateQueuedLo};     // to follow an entry
