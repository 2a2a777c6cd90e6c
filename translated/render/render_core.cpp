// The render core's afterimage state: the reset that carves the 120 x 90
// snapshot image, the camera history ring, the state byte's stop, fade-out
// request and query, and the snapshot render, a graphics task of its own
// that draws the driven vehicle alone into the snapshot image.
#include <bit>
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/render/render_records.h"

namespace {

constexpr qv::GuestVar<float> kSnapshotFarPlane{0x8030C694};

constexpr uint32_t kSnapshotImageBytes = 120 * 90 * 2;
constexpr uint32_t kSnapshotTaskKind = 2;
constexpr uint32_t kSnapshotTaskId = 0x054D;
constexpr float kSnapshotNear = 100.0f;
constexpr uint32_t kSnapshotAspectBits = 0x3FAAAAAB;  // 4 / 3 in single precision

uint32_t history_slot_before(uint32_t slot) { return slot == 0 ? CameraHistoryEntry::kSlots - 1 : slot - 1; }
uint32_t history_slot_after(uint32_t slot) { return slot + 1 == CameraHistoryEntry::kSlots ? 0 : slot + 1; }

// A camera word in render units: single, widened, divided by 65536, rounded back.
float camera_units(uint32_t word) {
    return static_cast<float>(static_cast<double>(static_cast<float>(static_cast<int32_t>(word))) / 65536.0);
}
// A player word in render units, in single precision.
float player_units(uint32_t word) { return static_cast<float>(static_cast<int32_t>(word)) / 32.0f; }

}  // namespace

// Render-core reset, run by the mode switch after it set the heap for the new mode.
QV_GUEST_FUNCTION(0x80278E3C, func_80278E3C) {
    qv::call_guest(rdram, ctx, func_80257490, gHeapTop.address, 64u);
    gSnapshotImage.set(rdram, gHeapTop.get(rdram));
    gHeapTop.set(rdram, gHeapTop.get(rdram) + kSnapshotImageBytes);
    qv::call_guest(rdram, ctx, func_80257490, gHeapTop.address, 8u);
    gAfterimageState.set(rdram, 0);
    gCameraHistoryNext.set(rdram, 0);
    gCameraHistoryOldest.set(rdram, 0);
    gAfterimageLayerCount.set(rdram, 0);
    gBoostGiven.set(rdram, 0);
}

// Fade-out request: from the current count down, or off at once below two layers.
QV_GUEST_FUNCTION(0x802794A4, func_802794A4) {
    if (gBoostGiven.get(rdram) != 0) return;
    gAfterimageState.set(rdram, gAfterimageLayerCount.get(rdram) >= 2 ? 2 : 0);
}

QV_GUEST_FUNCTION(0x802794E4, func_802794E4) { gAfterimageState.set(rdram, 0); }

QV_GUEST_FUNCTION(0x802794F0, func_802794F0) { qv::return_u32(ctx, gAfterimageState.get(rdram) != 0 ? 1 : 0); }

// a0..a2 = player x, y, z words; a3, +16, +20 = camera x, y, z words.
QV_GUEST_FUNCTION(0x80279514, func_80279514) {
    const uint32_t slot = static_cast<uint32_t>(gCameraHistoryNext.get(rdram));
    const uint32_t entry = CameraHistoryEntry::at(slot);
    qv::write_f32(rdram, entry + CameraHistoryEntry::kCameraX, camera_units(qv::guest_arg_u32(rdram, ctx, 3)));
    qv::write_f32(rdram, entry + CameraHistoryEntry::kCameraY, camera_units(qv::guest_arg_u32(rdram, ctx, 4)));
    qv::write_f32(rdram, entry + CameraHistoryEntry::kCameraZ, camera_units(qv::guest_arg_u32(rdram, ctx, 5)));
    qv::write_f32(rdram, entry + CameraHistoryEntry::kPlayerX, player_units(ctx->u32(qv::reg::a0)));
    qv::write_f32(rdram, entry + CameraHistoryEntry::kPlayerY, player_units(ctx->u32(qv::reg::a1)));
    qv::write_f32(rdram, entry + CameraHistoryEntry::kPlayerZ, player_units(ctx->u32(qv::reg::a2)));
    const uint32_t next = history_slot_after(slot);
    gCameraHistoryNext.set(rdram, static_cast<int32_t>(next));
    if (static_cast<uint32_t>(gCameraHistoryOldest.get(rdram)) == next) {
        gCameraHistoryOldest.set(rdram, static_cast<int32_t>(history_slot_after(next)));
    }
}

// a0 = step n, a1 and a2 = addresses of two s32 results: the slot n entries
// back from the newest and the one before it. v0 = 1, or 0 when the ring holds
// too few entries; an empty ring always gives 0.
QV_GUEST_FUNCTION(0x802796D8, func_802796D8) {
    const int32_t steps = ctx->s32(qv::reg::a0);
    const uint32_t oldest = static_cast<uint32_t>(gCameraHistoryOldest.get(rdram));
    uint32_t slot = static_cast<uint32_t>(gCameraHistoryNext.get(rdram));
    if (slot == oldest) {
        qv::return_u32(ctx, 0);
        return;
    }
    for (int32_t step = 0; step < steps; ++step) {
        slot = history_slot_before(slot);
        if (slot == oldest) {
            qv::return_u32(ctx, 0);
            return;
        }
    }
    qv::write_s32(rdram, ctx->u32(qv::reg::a1), static_cast<int32_t>(slot));
    qv::write_s32(rdram, ctx->u32(qv::reg::a2), static_cast<int32_t>(history_slot_before(slot)));
    qv::return_u32(ctx, 1);
}

// Snapshot render. a0..a2 = target (player) words, a3, +16, +20 = eye (camera)
// words, +24 = model display list, +28 and +32 = segment 6 and 7 bases, +36 =
// environment colour.
QV_GUEST_FUNCTION(0x80279778, func_80279778) {
    if (gAfterimageState.get(rdram) == 0) return;
    const uint32_t target_words[3] = {ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), ctx->u32(qv::reg::a2)};
    const uint32_t eye_words[3] = {qv::guest_arg_u32(rdram, ctx, 3), qv::guest_arg_u32(rdram, ctx, 4),
                                   qv::guest_arg_u32(rdram, ctx, 5)};
    const uint32_t model = qv::guest_arg_u32(rdram, ctx, 6);
    const uint32_t segment6 = qv::guest_arg_u32(rdram, ctx, 7);
    const uint32_t segment7 = qv::guest_arg_u32(rdram, ctx, 8);
    const uint32_t env_colour = qv::guest_arg_u32(rdram, ctx, 9);

    // Outgoing words for the look-at's ten arguments, then the normalisation.
    qv::GuestStackFrame frame(rdram, ctx, 0x30);
    const uint32_t persp_norm = frame.at(0x28);

    const uint32_t list_start = gSnapshotDisplayList.address;
    qv::GfxCursor list(rdram, list_start);
    list.push(0x03800010, qv::physical_address(gSnapshotViewport.address));
    list.push(0xB6000000, 0xFFFFFFFF);
    list.push(0xBC000006, 0);
    list.push(0xBC001806, qv::physical_address(segment6));
    list.push(0xBC001C06, qv::physical_address(segment7));
    list.push(0xE7000000, 0);
    list.push(0xED000000, 0x001E0168);
    list.push(0xBA000602, 0x000000C0);
    list.push(0xBA001402, 0x00300000);
    list.push(0xB6000000, 0x00000001);
    list.push(0xFE000000, gDepthImage.get(rdram));
    list.push(0xFF100077, gDepthImage.get(rdram));
    list.push(0xF7000000, 0xFFFCFFFC);
    list.push(0xF61DC164, 0);
    list.push(0xE7000000, 0);
    list.push(0xFF100077, qv::physical_address(gSnapshotImage.get(rdram)));
    list.push(0xF7000000, 0);
    list.push(0xF61DC164, 0);
    list.push(0xE7000000, 0);

    qv::call_guest(rdram, ctx, guPerspective, gSnapshotProjection.address, persp_norm, gSnapshotFovy.get(rdram),
                   std::bit_cast<float>(kSnapshotAspectBits), kSnapshotNear, kSnapshotFarPlane.get(rdram), 1.0f);
    list.push(0x01030040, qv::physical_address(gSnapshotProjection.address));
    list.push(0xB4000000, qv::read_u16(rdram, persp_norm));

    const float target[3] = {player_units(target_words[0]), player_units(target_words[1]),
                             player_units(target_words[2])};
    float eye[3] = {camera_units(eye_words[0]), camera_units(eye_words[1]), camera_units(eye_words[2])};
    const float dx = std::fabs(eye[0] - target[0]);
    const float dz = std::fabs(eye[2] - target[2]);
    if (!(static_cast<double>(dx) > 0.5 || static_cast<double>(dz) > 0.5)) {
        // Camera nearly straight above or below the player: move the eye off the up axis.
        eye[0] = static_cast<float>(static_cast<double>(eye[0]) + 2.0);
        eye[2] = static_cast<float>(static_cast<double>(eye[2]) + 2.0);
    }
    qv::call_guest(rdram, ctx, guLookAt, gSnapshotView.address, eye[0], eye[1], eye[2], target[0], target[1],
                   target[2], 0.0f, 1.0f, 0.0f);
    list.push(0x01020040, qv::physical_address(gSnapshotView.address));
    list.push(0xFB000000, env_colour);
    list.push(0x06000000, qv::physical_address(model));
    list.push(0xB8000000, 0);

    const uint32_t commands = (list.address() - list_start) / 8;
    qv::call_guest(rdram, ctx, func_80284E54, list_start, commands, kSnapshotTaskKind, 0u, kSnapshotTaskId, 0u);
}
