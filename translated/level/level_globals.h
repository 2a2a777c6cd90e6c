// The guest globals and fixed tables of the level code and the game's own
// rendering and camera, each declared once, in the form of
// translated/game/game_globals.h (whose globals are not repeated here: the
// game-state pairs, gCurrentLevel, gLevelKind, gPlayerPos, gFrameIndex,
// gHeapTop, gLevelData, the window words and the frame counters).
//
// Names follow the game's documentation; a global without one is named by
// width and address (gByte_, gHalf_, gWord_, gFloat_, gDword_). kLevelGlobals
// lists them for the test that rejects a second name at one address and
// overlapping globals across both headers.
#pragma once

#include <cstdint>
#include <span>

#include "core/guest/guest_memory.h"
#include "translated/game/game_globals.h"

// clang-format off
#define QV_LEVEL_GLOBALS(X, A)                                                                        \
    /* Camera state of the code segment's data. */                                                    \
    X(float, gCameraZoom, 0x802E8BE0)              /* eye distance factor of the zoom-out states */   \
    X(uint8_t, gCameraShakeFrames, 0x802E8BE4)                                                        \
    X(int32_t, gCameraShakeAmplitude, 0x802E8BE8)  /* also named gCameraShakeAmount */                \
    X(uint32_t, gCacheableSprites, 0x80305C10)     /* first of a zero-ended list of SpriteDefs */     \
    X(uint64_t, gDword_8030D880, 0x8030D880)       /* next state whose start restores no snapshot */  \
    X(uint8_t, gCameraLookSettled, 0x8030F660)                                                        \
    X(int32_t, gCameraLookHeight, 0x8030F664)                                                         \
    X(uint8_t, gCameraViewWin75, 0x8030F668)                                                          \
    X(uint8_t, gCameraViewWin77, 0x8030F669)                                                          \
    X(uint8_t, gCameraViewWin73, 0x8030F66A)                                                          \
    /* The synchronous loads' I/O block (the ROM queues are GameQueues' records). */                  \
    A(uint32_t, gRomSyncIoMessage, 0x80370C58, 5)  /* OSIoMesg */                                     \
    /* The frame's images and display lists. */                                                       \
    X(uint32_t, gDepthImage, 0x80358058)                                                              \
    X(uint32_t, gStaticListBlock, 0x8035806C)      /* fixed set-up lists, mapped to segment 1 */      \
    X(uint16_t, gPerspNorm, 0x8035807C)            /* the perspective matrix's normalisation */       \
    /* Deferred ROM loads of the current frame. */                                                    \
    X(int32_t, gPendingLoads, 0x80358080)          /* DMAs started, one completion message each */    \
    X(int32_t, gPendingRawLoads, 0x80358084)       /* the ones among them that decode nothing */      \
    /* Level status and camera bytes of the player record. */                                         \
    A(int32_t, gCameraEyeGoal, 0x803643EC, 3)                                                         \
    A(int32_t, gCameraFixedEye, 0x80364404, 3)                                                        \
    X(uint8_t, gCameraCut, 0x80364412)             /* one-frame request: jump to the goals */         \
    X(float, gCameraYawGoal, 0x80364418)                                                              \
    X(uint8_t, gCameraTurnPlus, 0x8036441C)                                                           \
    X(uint8_t, gCameraTurnMinus, 0x8036441D)                                                          \
    X(int32_t, gCameraHeight, 0x80364420)                                                             \
    X(uint8_t, gCameraCollideEnabled, 0x80364424)                                                     \
    X(int32_t, gCameraHeightMax, 0x80364428)                                                          \
    X(int16_t, gCameraHeightStep, 0x8036442C)                                                         \
    X(int32_t, gCameraProbeHeight, 0x80364430)                                                        \
    X(uint8_t, gCameraBlocked, 0x80364434)                                                            \
    X(float, gFieldOfViewY, 0x80364438)            /* degrees */                                      \
    X(int16_t, gPlayerHeading, 0x8036443E)         /* 4096 per turn */                                \
    X(float, gLeadDistance, 0x80364444)                                                               \
    X(float, gLeadAngle, 0x80364448)                                                                  \
    X(int16_t, gCameraDistance, 0x8036444C)                                                           \
    X(int16_t, gCameraHeightMin, 0x8036444E)                                                          \
    X(int16_t, gCameraHeightOffset, 0x80364450)                                                       \
    X(int16_t, gCameraHeading, 0x80364452)         /* 4096 per turn */                                \
    X(int16_t, gCameraPitch, 0x80364454)                                                              \
    X(uint32_t, gSegment8Base, 0x80364458)         /* the level block's first byte after its header */\
    X(float, gCameraCloseIn, 0x803649F8)                                                              \
    X(int16_t, gLeadSpeedMax, 0x80364A72)                                                             \
    X(int16_t, gLeadSpeedMin, 0x80364A74)                                                             \
    X(uint8_t, gCameraViewWin88, 0x80364A85)                                                          \
    X(float, gFailSpinAngle, 0x80364AB4)           /* degrees */                                      \
    X(float, gFailSpinSpeed, 0x80364AB8)                                                              \
    X(float, gFailSpinScale, 0x80364ABC)                                                              \
    X(uint8_t, gFailSpinDone, 0x80364AC0)                                                             \
    X(uint32_t, gShadowVertexCount, 0x8036506C)                                                       \
    A(float, gCameraLookGoal, 0x80365078, 3)                                                          \
    A(float, gCameraLook, 0x80365084, 3)                                                              \
    A(float, gCameraLookLag, 0x80365090, 3)                                                           \
    X(int16_t, gCameraOrbitYaw, 0x8036509C)                                                           \
    X(int16_t, gCameraMode, 0x8036509E)                                                               \
    X(int16_t, gCameraModeSeen, 0x803650A0)                                                           \
    X(uint16_t, gCameraCloseInStart, 0x80366A04)                                                      \
    /* Level status, HUD and the start banner. */                                                     \
    X(uint32_t, gBoostFrame, 0x80367B50)                                                              \
    X(uint8_t, gLap, 0x80367B54)                                                                      \
    A(uint16_t, gLapTimes, 0x80367B58, 4)          /* tenths of a second */                           \
    A(uint8_t, gStatusText, 0x80367B60, 80)                                                           \
    A(uint8_t, gTimerText, 0x80367BB0, 8)                                                             \
    X(uint32_t, gIntroStartCount, 0x80367BC0)                                                         \
    X(int32_t, gIntroStage, 0x80367BC4)                                                               \
    X(uint16_t, gStartBannerState, 0x80367BC8)                                                        \
    X(uint32_t, gHudSprite, 0x80367BCC)                                                               \
    X(uint8_t, gHudSpriteBase, 0x80367BD4)                                                            \
    X(int16_t, gHudYOffset, 0x80367BD8)                                                               \
    A(uint32_t, gStartBannerImages, 0x80367BE0, 5)                                                    \
    X(uint16_t, gSecondsLeft, 0x80367BF4)                                                             \
    X(uint16_t, gTimeLeft, 0x80367BF6)             /* tenths of a second */                           \
    X(uint8_t, gLapCheckpoints, 0x80367BF8)                                                           \
    X(uint8_t, gPrevQuadrant, 0x80367BF9)                                                             \
    X(uint8_t, gQuadrant, 0x80367BFA)                                                                 \
    X(uint8_t, gBestLap, 0x80367BFB)                                                                  \
    X(uint16_t, gBestLapTime, 0x80367BFC)                                                             \
    X(uint8_t, gBoostEarned, 0x80367BFE)                                                              \
    X(uint8_t, gBoostPending, 0x80367BFF)                                                             \
    X(uint8_t, gBoostGiven, 0x80367C00)                                                               \
    X(uint8_t, gEarlyPress, 0x80367C01)                                                               \
    X(uint32_t, gLevelMission, 0x80367C04)         /* address of the level's LevelMission */          \
    X(uint32_t, gTargetName, 0x80367C08)                                                              \
    X(uint8_t, gWideView, 0x80367C10)                                                                 \
    A(uint8_t, gBriefingGoalText, 0x80367C18, 40)                                                     \
    A(uint8_t, gBriefingTimeText, 0x80367C40, 40)                                                     \
    X(uint16_t, gLastCountdownSecond, 0x80367D08)                                                     \
    A(uint8_t, gLapMessageText, 0x80367D10, 24)                                                       \
    X(int16_t, gStartBannerY, 0x80367D50)                                                             \
    X(uint8_t, gStartBannerImage, 0x80367D52)                                                         \
    X(uint8_t, gStartBannerPrevImage, 0x80367D53)                                                     \
    /* Objective view path and the route of level object C. */                                        \
    X(uint8_t, gObjectiveView, 0x8036B8B0)                                                            \
    A(int32_t, gObjectiveViewOffset, 0x8036B8B4, 3)                                                   \
    X(uint8_t, gObjectiveViewHeader, 0x8036B8C0)                                                      \
    A(float, gObjectiveViewBasis, 0x8036B8C8, 16)                                                     \
    X(int32_t, gObjectiveViewTime, 0x8036B908)                                                        \
    X(uint8_t, gObjectiveViewSegment, 0x8036B90C)                                                     \
    A(float, gRouteBasis, 0x8036B910, 16)                                                             \
    X(int32_t, gRouteTime, 0x8036B950)                                                                \
    X(uint8_t, gRouteSegment, 0x8036B954)                                                             \
    X(uint8_t, gRouteHeader, 0x8036B955)                                                              \
    A(uint8_t, gRoutePointPhase, 0x8036B958, 4)                                                       \
    X(uint8_t, gRoutePhase, 0x8036B95C)                                                               \
    A(uint8_t, gRoutePoints, 0x8036B960, 4)                                                           \
    X(uint8_t, gRouteCheckpointMissed, 0x8036B964)                                                    \
    X(uint8_t, gCameraFocusOrbit, 0x8036B965)                                                         \
    X(uint8_t, gRouteVariant, 0x8036B966)                                                             \
    X(uint32_t, gRouteMessageText, 0x802F5CA8)     /* the route's message, shown in window 0x17 */    \
    X(uint32_t, gRouteMessageExtra, 0x802F5CAC)                                                       \
    X(int16_t, gRouteMessageCode, 0x802F8E72)                                                         \
    /* Fields of level object C's instance block that its route drives. */                            \
    A(int32_t, gFocusPoint, 0x803FCD48, 3)         /* x, y, z, world units */                         \
    X(int32_t, gRouteHeightMark, 0x803FCD60)                                                          \
    A(int16_t, gFocusAngles, 0x803FCD6A, 3)                                                           \
    X(uint8_t, gRouteEvent, 0x803FCD70)                                                               \
    X(uint8_t, gRouteEndAction, 0x803FCD75)                                                           \
    /* Progress totals (the tallies themselves are the Tally records). */                             \
    X(uint16_t, gRduTotal, 0x8036EB90)                                                                \
    X(uint8_t, gBuildingsTotal, 0x8036EB92)                                                           \
    X(uint8_t, gTargetsTotal, 0x8036EB93)                                                             \
    A(uint8_t, gCategoryDone, 0x8036EB94, 4)                                                          \
    /* Level sequences, the attract banner and the credits. */                                        \
    A(uint32_t, gSequenceWinState, 0x803A6AF0, 2)  /* high word, low word */                          \
    A(uint32_t, gSequenceLoseState, 0x803A6AF8, 2)                                                    \
    X(uint8_t, gSequenceWinLevel, 0x803A6B00)                                                         \
    X(uint8_t, gSequenceLoseLevel, 0x803A6B01)                                                        \
    X(uint8_t, gSequenceStartLevel, 0x803A6B02)                                                       \
    X(uint8_t, gSequenceKind, 0x803A6B03)                                                             \
    X(uint8_t, gSequenceActive, 0x803A6B04)                                                           \
    X(uint32_t, gAttractBannerImage, 0x803A6B10)                                                      \
    X(int16_t, gAttractBannerAlpha, 0x803A6B14)                                                       \
    X(int32_t, gCreditsScroll, 0x803A6B20)                                                            \
    X(int32_t, gCreditsEndTimer, 0x803A6B24)                                                          \
    /* The ROM item store: loaded-item map, index buffer and the deferred loads' I/O blocks. */       \
    A(uint32_t, gLoadedItemMap, 0x803B8570, 2 * 250) /* {item index, physical address} */             \
    X(uint32_t, gLoadedItemMapEnd, 0x803B8D40)     /* one past the last used entry */                 \
    X(uint32_t, gRomIndexBuffer, 0x803B8D44)       /* the heap copy of the item index */              \
    A(uint8_t, gRomAsyncIoMessages, 0x803B8D48, 20 * 144) /* OSIoMesg n serves the frame's nth load */\
    X(uint8_t, gRomIndexLoaded, 0x803B9888)        /* cleared by the mode switch */                   \
    /* Run-time tables of the level start. */                                                         \
    /* The shared StructureRecords themselves start at StructureRecord::kFirst. */                    \
    X(uint32_t, gSharedStructuresEnd, 0x803BD300)                                                     \
    X(uint32_t, gShapedRecordsEnd, 0x803BD304)                                                        \
    X(uint32_t, gGroupStructures, 0x803BD308)                                                         \
    X(uint32_t, gGroupStructuresEnd, 0x803BD30C)                                                      \
    X(uint32_t, gStructureGroupsEnd, 0x803BDAF0)                                                      \
    A(uint32_t, gCellStructuresA, 0x803BDCA8, 102) /* each grid C cell's first face, then the end */  \
    A(uint32_t, gCellStructuresB, 0x803BDE40, 101)                                                    \
    X(uint32_t, gTriggerVolumesEnd, 0x803BDFD4)                                                       \
    A(uint32_t, gLevelDisplayLists, 0x803BE6E0, 4) /* the level block's four entry lists */           \
    X(uint32_t, gBuildingModelDir, 0x803BE6F0)     /* heap copy of the building model directory */    \
    X(uint32_t, gLevelStartArg, 0x803BE6F4)        /* the start's snapshot address, or 0 */           \
    X(uint32_t, gWord_803BE6FC, 0x803BE6FC)        /* level block + offset(0x58) */                   \
    X(uint32_t, gWord_803BE700, 0x803BE700)        /* level block + offset(0x5C) */                   \
    X(uint32_t, gTargetTableCursor, 0x803BE704)                                                       \
    X(uint32_t, gTargetTable, 0x803BE708)                                                             \
    X(uint8_t, gByte_803BE739, 0x803BE739)         /* the low byte of the level header's +0x1C */     \
    X(uint8_t, gStartVehicleType, 0x803BE73A)                                                         \
    /* What the placement of vehicles, level objects and buildings reads and writes. */               \
    X(uint64_t, gDword_8030D888, 0x8030D888)       /* 2: the intro start creates one vehicle type */  \
    X(uint8_t, gSelectedVehicleType, 0x803643D4)   /* replaces type-1 placements */                   \
    X(uint32_t, gWord_80365330, 0x80365330)        /* physical address of item 0xF81 */               \
    X(uint8_t, gByte_80364A6E, 0x80364A6E)         /* the trigger volumes' default value */           \
    X(uint8_t, gByte_8036698C, 0x8036698C)         /* the one type the intro start creates */         \
    X(uint8_t, gByte_8039CA7E, 0x8039CA7E)         /* vehicle type of the rider section */            \
    A(int16_t, gHalf_8039CAB0, 0x8039CAB0, 3)      /* overlay model offset x, y, z */                 \
    X(uint32_t, gWord_8039CABC, 0x8039CABC)        /* overlay model: section + offset(0x24) */        \
    X(uint32_t, gWord_8039CAC0, 0x8039CAC0)        /* overlay model: section + offset(0x14) */        \
    X(uint32_t, gWord_803BDAFC, 0x803BDAFC)        /* the rider section */                            \
    X(uint32_t, gWord_803BDB00, 0x803BDB00)        /* its matrix buffer */                            \
    X(uint32_t, gWord_803BDB04, 0x803BDB04)        /* rider section + offset(0x14) */                 \
    X(uint32_t, gWord_803BDB08, 0x803BDB08)        /* rider section + offset(0x24) */                 \
    A(int16_t, gModel56Position, 0x803F767C, 3)    /* x, y, z of the building of model 56 */          \
                                                   /* (the camera's window-75 view point) */          \
    /* World cell visibility. */                                                                      \
    A(uint32_t, gVisTestTask, 0x803BE740, 24)      /* the box test's graphics task record */          \
    A(uint8_t, gVisTestOutput, 0x803BEB80, 0x4000)                                                    \
    X(uint32_t, gVisRectTop, 0x803C2B88)                                                              \
    A(int16_t, gVisRects, 0x803C2B90, 4 * 100)     /* {x, y, width, height} in cells */               \
    A(int16_t, gDrawnMaterials, 0x803C2EB0, 252)                                                      \
    A(int16_t, gVisibleCells, 0x803C30A8, 100)     /* ascending, ended by -1 */                       \
    X(uint32_t, gFoundCellsEnd, 0x803C3170)                                                           \
    A(int16_t, gFoundCells, 0x803C3178, 100)                                                          \
    X(uint32_t, gAnimFrameImage, 0x803C3240)                                                          \
    X(uint32_t, gAnimNextImage, 0x803C3244)                                                           \
    X(int16_t, gVisPause, 0x803C3248)                                                                 \
    X(uint8_t, gAnimCrossFade, 0x803C324A)                                                            \
    X(uint8_t, gAnimCrossFadeLevel, 0x803C324B)                                                       \
    /* The deferred-decode queue and the synchronous loads' descriptor. */                            \
    A(uint32_t, gDecodeQueue, 0x803C4250, 4 * 144) /* DecodeDescriptors in issue order */             \
    X(uint32_t, gDecodeQueueWrite, 0x803C4B50)                                                        \
    X(uint32_t, gDecodeQueueRead, 0x803C4B54)                                                         \
    A(uint32_t, gLoadDescriptor, 0x803C4B58, 4)    /* DecodeDescriptor */                             \
    /* Sprite effect slots and the texture block cache. */                                            \
    A(uint32_t, gSpriteTempMatrix, 0x803C4F30, 16)                                                    \
    A(uint8_t, gSpriteColourTables, 0x803EA770, 16 * 256)                                             \
    A(uint8_t, gSpriteBlockMap, 0x803EB770, 16)                                                       \
    X(uint32_t, gSpriteListA, 0x803EB780)                                                             \
    X(uint32_t, gSpriteListB, 0x803EB784)                                                             \
    X(uint32_t, gTextureCacheStart, 0x803EB788)                                                       \
    X(uint32_t, gTextureCacheEnd, 0x803EB78C)                                                         \
    X(int16_t, gTextureCacheFree, 0x803EB790)                                                         \
    X(uint8_t, gSpriteAcquireList, 0x803EB792)                                                        \
    A(uint32_t, gSegment10Bases, 0x803F7820, 2)    /* per frame index: the matrix bank */             \
    /* Vehicle and world state that the level start's header step resets. */                         \
    X(uint8_t, gByte_803A7426, 0x803A7426)                                                            \
    X(uint32_t, gWord_803A740C, 0x803A740C)                                                           \
    X(float, gFloat_803EBBF0, 0x803EBBF0)          /* the level header's s32 at +0x18 */              \
    A(int32_t, gLevelViewPoint, 0x803EF2EC, 3)     /* x, y, z: a level object module's position */    \
    X(uint8_t, gByte_803EF6FF, 0x803EF6FF)                                                            \
    A(int32_t, gWord_803EFEB0, 0x803EFEB0, 4)      /* type 7's track line: x0, z0, x1, z1 */         \
    X(uint8_t, gByte_803EFEC8, 0x803EFEC8)         /* 1: the level has a type-7 track line */        \
    X(uint8_t, gGroup7Complete, 0x803EFECB)        /* every face of group 7 is active */             \
    X(uint8_t, gSpecialDamage, 0x803F7804)                                                            \
    X(uint8_t, gByte_803F7806, 0x803F7806)         /* every target building is destroyed */           \
    X(uint8_t, gBuildingSinking, 0x803F7810)
// clang-format on

QV_LEVEL_GLOBALS(QV_DECLARE_GAME_GLOBAL, QV_DECLARE_GAME_ARRAY)

inline constexpr GameGlobal kLevelGlobalList[] = {QV_LEVEL_GLOBALS(QV_GAME_GLOBAL_ENTRY, QV_GAME_ARRAY_ENTRY)};
inline constexpr std::span<const GameGlobal> kLevelGlobals{kLevelGlobalList};

// Fixed tables the header step resets, by first record, count and stride
// (besides gSupportList's links, all 0xFF when unused).
inline constexpr uint32_t kMarkerPoints = 0x803EBC10;  // 26 records of 16 bytes, word +0 -1 when unused
inline constexpr uint32_t kMarkerPointCount = 26, kMarkerPointSize = 16;
inline constexpr uint32_t kMovingSurfaces = 0x803EBDB0;  // the moving-surface table, right after them
static_assert(kMarkerPoints + kMarkerPointCount * kMarkerPointSize == kMovingSurfaces);
