// The guest globals of the front end and its window system, each declared
// once, in the form of translated/game/game_globals.h. The globals that
// game_globals.h and level_globals.h already hold are used from there (the
// state pairs, gSaveSlot, gPlaySlot, gSlotStatus, gFrameIndex, gColorImages,
// gDisplayListLength, gHeapTop, gModeFrames, gDepthImage, gStaticListBlock,
// gPendingLoads, gPendingRawLoads, and the window words gWindowPendingId,
// gWindowResult, gWindowCurrentId, gWindowNextId, gWindowState, gWindowScale).
//
// kFrontEndGlobals lists them for the test that rejects a second name at one
// address and overlapping globals across all the lists.
#pragma once

#include <cstdint>
#include <span>

#include "core/guest/guest_memory.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"

// clang-format off
#define QV_FRONTEND_GLOBALS(X, A)                                                                     \
    /* The vehicle selection: the arrow bob and title pulse steps are game data. */                   \
    X(int32_t, gVehicleSelArrowStep, 0x802081AC)   /* arrow bob step, its sign flips at the ends */   \
    X(int16_t, gVehicleSelTitlePulse, 0x802081B0)  /* title colour pulse 0..255 */                    \
    X(int8_t, gVehicleSelTitlePulseStep, 0x802081B4) /* its direction */                              \
    A(uint32_t, gVehicleSelModels, 0x80210E90, 19) /* per entry: its loaded model section */          \
    A(uint32_t, gVehicleSelVertexBuffers, 0x80210EE0, 38) /* per entry: two 6,000-byte buffers */     \
    A(uint32_t, gVehicleSelLists, 0x80210F78, 76)  /* per entry: list A, its copy, list B, its copy */\
    A(uint8_t, gVehicleSelTranslate, 0x802110A8, 19 * 64) /* per entry: its translation matrix */     \
    A(uint8_t, gVehicleSelScale, 0x80211568, 19 * 64)     /* per entry: its scale matrix */           \
    A(uint8_t, gVehicleSelTilt, 0x80211A28, 64)    /* the tilt all entries share */                   \
    X(int16_t, gVehicleSelCursor, 0x80211A68)      /* the selected entry */                           \
    X(int16_t, gVehicleSelCount, 0x80211A6A)       /* entries listed */                               \
    A(float, gVehicleSelPosX, 0x80211A70, 19)      /* per vehicle type: x on the row */               \
    A(uint8_t, gVehicleSelChannels, 0x80211AC0, 19 * 768) /* per entry: 32 AnimChannel records */     \
    A(uint8_t, gVehicleSelTypes, 0x802153C0, 19)   /* per entry: its vehicle type */                  \
    X(float, gVehicleSelCamXTarget, 0x802153D4)                                                       \
    X(float, gVehicleSelCamX, 0x802153D8)                                                             \
    X(float, gVehicleSelCamDistTarget, 0x802153DC)                                                    \
    X(float, gVehicleSelCamDist, 0x802153E0)                                                          \
    X(uint16_t, gVehicleSelLeftHold, 0x802153E4)   /* leftward move accumulator */                    \
    X(uint16_t, gVehicleSelRightHold, 0x802153E6)  /* rightward move accumulator */                   \
    X(uint32_t, gVehicleSelSavedType, 0x802153E8)  /* the start type at set-up, restored on B */      \
    X(int32_t, gVehicleSelArrowBob, 0x802153EC)    /* arrow bob offset 0..15 */                       \
    A(uint32_t, gVehicleSelSpin, 0x802153F0, 19)   /* per entry: turntable angle in degrees */        \
    /* The slot ticker (its line's width, slots and mode are game globals). */                        \
    X(int16_t, gTickerLength, 0x802154D2)          /* characters the ticker cycles through */         \
    X(int16_t, gTickerFastCount, 0x802154D4)       /* advances left before it slows down */           \
    X(int32_t, gTickerScroll, 0x802154D8)          /* pixels since the last advance */                \
    X(int32_t, gTickerReadIndex, 0x802154DC)       /* character taken last, -1 before the first */    \
    X(float, gTickerTargetSpeed, 0x802154E0)       /* pixels per frame it eases toward */             \
    X(float, gTickerSpeed, 0x802154E4)             /* pixels per frame */                             \
    X(int32_t, gTickerIconTravel0, 0x802154E8)     /* pixels icon 0 has travelled */                  \
    X(int32_t, gTickerIconStart0, 0x802154EC)      /* character where item 0 begins, -1 none */       \
    A(int32_t, gTickerIconTravel, 0x802154F0, 5)   /* the same for items 1..4 (entry 0 unused) */     \
    A(int32_t, gTickerIconStart, 0x80215508, 5)                                                       \
    A(uint8_t, gTickerText, 0x802155A0, 256)       /* the composed text, zero-ended */                \
    X(uint32_t, gTickerCodeText, 0x802158A0)       /* 0: the ticker reads gTickerText */              \
    X(uint8_t, gTickerIconImage0, 0x80215915)      /* image of icon 0 */                              \
    X(uint8_t, gTickerIconImages, 0x80215916)      /* item k uses this + k */                         \
    X(uint16_t, gTickerPerspNorm, 0x8021591C)      /* the panel projection's normalisation */         \
    A(uint16_t, gRankCounts, 0x80215930, 6)        /* the slot's levels per rank */                   \
    X(int16_t, gTickerFade, 0x8021593C)            /* panel and text opacity 0..255 */                \
    /* The message model. */                                                                          \
    X(uint32_t, gMsgModel, 0x80218350)             /* its loaded model section */                     \
    A(uint32_t, gMsgModelBuffers, 0x80218358, 2)   /* its two 6,000-byte work buffers */              \
    A(uint32_t, gMsgModelLists, 0x80218360, 4)     /* list A, its copy, list B, its copy */           \
    A(uint8_t, gMsgModelTranslate, 0x80218370, 64)                                                    \
    A(uint8_t, gMsgModelScale, 0x802183B0, 64)                                                        \
    A(uint8_t, gMsgModelTilt, 0x802183F0, 64)                                                         \
    A(uint8_t, gMsgModelChannels, 0x80218430, 768) /* 32 AnimChannel records */                       \
    X(uint32_t, gMsgModelSpin, 0x80218730)         /* turn counter, +3 per drawn frame */             \
    X(uint16_t, gMsgModelPerspNorm, 0x80218734)    /* the projection's normalisation */               \
    /* Front-end choices carried from one state to the next. */                                       \
    X(uint32_t, gReturnStateHi, 0x8021A830)        /* the state the save-slot screen goes back to */  \
    X(uint32_t, gReturnStateLo, 0x8021A834)                                                           \
    X(uint8_t, gSaveOk, 0x8021AB70)                /* the last awaited save reply was 0 */            \
    X(int16_t, gFileChoice, 0x8021AB74)            /* the answer taken in state (1, 0) */             \
    X(int16_t, gLastWindowResult, 0x8021AB76)      /* the last window answer consumed */              \
    X(uint32_t, gBackgroundImage, 0x8021AB80)      /* background picture */                           \
    X(uint8_t, gBackgroundMode, 0x8021AB84)        /* its load mode */                                \
    /* The title picture. */                                                                          \
    A(uint32_t, gTitlePictures, 0x8021AB90, 4)     /* four 160 x 120 pictures on the heap */          \
    X(uint8_t, gTitlePicture, 0x8021ABA0)          /* the one shown */                                \
    X(uint8_t, gTitleBrightness, 0x8021ABA1)       /* its environment alpha */                        \
    X(uint8_t, gTitleNoise, 0x8021ABA2)            /* the noise's primitive alpha */                  \
    X(uint32_t, gTitleNoisePhase, 0x8021ABA4)      /* 0 fade in, 1 clear, 2 rising, 3 falling */      \
    X(uint32_t, gTitleNoiseSound, 0x8021ABA8)      /* handle of the noise sound, 0 none */            \
    /* Message windows and the slot taken up. */                                                      \
    X(uint32_t, gMessageDelay, 0x80364A64)         /* frames before a message window may close */     \
    X(int8_t, gMessageDigit, 0x80364A71)           /* digit over a message window, -1 none */         \
    X(uint8_t, gLoadedSaveSlot, 0x80364AE9)        /* slot whose data the game last took up */        \
    /* The hidden items, the hint window and the demo input display (the item's position, model */   \
    /* words and active byte, the display's opacity and loaded byte are game and level globals). */  \
    X(uint32_t, gInputDisplayImage, 0x8039CA90)    /* 80 x 80 controller picture, RGBA16 */           \
    X(uint32_t, gInputDisplayDot, 0x8039CA94)      /* 12 x 10 dot, IA16 */                            \
    X(uint32_t, gInputDisplayShoulder, 0x8039CA98) /* 32 x 6 shoulder button, RGBA16 */               \
    X(uint32_t, gInputDisplayTrigger, 0x8039CA9C)  /* 24 x 24 Z trigger, RGBA16 */                    \
    X(uint8_t, gHiddenItemIndex, 0x8039CAB6)       /* item number of this level's item */             \
    X(uint8_t, gHiddenItemTouched, 0x8039CAB8)     /* 1 after a touch until the player moved away */  \
    X(uint32_t, gHiddenItemMatrices, 0x8039CAC4)   /* two translations, bound to segment 7 */         \
    X(uint8_t, gHiddenItemsFound, 0x8039CAC8)      /* bit n: item n found */                          \
    X(uint8_t, gHintItem, 0x8039CAD0)              /* the hint window's hint, 6 when none is left */  \
    /* The scheduler's retrace count, 60 per second (Scheduler::kRetraceCount). */                    \
    X(uint32_t, gTickCount, 0x803156C4)                                                               \
    /* The window system (the words at 0x8036BB14-0x8036BB1C and gWindowScale are game globals). */   \
    X(int32_t, gWindowArrowBobStep, 0x802F9930)    /* step of the arrow bob, sign flips at the ends */\
    A(uint8_t, gWindowImageTick, 0x8036BA48, 75)   /* per image: frame number from the tick count */  \
    /* Per image: its current animation frame. Images 10..74's bytes are the "shown in this level" */ \
    /* flags of one-time messages 0..64 (gByte_8036BAA2), in the game as well. */                     \
    A(uint8_t, gWindowImageFrame, 0x8036BA98, 75)                                                     \
    X(uint32_t, gWindowStateTime, 0x8036BAFC)      /* gTickCount when the state began */              \
    X(uint32_t, gWindowRevealTime, 0x8036BB00)     /* gTickCount of the last reveal step */           \
    X(uint16_t, gWindowRevealIndex, 0x8036BB04)    /* last option index revealed so far */            \
    X(uint16_t, gWindowRevealCount, 0x8036BB06)    /* characters revealed of that option */           \
    X(float, gWindowDuration, 0x8036BB08)          /* ticks of one open or close animation */         \
    X(int16_t, gWindowPulse, 0x8036BB0C)           /* highlight pulse 0..255 */                       \
    X(int8_t, gWindowPulseStep, 0x8036BB0E)        /* its signed speed */                             \
    X(uint32_t, gWindowOptions, 0x8036BB10)        /* option table of the shown window */             \
    X(int16_t, gWindowRevealing, 0x8036BB1E)       /* 0 none, 1 pending, 2 revealing */               \
    X(int16_t, gWindowAlpha, 0x8036BB20)           /* window opacity 0..255 */                        \
    X(uint32_t, gWindowDynamicOptions, 0x8036BB24) /* an option table built at run time */            \
    X(float, gWindowScrollTarget, 0x8036BB28)                                                         \
    X(float, gWindowScroll, 0x8036BB2C)                                                               \
    X(int32_t, gWindowScrollPixels, 0x8036BB30)    /* gWindowScroll truncated */                      \
    X(float, gWindowProgress, 0x8036BB38)          /* open progress, 0 closed .. 1 open */            \
    X(uint16_t, gWindowPrevMask, 0x8036BB3C)       /* button that moves the cursor back */            \
    X(uint16_t, gWindowNextMask, 0x8036BB3E)       /* button that moves it on */                      \
    X(uint32_t, gWindowLastTick, 0x8036BB40)       /* gTickCount seen by the previous window frame */ \
    X(int32_t, gWindowArrowBob, 0x8036BB44)        /* offset 0..7 of the scroll arrows */             \
    A(uint16_t, gWindowRevealText, 0x8036BB48, 52) /* the option being revealed, 16-bit codes */\
    /* The save-slot screens: the slot list of window 22 (built by the level-times table), the */     \
    /* count of unusable slots, and the byte the main menu sets on its save-error path. */            \
    A(uint8_t, gSlotScreenImages, 0x8021A7D0, 24)  /* per row of window 22: its picture */            \
    A(uint8_t, gFileListSlots, 0x8021A7E8, 64)     /* per listed option: its slot */                  \
    X(uint32_t, gFileListCount, 0x8021A828)        /* options listed */                               \
    X(uint8_t, gUnusableSlotCount, 0x802154B0)     /* slots with status 0 at the last menu set-up */  \
    X(uint8_t, gByte_8039C541, 0x8039C541)         /* the main menu's save-error path; cleared by */  \
                                                   /* the game loop */                                 \
    /* The level records of the slot: the course record waiting to be written and the best times */  \
    /* that request 10 reads (the results waiting per slot are the game global gByte_8039C53C). */    \
    X(uint8_t, gPendingRecordLevel, 0x8039C540)    /* level + 1 of the current slot's; 0 none */      \
    A(uint32_t, gEepromTimeEntries, 0x80364F70, 60) /* per level: u16 time, u16 time ^ 0x55AA */     \
    /* The resource packs, the intro screens, the award screen and the rank panel. */                 \
    X(uint32_t, gPackLength, 0x802182C0)           /* stored length in, inflated length out */        \
    X(uint32_t, gPackRomAddress, 0x802182C4)       /* ROM address of the pack last chosen */          \
    X(uint32_t, gPackDisplayList, 0x802182C8)      /* the loaded pack's display list */               \
    X(uint32_t, gPackTable, 0x802182CC)            /* its data table, bound to segment 6 */           \
    A(uint8_t, gPackSpinMatrices, 0x802182D0, 2 * 64) /* its turntable matrix per frame index */      \
    X(uint16_t, gIntroSpin, 0x802159D0)            /* turntable angle in degrees */                   \
    X(uint32_t, gIntroLogoImage, 0x802159D4)       /* 256 x 32 intensity-alpha image */               \
    X(uint32_t, gIntroMarkImage, 0x802159D8)       /* 40 x 24 intensity-alpha image */                \
    X(uint16_t, gIntroPack, 0x802159DC)            /* 1 or 2 */                                       \
    X(float, gIntroZoom, 0x802159E0)               /* camera distance */                              \
    X(float, gIntroSpinSpeed, 0x802159E4)          /* degrees per frame */                            \
    X(uint32_t, gAwardMotion, 0x80215960)          /* 0 grow, 1 hold, 2 shrink */                     \
    X(uint32_t, gAwardTextState, 0x80215964)       /* 0 wait, 1 title in, 2 name in, 3 name out */    \
    X(float, gAwardSpin, 0x80215968)               /* turntable angle in degrees */                   \
    X(float, gAwardSize, 0x8021596C)                                                                  \
    X(uint32_t, gAwardHold, 0x80215970)            /* frames left in the hold */                      \
    X(int16_t, gAwardTitleAlpha, 0x80215974)                                                          \
    X(int16_t, gAwardNameAlpha, 0x80215976)                                                           \
    X(uint32_t, gAwardIndex, 0x80215978)           /* the slot's award count: its name's entry */     \
    A(uint8_t, gAwardNameLine1, 0x80215980, 24)                                                       \
    A(uint8_t, gAwardNameLine2, 0x80215998, 24)                                                       \
    X(int16_t, gAwardPulse, 0x802159B0)            /* colour pulse 0..255 of the texts */             \
    X(int8_t, gAwardPulseStep, 0x802084C0)         /* its direction (game data) */                    \
    A(uint8_t, gRankItemState, 0x80215900, 2)      /* 0 wait, 1 fade in, 2 shown, 3 fade out, 4 wait */\
    A(uint8_t, gRankItemRank, 0x80215902, 2)       /* item 0 always 3; 5 no rank, 0 no item */        \
    A(int32_t, gRankItemTimer, 0x80215908, 2)      /* frames left in a waiting state */               \
    A(int16_t, gRankItemAlpha, 0x80215910, 2)                                                         \
    X(uint8_t, gRankImages, 0x80215914)            /* rank r is image + (r mod 5) */                  \
    A(uint8_t, gRankTimeText, 0x80215470, 16)      /* the target time, cut to five characters */       \
    /* The level select: the screen's state, its lists and the globe's tables. */                     \
    X(uint16_t, gLevelSelectState, 0x8021A924)     /* 0 arrive, 1 choose, 2 leave; others as 1 */     \
    X(uint16_t, gLevelSelectMoving, 0x8021A926)    /* 1 a move is to start, 2 travelling, 0 rest */   \
    X(uint8_t, gLevelSelectConfirmPending, 0x8021AB2E) /* confirm pressed during a move */            \
    X(uint8_t, gLevelSelectLevel, 0x8021A905)      /* level the cursor is on */                       \
    X(uint8_t, gLevelSelectPrevLevel, 0x8021A904)  /* level left when the last move started */        \
    X(uint8_t, gLevelSelectStartLevel, 0x8021A906) /* level the screen started on */                  \
    X(uint8_t, gLevelSelectCaptionLevel, 0x8021A908) /* level whose caption the panel shows */        \
    X(int8_t, gLevelSelectTarget, 0x8021A907)      /* level the stick points to, negative none */     \
    X(uint8_t, gLevelSelectStickReleased, 0x8021A930) /* 1 once the stick came back to rest */        \
    X(float, gLevelSelectStickAngle, 0x8020E3D8)   /* stick direction, degrees (segment data) */      \
    X(float, gLevelSelectZoom, 0x8021A918)         /* camera zoom distance */                         \
    X(int16_t, gLevelSelectPanelAlpha, 0x8021AB2C) /* caption panel and markers, 0..255 */            \
    X(uint8_t, gLevelSelectRegionAlpha, 0x8021AB21) /* 0..255, kept while the region is the globe */  \
    X(int32_t, gLevelSelectRegion, 0x80217B6C)     /* a LevelSelectRegion code (a SceneNode index) */ \
    X(float, gLevelSelectAngleB, 0x8021A91C)       /* view longitude, degrees */                      \
    X(float, gLevelSelectAngleA, 0x8021A920)       /* view latitude, degrees */                       \
    A(float, gLevelSelectViewPoint, 0x8021A90C, 3) /* view-sphere point under the two angles */       \
    A(float, gLevelSelectAngleStep, 0x8021A934, 2) /* this frame's step of angle B, then A */         \
    A(float, gLevelSelectTargetAngles, 0x8021AB60, 2) /* cursor level's longitude, latitude */        \
    X(float, gLevelSelectMoveParam, 0x8021AB28)    /* progress of a move, 1.0 at its start */         \
    X(uint32_t, gLevelSelectLoopSound, 0x8021AB38) /* handle of a looped sound, 0 none */             \
    X(uint32_t, gLevelSelectArrivalFrame, 0x8021AB24) /* gTickCount when the arrive state ended */    \
    A(uint32_t, gLevelSelectListEnd, 0x8021AB68, 2) /* end of the main list, of the second list */    \
    A(uint32_t, gLevelSelectListLength, 0x8021AB58, 2) /* commands of the second and third lists */   \
    X(uint32_t, gCurrentSlotRecord, 0x8021AB30)    /* SaveSlotRecord of gSaveSlot */                  \
    X(uint32_t, gLevelSelectLevelInfo, 0x8021AB34) /* LevelInfoRecord of the cursor level */          \
    A(float, gFloat_80217B54, 0x80217B54, 3)       /* the scene camera's eye x, y, z */               \
    A(uint8_t, gLevelSelectLights, 0x8020E3A8, 2 * 24) /* per frame index: ambient +0, light +8 */    \
    X(uint32_t, gLevelSelectGlobeList, 0x8021A8F4)                                                    \
    X(uint32_t, gLevelSelectFieldList, 0x8021A8F8)                                                    \
    X(uint32_t, gLevelSelectMarkerList, 0x8021A8FC)                                                   \
    X(uint32_t, gLevelSelectItemList, 0x8021A900)                                                     \
    A(uint32_t, gLevelSelectPathVertexBuffers, 0x8021A928, 2) /* 0x17000 bytes each, heap */          \
    X(uint8_t, gLevelSelectPathCount, 0x8021A909)  /* paths laid out this frame: the vertex block */  \
    A(uint64_t, gLevelSelectPathPairs, 0x8021A940, 60) /* per level: bit j once its path to j is out */ \
    X(float, gLevelSelectGlowCentre, 0x8021AB40)   /* the path glow */                                \
    X(float, gLevelSelectGlowWidth, 0x8021AB44)                                                       \
    X(float, gLevelSelectGlowGain, 0x8021AB48)                                                        \
    /* The level select's travelling marker (its move record is LevelSelectMove). */                   \
    A(uint8_t, gLevelSelectMarkerVertices, 0x8021A840, 2 * 64) /* per frame index: its four vertices */\
    A(float, gLevelSelectMarkerPos, 0x8021AB4C, 3) /* x, y, z */                                       \
    X(uint8_t, gMenuSpriteBase, 0x8021A8F0)        /* first slot of the 19-image menu sprites */      \
    A(uint32_t, gMenuSprites, 0x8020E350, 19)      /* their ROM ranges; a u16 of 0 at +0 for none */  \
    X(uint8_t, gLevelSelectSpriteBase, 0x8021AB20) /* first slot of its 4-image sprite set */         \
    A(uint8_t, gQuadFieldSpeeds, 0x802159F0, 128)  /* per quad: speed 80..199 */                      \
    A(uint32_t, gLevelSelectMarkerTextures, 0x80215A70, 6) /* six 4,096-byte globe-block pictures */  \
    A(uint8_t, gGlobeVertices, 0x80215A88, 384 * 16) /* face f's point (i, j) at 64f + i + 8j */      \
    X(uint16_t, gQuadFieldPerspNorm, 0x80217288)   /* the field projection's normalisation */         \
    X(uint32_t, gLevelSelectFieldTexture, 0x8021728C) /* three 512-byte field pictures */             \
    A(int32_t, gGlobeGridX, 0x80217290, 64)        /* index i + 8j: the coordinate along i */         \
    A(int32_t, gGlobeGridY, 0x80217390, 64)        /* the coordinate along j */                       \
    A(int32_t, gGlobeGridS, 0x80217490, 64)        /* i x 1024 */                                     \
    A(int32_t, gGlobeGridT, 0x80217590, 64)        /* j x 1024 */
// clang-format on

QV_FRONTEND_GLOBALS(QV_DECLARE_GAME_GLOBAL, QV_DECLARE_GAME_ARRAY)

inline constexpr GameGlobal kFrontEndGlobalList[] = {QV_FRONTEND_GLOBALS(QV_GAME_GLOBAL_ENTRY, QV_GAME_ARRAY_ENTRY)};
inline constexpr std::span<const GameGlobal> kFrontEndGlobals{kFrontEndGlobalList};
