// The guest globals of the shared vehicle code, each declared once: the
// driven vehicle's behaviour state block, the matrix scratches, the vehicle
// scratch snapshot and the globals the building code shares. Game-core
// globals stay in translated/game/game_globals.h, in the same form; the
// globals table test covers both lists.
#pragma once

#include <cstdint>
#include <span>

#include "core/guest/guest_memory.h"
#include "translated/game/game_globals.h"

// X(type, name, address) declares one value, A(type, name, address, count) an array.
// clang-format off
#define QV_VEHICLE_GLOBALS(X, A)                                                                          \
    /* The driven vehicle's behaviour state block. Angles are 12-bit (4096 a turn). */                  \
    X(int16_t, gBodyPitch, 0x803ED390)          /* about X */                                            \
    X(int16_t, gBodyYaw, 0x803ED392)            /* about Y */                                            \
    X(int16_t, gBodyRoll, 0x803ED394)           /* about Z */                                            \
    A(int32_t, gContactHeights, 0x803ED398, 3)  /* each inner contact point this frame */                \
    A(int32_t, gGroundHeights, 0x803ED3A8, 3)   /* ground under each point, last probe */                \
    A(uint32_t, gSupportList, 0x803ED3B8, 12)   /* SupportLink entries; a word of -1 is free */          \
    X(uint16_t, gHeadingScratch, 0x803ED3E8)    /* the rider heading's candidate */                      \
    A(uint8_t, gContactSupport, 0x803ED3EA, 3)  /* owner of the moving surface under each point */       \
    A(uint8_t, gContactStateNext, 0x803ED3EE, 3)                                                         \
    A(uint8_t, gContactClass, 0x803ED3F2, 3)    /* class of the surface under each point */              \
    X(uint8_t, gRiderUpdate, 0x803ED3F5)        /* 1 while the rider pass runs a carried vehicle */      \
    X(uint8_t, gLandingThreshold, 0x803ED3F6)   /* drop per frame above which a landing bounces */       \
    X(uint8_t, gBounceDivisor, 0x803ED3F7)      /* a bounce keeps 1/divisor of the drop */               \
    X(uint8_t, gSkidFrame, 0x803ED3F8)          /* frame counter of the skid sound */                    \
    X(float, gSkidLevel, 0x803ED3FC)            /* control value of the last skid sound */               \
    X(int16_t, gLastSpeed, 0x803ED400)          /* speed left by the last throttle step */               \
    X(int16_t, gPitchSpan, 0x803ED402)                                                                   \
    X(int16_t, gRollSpan, 0x803ED404)                                                                    \
    X(int16_t, gContactHeading, 0x803ED406)                                                              \
    X(uint16_t, gStickSnapHeading, 0x803ED408)  /* heading the stick direction asks for */               \
    X(uint8_t, gStickSnap, 0x803ED40A)          /* 1: gStickSnapHeading replaces the steered heading */  \
    X(uint8_t, gLandingSoundOn, 0x803ED40B)                                                              \
    X(uint8_t, gSlowZone, 0x803ED40C)           /* in a slowing area; the frame step clears it */        \
    X(uint8_t, gTopSurfaceClass, 0x803ED40D)                                                             \
    X(uint8_t, gFrontContactState, 0x803ED40E)                                                           \
    X(uint8_t, gSupportRefreshOn, 0x803ED40F)                                                            \
    X(uint8_t, gSinglePointContact, 0x803ED410) /* all three inner offsets are (0, 0) */                 \
    X(uint8_t, gOnFootSide, 0x803ED825)         /* flips when an unlisted type crosses a gate */         \
    /* Vehicle type 9's fields that other code reads or writes. */                                      \
    X(int32_t, gWord_803F7C10, 0x803F7C10)      /* flight band low height, from the level status */     \
    X(int32_t, gWord_803F7C14, 0x803F7C14)      /* flight band high height */                           \
    X(int16_t, gStickHeadingError, 0x803F7C34)  /* desired minus current stick heading (16-bit) */      \
    X(uint8_t, gByte_803F7C3F, 0x803F7C3F)      /* type 9 special mode: 1 in modes 1 to 4 */             \
    X(uint8_t, gByte_803F7C49, 0x803F7C49)      /* type 9 high step ahead: keeps a contact airborne */  \
    X(float, gGravity, 0x803EBBF4)              /* height change per frame squared (negative) */         \
    /* The surfaces a vehicle can stand on, set up by the level start. */                              \
    X(uint32_t, gLevelTriangles, 0x803BDAF4)    /* the level's own SurfaceTriangle list */               \
    X(uint32_t, gLevelTrianglesEnd, 0x803BDAF8)                                                          \
    A(uint32_t, gTerrainCells, 0x803BDB10, 102) /* first SurfaceTriangle of each terrain cell */        \
    X(uint32_t, gVehiclePlacementList, 0x803BE6F8) /* RespawnPoint records, no terminator */             \
    X(int32_t, gTerrainCellWidth, 0x803BE718)   /* x extent of a cell; never 0 */                        \
    X(int32_t, gTerrainCellDepth, 0x803BE71C)   /* z extent of a cell; never 0 */                        \
    X(uint16_t, gTerrainColumns, 0x803BE720)    /* cells per row */                                      \
    X(uint16_t, gHalf_803BE722, 0x803BE722)     /* rows of cells */                                      \
    A(int16_t, gLevelBounds, 0x803BE730, 4)     /* least x, greatest x, least z, greatest z (x 32) */   \
    A(uint32_t, gTerrainSwapScratch, 0x803EBBD8, 5) /* one terrain record while two swap */              \
    X(uint32_t, gMovingSurfaceEnd, 0x803EBBEC)  /* one past the last MovingSurface */                    \
    X(int32_t, gBuildingSurfaceHeight, 0x803EBBF8)                                                       \
    X(int32_t, gLevelSurfaceHeight, 0x803EBBFC)                                                          \
    X(uint32_t, gTerrainCellStart, 0x803EBC00)  /* the cell last searched: its first record */           \
    X(uint32_t, gTerrainCellEnd, 0x803EBC04)    /* and the end of its records */                         \
    X(uint32_t, gTerrainHit, 0x803EBC08)        /* the record that was best in the last search */        \
    X(uint32_t, gPlacedTriangles, 0x803F7828)   /* PlacedTriangle list */                                \
    X(uint32_t, gPlacedTrianglesEnd, 0x803F782C)                                                         \
    /* Vehicle sounds: the engine loop, its pitch and the held-trigger sound. */                        \
    X(uint32_t, gEnginePitchForce, 0x80364AB0)  /* non-zero: the next pitch call sends, then clears */   \
    X(int16_t, gEngineSoundLevel, 0x803F7840)   /* magnitude last sent; -1 after an engine start */      \
    X(uint32_t, gEngineSoundHandle, 0x803F7844) /* the engine loop's sound instance; 0 none */           \
    X(uint32_t, gHeldSoundHandle, 0x803F7848)   /* the held-trigger sound's instance; 0 none */          \
    X(uint8_t, gHeldSoundButtons, 0x803F784C)   /* trigger state seen by the last held-trigger call */   \
    /* Scratch areas of the vehicle code. */                                                             \
    A(uint8_t, gVehicleScratch, 0x803EB7A0, 946) /* a vehicle set aside: VehicleScratch layout */        \
    A(int32_t, gWorkMatrix, 0x803EBB58, 16)     /* each factor of a product; the chain product */        \
    A(uint16_t, gChainProduct, 0x803EBB98, 32)  /* product scratch of the point transform */             \
    A(int32_t, gProductScratch, 0x803ED420, 16) /* product scratch of the 16.16 matrix product */        \
    /* Buildings: the list end word and the globals the building code shares. */                        \
    X(uint32_t, gWord_803F7654, 0x803F7654)     /* one past the last BuildingRecord */                   \
    A(uint32_t, gBuildingHitList, 0x803F3910, 20) /* (record, part) pairs damaged in this pass */       \
    X(uint32_t, gBuildingHitListEnd, 0x803F3960)                                                         \
    X(uint32_t, gHitListOwner, 0x803F77D0)      /* channel table of the vehicle the building test runs for */\
    X(uint32_t, gWord_803F77D4, 0x803F77D4)     /* one past the current damage-box hit list's last byte */\
    A(uint8_t, gByte_803F77D8, 0x803F77D8, 12)  /* the current damage-box hit list */                    \
    X(uint32_t, gWord_803F77E4, 0x803F77E4)     /* one past the previous damage-box hit list's last byte */\
    A(uint8_t, gByte_803F77E8, 0x803F77E8, 12)  /* the previous damage-box hit list */                   \
    X(uint32_t, gPrevHitFrame, 0x803F77F4)                                                               \
    X(uint32_t, gHitFrame, 0x803F77F8)          /* gUnpausedFrames at the last damage-box touch */       \
    X(int16_t, gCollisionSpeed, 0x803F77FC)                                                              \
    X(int16_t, gLastDamage, 0x803F77FE)                                                                  \
    X(uint8_t, gDirectDamage, 0x803F7800)                                                                \
    X(uint8_t, gDirectDamageMode, 0x803F7801)   /* 1 never direct, 2 always, else by contact state */    \
    X(uint8_t, gHitWreckedPart, 0x803F7802)                                                              \
    X(uint8_t, gHitBuildingPart, 0x803F7803)                                                             \
    X(uint8_t, gSuccessPending, 0x803F7805)                                                              \
    X(uint8_t, gHitProtectedPart, 0x803F7807)                                                            \
    X(int8_t, gStreakSign, 0x803F780A)                                                                   \
    X(uint8_t, gStreakCount, 0x803F780B)        /* 0..19 */                                              \
    X(uint8_t, gStreakBonus, 0x803F780C)                                                                 \
    X(uint8_t, gStreakEarned, 0x803F780D)                                                                \
    X(uint8_t, gStreakHeld, 0x803F780E)                                                                  \
    X(uint8_t, gStreakStepped, 0x803F780F)                                                               \
    X(uint8_t, gStreakOff, 0x803F7812)                                                                   \
    /* The runner tracker (TrackerSlot records from TrackerSlot::kFirst). */                            \
    X(int32_t, gTrackerTargetY, 0x80368030)     /* height of the claimed runner, world units */          \
    X(int16_t, gTrackerStepX, 0x80368034)       /* flee step of the slot being processed */              \
    X(int16_t, gTrackerStepZ, 0x80368036)                                                                \
    X(int32_t, gTrackerCountdown, 0x80368038)   /* frames before a claim is given up; 99999999 none */   \
    X(int32_t, gTrackerClaimedSlot, 0x8036803C)                                                          \
    X(int32_t, gTrackerRestoreCount, 0x80368040) /* runners released, restored at a level restart */     \
    X(int32_t, gTrackerPlayerX, 0x80368044)     /* the player's x and z at the target refresh */         \
    X(int32_t, gTrackerPlayerZ, 0x80368048)                                                              \
    X(uint8_t, gRunnersReleased, 0x8036EA79)    /* progress counter of the level, wraps at 256 */        \
    X(uint8_t, gNewBuildingHit, 0x8036B971)                                                              \
    X(uint32_t, gLastBuildingHit, 0x8036B974)                                                            \
    X(uint8_t, gCollisionStop, 0x803BE738)      /* gContactTrigger: the trigger byte of the last face */ \
    /* The route object's position, which the catcher, the tracker and the camera follow. */          \
    A(int32_t, gRouteObjectPos, 0x803EF6DC, 3)  /* x, y, z (world units) */                              \
    /* Faces and spheres level object modules keep at run time. */                                      \
    X(uint32_t, gStructureArrayEnd, 0x803FB8B0) /* one past the last face of the structure array */      \
    X(uint8_t, gPickupCount, 0x803FC1F0)        /* PickupRecords from PickupRecord::kFirst */            \
    /* Point queries, target buildings and tallies. */                                                   \
    X(uint32_t, gTargetDistance, 0x803F7660)    /* to the nearest pending target; 9999999 none */        \
    A(int32_t, gTargetPoint, 0x803F7670, 3)     /* x, y, z of that target */                             \
    X(uint32_t, gLastTargetKind, 0x803F7684)    /* kind word of the last target a recount saw */         \
    X(uint32_t, gRecountAllDestroyed, 0x803F7688) /* one-shot: the next recount counts all destroyed */  \
    A(uint8_t, gPointProbe, 0x803F9320, 15)     /* PointProbe layout */                                  \
    /* Game data: the sprite descriptor of each effect index (sprite id), from 1. */                     \
    A(uint32_t, gEffectSpriteDescriptors, 0x802C3FFC, 256)
// clang-format on

#define QV_DECLARE_VEHICLE_GLOBAL(type, name, address) inline constexpr qv::GuestVar<type> name{address};
#define QV_DECLARE_VEHICLE_ARRAY(type, name, address, count) inline constexpr qv::GuestVar<type> name{address};
QV_VEHICLE_GLOBALS(QV_DECLARE_VEHICLE_GLOBAL, QV_DECLARE_VEHICLE_ARRAY)
#undef QV_DECLARE_VEHICLE_GLOBAL
#undef QV_DECLARE_VEHICLE_ARRAY

#define QV_VEHICLE_GLOBAL_ENTRY(type, name, address) GameGlobal{#name, address, sizeof(type)},
#define QV_VEHICLE_ARRAY_ENTRY(type, name, address, count) GameGlobal{#name, address, sizeof(type) * (count)},
inline constexpr GameGlobal kVehicleGlobalList[] = {
    QV_VEHICLE_GLOBALS(QV_VEHICLE_GLOBAL_ENTRY, QV_VEHICLE_ARRAY_ENTRY)};
#undef QV_VEHICLE_GLOBAL_ENTRY
#undef QV_VEHICLE_ARRAY_ENTRY
inline constexpr std::span<const GameGlobal> kVehicleGlobals{kVehicleGlobalList};
