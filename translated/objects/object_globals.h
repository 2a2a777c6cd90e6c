// The guest globals of the level object modules (beacons, pickups, message
// triggers, overlays, moving geometry, boxes, push blocks, projectiles,
// particle bursts and the ghost), each declared once, in the form of
// translated/game/game_globals.h. Globals those modules share with the game
// core, the level code or the vehicle code stay in those headers (the heap
// top gHeapTop, gFrameIndex, gModeFrames, gRduTotal, gPickupCount, the ghost
// switches gByte_8039CA60..62 and others); they are not repeated here.
//
// Tables of the game's data that come with the code segment are listed too,
// by their first byte and size, so that no second name lands inside them.
// kObjectGlobals lists everything for the test that rejects a second name at
// one address and overlapping globals across all the headers.
#pragma once

#include <cstdint>
#include <span>

#include "core/guest/guest_memory.h"
#include "translated/game/game_globals.h"

// clang-format off
#define QV_OBJECT_GLOBALS(X, A)                                                                       \
    /* Game data of the code segment, read only. */                                                   \
    A(uint32_t, gBurstKinds, 0x802C4A20, 5)        /* BurstKind address per burst kind */             \
    A(uint8_t, gRduQuadTemplate, 0x802F99C0, 64)   /* Vtx[4] around the beacon */                     \
    A(int32_t, gRduPickupRadius, 0x802FA200, 19)   /* per vehicle type, level units */                \
    A(uint8_t, gArrowTexture, 0x802FA940, 1024)    /* 32 x 32 IA8 */                                  \
    X(int32_t, gMarkerPulseOffset, 0x802FAD40)     /* initialised data the marker keeps */            \
    X(int32_t, gMarkerPulseCount, 0x802FAD44)                                                         \
    X(uint8_t, gMarkerPulseOut, 0x802FAD48)                                                           \
    A(uint8_t, gMessageOutline, 0x802FBD50, 128)   /* Vtx[8]: inner quad, then the frame */           \
    A(uint8_t, gRippleSurfaceTable, 0x802FC3F0, 3 * 52) /* RippleSurfaceRow[3] */                     \
    A(int16_t, gRippleTextureIds, 0x802FC48C, 3)                                                      \
    A(uint8_t, gDriftQuadLevels, 0x802FC494, 4 * 34)    /* DriftQuadLevel[4] */                       \
    X(int32_t, gSpanRippleCounter, 0x802FC51C)                                                        \
    A(uint8_t, gFleeItemQuad, 0x802FC528, 64)      /* Vtx[4] around the origin */                     \
    A(uint8_t, gTintQuad, 0x802FC568, 64)                                                             \
    A(uint8_t, gRadarVertices, 0x802FD830, 2 * 192) /* per draw buffer: 12 Vtx */                     \
    X(float, gRadarSweepAngle, 0x802FD9B0)         /* degrees */                                      \
    A(uint8_t, gBurstQuad, 0x802FDA80, 64)         /* Vtx[4] */                                       \
    A(uint8_t, gRefillBoxKinds, 0x802FDB40, 2 * 22)     /* RefillBoxKind[2] */                        \
    A(int16_t, gExplosiveBoxPushCap, 0x802FDB70, 20)    /* per vehicle type */                        \
    A(uint8_t, gExplosiveBoxKinds, 0x802FDB98, 2 * 24)  /* ExplosiveBoxKind[2] */                     \
    A(int16_t, gPushBlockSpeedCap, 0x802FDBE0, 20)      /* per vehicle type */                        \
    A(uint8_t, gPushBlockKinds, 0x802FDC08, 3 * 656)    /* PushBlockKind[3] */                        \
    A(uint8_t, gProjectileKinds, 0x802FE3C0, 1464)      /* ProjectileKind[1] */                       \
    A(uint8_t, gMotionPaths, 0x802FE980, 8 * 132)       /* MotionPath[8] */                           \
    A(uint8_t, gRoamWaypoints, 0x802FEDA0, 102 * 8)     /* RoamWaypoint[102] */                       \
    A(int32_t, gGhostScales, 0x802FF0D0, 19)       /* model scale per vehicle type */                 \
    A(double, gProjectileAngleScale, 0x8030CCF0, 4)     /* per heading quadrant */                    \
    /* RDU beacons. */                                                                                \
    A(uint16_t, gRduCollectOrder, 0x8036BBB0, 402) /* beacon indices in the order collected */        \
    X(int32_t, gRduCollectOrderCount, 0x8036BED4)                                                     \
    X(uint32_t, gRduBeacons, 0x8036BED8)           /* first RduBeacon, in the level heap */           \
    X(float, gRduLastYaw, 0x8036BEDC)              /* camera yaw of the last quad build */            \
    X(uint8_t, gRduVertexBuffer, 0x8036BEE0)       /* vertex set 0 or 1 drawn */                      \
    X(uint16_t, gRdusFound, 0x8036EA7C)                                                               \
    /* Target marker and player locator. */                                                           \
    X(uint32_t, gNearestTargetQuad, 0x8036C790)    /* marker quad of the nearest target, 0 none */    \
    X(uint32_t, gMarkedTargetQuad, 0x8036C794)     /* 0: no lock */                                   \
    X(uint32_t, gMarkedTarget, 0x8036C798)                                                            \
    A(uint32_t, gPointedOutQuads, 0x8036C7A0, 10)  /* 0: free slot */                                 \
    X(int32_t, gMarkerDistance, 0x8036C7C8)                                                           \
    X(uint8_t, gMarkerArrowsOnScreen, 0x8036C7CC)                                                     \
    A(uint8_t, gPlayerLocatorVtx, 0x8036C7D0, 2 * 64)   /* Vtx[4] per draw buffer */                  \
    A(uint8_t, gPlayerLocatorMtx, 0x8036C850, 2 * 64)   /* Mtx per draw buffer */                     \
    /* Animated message triggers: the hit history and the window request. */                         \
    A(uint8_t, gHitHistory, 0x8036C8D0, 50 * 12)   /* HitHistoryEntry ring */                         \
    X(uint8_t, gHitHistoryHead, 0x8036CB28)                                                           \
    X(uint8_t, gHitHistoryTail, 0x8036CB29)                                                           \
    X(int16_t, gHitDamage, 0x8036CB2A)                                                                \
    X(int16_t, gHitDamageScaled, 0x8036CB2C)                                                          \
    X(uint8_t, gHitVehicleType, 0x8036CB2E)                                                           \
    X(uint8_t, gHitPending, 0x8036CB2F)                                                               \
    X(uint8_t, gByte_8036CB30, 0x8036CB30)         /* ring entries strong by scaled damage */         \
    X(uint8_t, gByte_8036CB31, 0x8036CB31)         /* strong by damage */                             \
    X(uint8_t, gByte_8036CB32, 0x8036CB32)         /* weak by scaled damage */                        \
    X(uint8_t, gByte_8036CB33, 0x8036CB33)         /* weak by damage */                               \
    X(uint8_t, gMessageBusy, 0x8036CB34)                                                              \
    X(uint8_t, gMessagePasses, 0x8036CB35)                                                            \
    X(uint8_t, gMessagePassesDone, 0x8036CB36)                                                        \
    X(uint8_t, gMessageDirection, 0x8036CB37)                                                         \
    X(uint8_t, gMessageMode, 0x8036CB38)                                                              \
    X(uint8_t, gMessageImage, 0x8036CB39)                                                             \
    X(uint8_t, gMessageImageFrames, 0x8036CB3A)                                                       \
    X(uint8_t, gMessageFramesPerImage, 0x8036CB3B)                                                    \
    X(uint8_t, gMessageImageCount, 0x8036CB3C)                                                        \
    X(uint32_t, gMessageSequence, 0x8036CB40)                                                         \
    X(uint8_t, gMessageCode, 0x8036CB44)                                                              \
    A(uint32_t, gMessageImageBuffers, 0x8036CB48, 2)    /* per draw buffer, 0xC80 bytes each */       \
    X(uint8_t, gMessageDrawTimer, 0x8036CB50)                                                         \
    /* Ripple surface, drifting quads, flee item, tint, burst rings, radar. */                        \
    A(uint32_t, gRippleVertexBuffers, 0x8036DCA0, 2)                                                  \
    A(uint32_t, gRippleBoxBuffers, 0x8036DCA8, 2)                                                     \
    X(int32_t, gRippleTime, 0x8036DCB0)                                                               \
    A(uint32_t, gRippleTextures, 0x8036DCB8, 3)                                                       \
    A(uint32_t, gRippleSubLists, 0x8036DCC8, 2)                                                       \
    X(uint8_t, gRippleFrame, 0x8036DCD0)                                                              \
    X(int16_t, gRippleFade, 0x8036DCD2)                                                               \
    X(uint8_t, gRippleActive, 0x8036DCD4)          /* the level has a ripple surface */               \
    X(uint8_t, gRippleMode, 0x8036DCD5)                                                               \
    X(uint8_t, gRippleRow, 0x8036DCD6)                                                                \
    X(uint8_t, gRipplePass, 0x8036DCD7)                                                               \
    X(uint32_t, gFleeSoundHandle, 0x8036DCD8)      /* 0: none held */                                 \
    A(uint8_t, gDriftQuads, 0x8036DCE0, 12 * 12)   /* DriftQuad[12] */                                \
    A(uint8_t, gDriftQuadVertices, 0x8036DD70, 2 * 768) /* per draw buffer: Vtx[4] per quad */        \
    X(uint8_t, gDriftQuadRow, 0x8036E370)          /* 4: the level has none */                        \
    X(int32_t, gDriftQuadCount, 0x8036E374)                                                           \
    X(uint32_t, gDriftQuadTexture, 0x8036E378)                                                        \
    A(uint8_t, gFleeItems, 0x8036E380, 4 * 80)     /* FleeItemRecord[4]; only the first is used */    \
    X(int32_t, gFleeItemCount, 0x8036E4C0)                                                            \
    X(uint32_t, gFleeItemTexture, 0x8036E4C4)      /* physical address */                             \
    X(int16_t, gFleeTimer, 0x8036E4C8)             /* frames left of the flee phase */                \
    X(uint8_t, gFleeStart, 0x8036E4CA)                                                                \
    X(uint32_t, gTintTexture, 0x8036E4CC)                                                             \
    X(int16_t, gTintLevel, 0x8036E4D0)                                                                \
    X(uint8_t, gTintOn, 0x8036E4D2)                                                                   \
    X(uint8_t, gBurstRingCount, 0x8036E4D3)                                                           \
    X(uint32_t, gBurstLastTick, 0x8036E4D4)                                                           \
    A(uint8_t, gBurstRingMatrices, 0x8036E4D8, 4 * 64)  /* Mtx of ring i, buffer b: +128b + 64i */    \
    A(float, gBurstRingScale, 0x8036E5D8, 2)                                                          \
    A(uint8_t, gRadarNeedleMatrices, 0x8036E5E0, 2 * 64)                                              \
    /* Vehicle gauge overlays. */                                                                     \
    X(uint32_t, gChargeGaugeTexture, 0x8036EC00)                                                      \
    X(uint32_t, gChargeGaugeVtx, 0x8036EC04)                                                          \
    X(uint32_t, gChargeGaugeRotMtx, 0x8036EC08)                                                       \
    X(uint32_t, gChargeGaugeMoveMtx, 0x8036EC0C)                                                      \
    X(int16_t, gChargeGaugeFade, 0x8036EC10)                                                          \
    X(uint32_t, gType10CounterTexture, 0x8036EC14)                                                    \
    X(uint32_t, gType10CounterVtx, 0x8036EC18)                                                        \
    X(int16_t, gType10CounterFade, 0x8036EC1C)                                                        \
    X(uint32_t, gType1CounterTexture, 0x8036EC20)                                                     \
    X(uint32_t, gType1CounterVtx, 0x8036EC24)                                                         \
    X(int16_t, gType1CounterFade, 0x8036EC28)                                                         \
    /* Particle bursts. */                                                                            \
    X(uint32_t, gBurstKind, 0x8036EC30)                                                               \
    A(uint8_t, gBurstParticles, 0x8036EC38, 50 * 32)    /* BurstParticle[50] */                       \
    A(uint8_t, gBurstMatrices, 0x8036F278, 2 * 50 * 64) /* per draw buffer: Mtx per particle */       \
    X(int32_t, gBurstOriginX, 0x80370B78)                                                             \
    X(int32_t, gBurstOriginY, 0x80370B7C)                                                             \
    X(int32_t, gBurstOriginZ, 0x80370B80)                                                             \
    X(uint8_t, gBurstFramesDone, 0x80370B84)                                                          \
    X(int32_t, gBurstFloorY, 0x80370B88)                                                              \
    X(uint8_t, gBurstActive, 0x80370B8C)                                                              \
    X(uint8_t, gBurstCooldown, 0x80370B8D)                                                            \
    X(uint32_t, gBurstTexBase, 0x80370B90)         /* 0x1400 bytes of the level heap */               \
    A(int16_t, gBurstTexIds, 0x80370B98, 12)                                                          \
    X(int32_t, gBurstTexCount, 0x80370BB0)                                                            \
    X(int32_t, gBurstTexSize, 0x80370BB4)                                                             \
    /* Refill boxes, explosive boxes, push blocks, projectiles. */                                    \
    A(uint8_t, gRefillBoxes, 0x8039AF00, 15 * 24)  /* RefillBoxRecord[15] */                          \
    X(int32_t, gRefillBoxCount, 0x8039B068)                                                           \
    A(uint8_t, gExplosiveBoxes, 0x8039B070, 20 * 72)    /* ExplosiveBoxRecord[20] */                  \
    X(int32_t, gExplosiveBoxCount, 0x8039B610)                                                        \
    A(int32_t, gExplosiveBoxPrevPlayerPos, 0x8039B614, 3)                                             \
    X(uint8_t, gExplosiveBoxPrevVehicleType, 0x8039B620)                                              \
    A(uint8_t, gPushBlocks, 0x8039C550, 8 * 56)    /* PushBlock[8] */                                 \
    X(int32_t, gPushBlockCount, 0x8039C710)                                                           \
    A(uint8_t, gPushBlockTargets, 0x8039C718, 8 * 28)   /* PushBlockTarget[8] */                      \
    X(int32_t, gPushBlockTargetCount, 0x8039C7F8)                                                     \
    A(uint8_t, gPushBlockMarkers, 0x8039C800, 8 * 40)   /* PushBlockMarker[8] */                      \
    X(uint8_t, gPushBlockMarkerCount, 0x8039C940)                                                     \
    A(int32_t, gPushBlockPrevPlayerPos, 0x8039C944, 3)                                                \
    X(uint8_t, gPushBlockPrevVehicleType, 0x8039C950)                                                 \
    A(int32_t, gPushBlockPrevObjectPos, 0x8039C954, 3)                                                \
    A(uint8_t, gProjectiles, 0x8039C960, 4 * 44)   /* Projectile[4] */                                \
    /* Moving building transforms. */                                                                 \
    A(float, gObjectSplineBasis, 0x8039CA10, 16)   /* f32[4][4] */                                    \
    X(float, gSplineT, 0x8039CA50)                                                                    \
    X(float, gSplineT2, 0x8039CA54)                                                                   \
    X(float, gSplineT3, 0x8039CA58)                                                                   \
    /* Best-run ghost (its three switches are gByte_8039CA60..62 of the game core). */                \
    X(uint32_t, gGhostReplay, 0x8039CA68)                                                             \
    X(uint32_t, gGhostRecord, 0x8039CA6C)                                                             \
    X(int32_t, gGhostReplayCount, 0x8039CA70)                                                         \
    X(int32_t, gGhostRecordCount, 0x8039CA74)                                                         \
    X(int32_t, gGhostCursor, 0x8039CA78)                                                              \
    X(uint8_t, gGhostKind, 0x8039CA7C)                                                                \
    X(uint8_t, gGhostAvailable, 0x8039CA7D)                                                           \
    X(int32_t, gGhostRecordStart, 0x8039CA80)                                                         \
    X(int32_t, gGhostReplayStart, 0x8039CA84)                                                         \
    X(int32_t, gGhostBestTime, 0x8039CA88)         /* 1/600 s, compared unsigned */                   \
    X(uint8_t, gGhostOverflow, 0x8039CA8C)                                                            \
    /* The counters the refill boxes add to and the vehicle gauges show. */                           \
    X(int16_t, gType1ActionCount, 0x803EDC00)      /* spent by vehicle type 1's button action */      \
    X(uint8_t, gType3Charge, 0x803EE3B1)           /* 0..100, in vehicle type 3's instance block */   \
    /* Target kinds of the nearest-target search. */                                                  \
    X(uint8_t, gNearestTargetKind, 0x803F7808)     /* 0 none, 1 building, 2 push-block target, 3 row */\
    X(uint8_t, gMarkedTargetKind, 0x803F7809)                                                         \
    X(int16_t, gType10ProjectileCount, 0x803F8B72) /* spent by vehicle type 10's projectiles */       \
    /* Pickups (their count is gPickupCount of the vehicle code). */                                  \
    A(uint8_t, gPickupCullBoxes, 0x803FBAB0, 2 * 128)   /* Vtx[8] per pickup */                       \
    A(uint8_t, gPickups, 0x803FBBB0, 2 * 20)       /* PickupRecord[2] */                              \
    X(uint32_t, gPickupModel, 0x803FBBD8)          /* the loaded model section */                     \
    A(uint8_t, gPickupAnimCollected, 0x803FBBE0, 768)   /* AnimChannel[32] */                         \
    A(uint8_t, gPickupAnimIdle, 0x803FBEE0, 768)        /* AnimChannel[32] */                         \
    A(uint32_t, gPickupPartBuffers, 0x803FC1E0, 4) /* collected 0, 1; idle 0, 1 (by draw buffer) */
// clang-format on

QV_OBJECT_GLOBALS(QV_DECLARE_GAME_GLOBAL, QV_DECLARE_GAME_ARRAY)

inline constexpr GameGlobal kObjectGlobalList[] = {QV_OBJECT_GLOBALS(QV_GAME_GLOBAL_ENTRY, QV_GAME_ARRAY_ENTRY)};
inline constexpr std::span<const GameGlobal> kObjectGlobals{kObjectGlobalList};
