// The guest globals of the game's own rendering (sprites, fades, the text
// printer, its glyph cache and string buffers), each declared once, in the
// form of translated/game/game_globals.h. Globals that header or
// translated/level/level_globals.h already holds are not repeated here (the
// frame index, the mode frame count, the heap top, the game-state pairs, the
// fade's held-back window gFadeSavedWindow).
//
// Entries stay in address order. Names follow the game's documentation; a
// global without one is named by width and address (gByte_, gHalf_, gWord_,
// gFloat_, gDword_). kRenderGlobals lists them for the test that rejects a
// second name at one address and overlapping globals across every header.
#pragma once

#include <cstdint>
#include <span>

#include "core/guest/guest_memory.h"
#include "translated/game/game_globals.h"

// clang-format off
#define QV_RENDER_GLOBALS(X, A)                                                                       \
    /* Shadow picture task: its viewport (code-segment data). */                                     \
    A(uint8_t, gShadowPictureViewport, 0x802E8C60, 16)                                                \
    /* Text printer counters and its code-segment constants. */                                       \
    X(int32_t, gTextFirstPending, 0x802E8C70)      /* first queued glyph not flushed yet */           \
    X(int32_t, gTextGlyphCount, 0x802E8C74)        /* glyphs queued since the reset */                \
    X(int32_t, gTextVertexCount, 0x802E8C78)       /* always 4 x gTextGlyphCount */                   \
    A(uint16_t, gTextSkipCodes, 0x802E8C8C, 6)     /* three pairs; each pair's first serves bytes */  \
    /* Gzip member decoding: the member's method and the error flag (code-segment data). */          \
    X(int32_t, gGzipMethod, 0x802E8CC0)            /* -1 before a header is read */                   \
    X(int32_t, gGzipError, 0x802E8CC4)             /* 1: a member's method was not 8 */               \
    /* Level backdrop: 60 levels x 2 BackdropLayer records, the layers' texel formats. */           \
    A(uint8_t, gBackdropLayers, 0x802FA280, 60 * 24)                                                  \
    A(uint8_t, gBackdropVertices, 0x802FA820, 2 * 64) /* Vtx[4] per gBackdropParity */              \
    A(uint16_t, gBackdropFormats, 0x802FA8A0, 2)                                                      \
    /* The full-screen quads of the level failure and the demo end: Vtx[4] per frame index. */       \
    A(uint8_t, gFullScreenQuads, 0x802FA8B0, 2 * 64)                                                  \
    X(float, gFadeInRate, 0x802FA930)              /* alpha lost per retrace in a fade-in */          \
    /* Afterimage code-segment data: the snapshot viewport, the curved screen's 24 Vtx, the */       \
    /* render-mode pairs of the list copy, the no-mark zones of the ground tracks. */                 \
    A(uint8_t, gSnapshotViewport, 0x802FBED0, 16)                                                     \
    A(uint8_t, gAfterimageScreenVertices, 0x802FBEE0, 24 * 16)                                        \
    A(uint32_t, gWord_802FC060, 0x802FC060, 3 * 2) /* {source mode, replacement} pairs */             \
    A(uint8_t, gNoTrackZones, 0x802FC360, 11 * 12) /* NoTrackZoneRow records */                       \
    X(float, gTextDefaultMargin, 0x80308D34)                                                          \
    A(float, gTextCharMargins, 0x80308EB8, 7)      /* DEL, I, M, W, colon, full stop, space */        \
    /* Shadow picture task: its list, projection and four model-view matrices. */                   \
    A(uint32_t, gShadowPictureDisplayList, 0x803650B0, 40 * 2)                                        \
    A(uint8_t, gShadowPictureProjection, 0x803651F0, 64)                                              \
    A(uint8_t, gShadowPictureMatrices, 0x80365230, 4 * 64)                                            \
    /* Text printer buffers, carved at each mode switch. */                                           \
    X(uint32_t, gTextGlyphEntries, 0x80365340)     /* TextGlyphEntry queue */                         \
    A(uint32_t, gTextVertexBuffers, 0x80365348, 2) /* per frame index */                              \
    X(int32_t, gTextGlyphCapacity, 0x80365350)                                                        \
    /* Glyph image cache. */                                                                          \
    A(uint8_t, gGlyphCacheAges, 0x80365360, 80)                                                       \
    A(uint16_t, gGlyphCacheKeys, 0x803653B0, 80)   /* 0: never filled */                              \
    /* String routine results. */                                                                     \
    A(uint8_t, gByteStringBuffer, 0x80365458, 256)                                                    \
    A(uint16_t, gHalfwordStringBuffer, 0x80365558, 20) /* the replay sign's slot byte follows */      \
    X(uint8_t, gByte_80365580, 0x80365580)         /* the replay sign's image slot */                 \
    /* Input recording and playback (5-byte records: buttons hi, lo, repeat, stick x, y). */        \
    A(uint8_t, gInputRecords, 0x80365588, 1024 * 5)                                                   \
    X(int32_t, gInputRecordCount, 0x80366990)      /* records written, 0..1024 */                     \
    X(int32_t, gPlaybackIndex, 0x80366994)                                                            \
    X(int32_t, gPlaybackLength, 0x80366998)        /* playback ends once the index exceeds this */    \
    X(int32_t, gInputRepeat, 0x8036699C)           /* frames the open run has repeated */             \
    X(int32_t, gPlaybackRepeatLeft, 0x803669A0)                                                       \
    X(uint16_t, gLastButtons, 0x803669A4)          /* the open run's input */                         \
    X(int8_t, gLastStickX, 0x803669A6)                                                                \
    X(int8_t, gLastStickY, 0x803669A7)                                                                \
    X(uint8_t, gRecordRestart, 0x803669A8)         /* 1: the next frame starts a run, writes none */  \
    X(uint32_t, gPlaybackRecords, 0x803669AC)                                                         \
    X(uint32_t, gDemoSnapshot, 0x803669B0)         /* the demo's 178-byte vehicle snapshot */         \
    /* Gzip member decoding (the DEFLATE decoder shares the input and output words). */              \
    X(uint32_t, gGzipInput, 0x803669C0)                                                               \
    X(uint32_t, gGzipOutput, 0x803669C4)                                                              \
    X(int32_t, gGzipHeaderBytes, 0x803669CC)       /* header length plus the 8-byte trailer */        \
    X(int32_t, gWord_803669D8, 0x803669D8)         /* cleared by the reset */                         \
    X(int32_t, gWord_803669DC, 0x803669DC)         /* cleared by the reset */                         \
    X(int32_t, gWord_803669E8, 0x803669E8)         /* cleared by the reset */                         \
    X(int32_t, gGzipInPos, 0x803669EC)             /* bytes consumed, from gGzipInput */              \
    X(int32_t, gGzipOutCount, 0x803669F0)          /* bytes produced */                               \
    /* Title overlay and demo end (gDemoEndFrame is gCameraCloseInStart, gLogoState gHalf_80366A12). */\
    X(int16_t, gLogoBannerY, 0x80366A00)           /* 165 when a demo starts, slides to 16 */         \
    X(int16_t, gLogoEmblemY, 0x80366A02)                                                              \
    X(int16_t, gLogoBannerAlpha, 0x80366A14)                                                          \
    X(int16_t, gLogoEmblemAlpha, 0x80366A16)                                                          \
    X(uint8_t, gDemoCanSkip, 0x80366A18)           /* set at frame 130: Start or A ends the demo */   \
    X(uint32_t, gWord_80366BA0, 0x80366BA0)        /* the strip quad's four vertices */               \
    X(uint32_t, gWord_80366BA4, 0x80366BA4)        /* its 1920-byte block */                          \
    X(uint32_t, gLogoBannerImage, 0x80366BB0)      /* physical; 280 x 64 RGBA16 */                    \
    X(uint32_t, gLogoEmblemImage, 0x80366BB4)      /* physical; 156 x 156 RGBA16 */                   \
    /* Level-end sequences. */                                                                        \
    X(uint32_t, gResultStart, 0x80366BB8)          /* retrace count at the result or the failure */   \
    X(uint32_t, gDemoFadeStart, 0x80366BBC)        /* retrace count at the demo's end frame */        \
    X(uint8_t, gCompleteSeen, 0x80366BC0)          /* gLevelComplete on the previous call */          \
    X(uint16_t, gResultWindow, 0x80366BC2)         /* 5, 30 or 35 */                                  \
    X(uint8_t, gResultMusicSwitched, 0x80366BC4)                                                      \
    X(uint8_t, gFailSoundPlayed, 0x80366BC5)                                                          \
    /* Level backdrop state. */                                    \
    X(float, gBackdropHorizonBase, 0x8036BFC0)     /* F, pixels */                                    \
    X(uint8_t, gBackdropEnabled, 0x8036BFC4)                                                          \
    X(uint8_t, gBackdropParity, 0x8036BFC5)        /* the vertex set the next draw uses */            \
    X(float, gBackdropScroll, 0x8036BFC8)          /* U */                                            \
    X(float, gBackdropHeight, 0x8036BFCC)          /* H, at least 0 */                                \
    X(float, gBackdropOvershoot, 0x8036BFD0)       /* N, at least 0 */                                \
    /* Sprite slots. */                                                                               \
    A(uint32_t, gSpriteBandTex, 0x8036BFE0, 64 * 2) /* [slot][band] */                                \
    A(uint8_t, gSpriteBands, 0x8036C1E0, 64)                                                          \
    A(uint8_t, gSpriteFlags, 0x8036C220, 64)                                                          \
    A(float, gSpriteScale, 0x8036C260, 64)                                                            \
    X(uint8_t, gSpriteNextSlot, 0x8036C360)                                                           \
    A(uint32_t, gSpriteQuadVtx, 0x8036C368, 2 * 64 * 2) /* [frame index][slot][pass] */               \
    /* Screen fade (the held-back window gFadeSavedWindow is a game global). */                       \
    X(float, gFadeRate, 0x8036C774)                                                                   \
    X(uint32_t, gFadeTargetHi, 0x8036C778)                                                            \
    X(uint32_t, gFadeTargetLo, 0x8036C77C)                                                            \
    X(uint32_t, gFadeStart, 0x8036C780)            /* retrace count when the fade began */            \
    X(uint8_t, gFadeAlpha, 0x8036C784)                                                                \
    /* Inset picture: the noise amount (its other state is the level objects' gMessage globals). */ \
    X(uint8_t, gByte_8036CB51, 0x8036CB51)         /* flicker strength, 0..80 */                      \
    /* Render core: camera history, afterimage state, the snapshot task (the hold byte is */         \
    /* gBoostGiven of the level globals). */                                                          \
    A(float, gCameraHistory, 0x8036CB60, 11 * 6)   /* CameraHistoryEntry ring */                      \
    X(int32_t, gCameraHistoryNext, 0x8036CC68)     /* slot written next */                            \
    X(int32_t, gCameraHistoryOldest, 0x8036CC6C)                                                      \
    A(uint8_t, gAfterimageMatrices, 0x8036CC70, 2 * 10 * 64) /* [parity][layer] Mtx */                \
    X(uint32_t, gSnapshotImage, 0x8036D170)        /* 120 x 90 RGBA16 */                              \
    X(float, gSnapshotFovy, 0x8036D174)                                                               \
    X(uint8_t, gAfterimageState, 0x8036D178)       /* 0 off, 1 in, 2 out, 3 full */                   \
    X(int32_t, gAfterimageLayerLimit, 0x8036D17C)                                                     \
    X(int32_t, gAfterimageLayerCount, 0x8036D180)                                                     \
    X(float, gAfterimageStepRate, 0x8036D184)                                                         \
    A(uint32_t, gSnapshotDisplayList, 0x8036D188, 40 * 2)                                             \
    A(uint8_t, gSnapshotProjection, 0x8036D2C8, 64)                                                   \
    A(uint8_t, gSnapshotView, 0x8036D388, 64)                                                         \
    /* Ground tracks: the sample ring and its indices. */                                             \
    A(uint8_t, gTrackSamples, 0x8036D3D0, 80 * 28) /* TrackSample records */                          \
    X(uint8_t, gTrackRead, 0x8036DC90)             /* oldest sample */                                \
    X(uint8_t, gTrackWrite, 0x8036DC91)            /* the live sample */                              \
    X(uint8_t, gTrackTick, 0x8036DC92)             /* calls since the last commit */                  \
    X(int32_t, gTrackLastFrame, 0x8036DC94)        /* -1 after a reset */                             \
    /* The DEFLATE decoder's table work area (8 bytes per entry). */                                 \
    X(uint32_t, gGzipTableArea, 0x8039CAE0)                                                           \
    /* Glyph images, 512 bytes per cache slot. */                                                     \
    A(uint8_t, gGlyphCacheImages, 0x8039CAF0, 80 * 512)                                               \
    /* Texture animation: slots, bindings, their end. */                                             \
    A(uint8_t, gTextureSlots, 0x803A7440, 12 * 4112) /* TextureSlot records */                        \
    A(uint32_t, gTextureBindings, 0x803B3500, 60)  /* TextureBinding records, 20 of 12 bytes */       \
    X(uint32_t, gTextureBindingEnd, 0x803B35F0)    /* one past the last TextureBinding */             \
    /* Part transforms: the keyed channel table, scratches, spline state, blends, copy queue. */     \
    A(uint8_t, gKeyedChannels, 0x803B35F8, 13 * 24) /* AnimChannel records, ended by a key of -1 */   \
    A(int32_t, gPartScratchMatrix, 0x803B3730, 16) /* 16.16 row-major */                              \
    X(uint32_t, gPartOtherBuffer, 0x803B3770)      /* the other buffer of the object in the pass */   \
    A(float, gSplineBasis, 0x803B3778, 16)         /* 4x4 row-major */                                \
    X(float, gFloat_803B37B8, 0x803B37B8)          /* t squared */                                    \
    X(float, gFloat_803B37BC, 0x803B37BC)          /* t cubed */                                      \
    A(uint8_t, gPoseBlend, 0x803B37C0, 6144)       /* the committed blend descriptor (channel 31) */  \
    A(uint8_t, gPoseMerge, 0x803B4FC0, 6144)       /* the committed merge descriptor (channel 30) */  \
    A(uint8_t, gPoseScratch, 0x803B67C0, 6144)     /* where a blend or merge is built */              \
    A(uint8_t, gSplineKeyIndex, 0x803B7FC0, 4)     /* keys k - 1, k, k + 1, k + 2 */                  \
    A(uint32_t, gMatrixCopySlots, 0x803B7FC8, 120 * 3) /* MatrixCopySlot records */                   \
    X(uint32_t, gMatrixCopyMark, 0x803B8568)       /* the highest slot that may hold a copy */        \
    /* Buildings pass. */                                                                             \
    X(uint32_t, gFallMatrixCursor, 0x803F3964)     /* next falling-part matrix of this frame's pool */\
    X(uint32_t, gBuildingMatrixBase, 0x803F7658)   /* the frame block being built */                  \
    X(uint32_t, gBuildingMatrixCursor, 0x803F765C) /* next moving-building matrix */                  \
    A(int32_t, gBuildingMotionPos, 0x803F7664, 3)  /* the motion builder's new position */
// clang-format on

QV_RENDER_GLOBALS(QV_DECLARE_GAME_GLOBAL, QV_DECLARE_GAME_ARRAY)

inline constexpr GameGlobal kRenderGlobalList[] = {QV_RENDER_GLOBALS(QV_GAME_GLOBAL_ENTRY, QV_GAME_ARRAY_ENTRY)};
inline constexpr std::span<const GameGlobal> kRenderGlobals{kRenderGlobalList};
