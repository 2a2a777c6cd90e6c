// The vehicle shadow picture: the model seen from above through a
// perspective camera, drawn plain white into a 64 x 64 8-bit picture whose
// fill pattern (0x00, 0x01) reads as a nearly transparent background. The
// list is a graphics task of its own; the port's frame-setup patch adjusts
// its scissor before it is submitted with the count the patch returns.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "core/hooks/screen_setup_patch.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kShadowPictureMemorySize = 0x800000;
constexpr uint32_t kShadowPictureTaskKind = 1;
constexpr uint32_t kShadowPictureTaskId = 0x61F;

// The four model-view matrices, applied last to first.
constexpr uint32_t kShadowToSubject = gShadowPictureMatrices.address + 0x00;
constexpr uint32_t kShadowRotateX = gShadowPictureMatrices.address + 0x40;
constexpr uint32_t kShadowRotateY = gShadowPictureMatrices.address + 0x80;
constexpr uint32_t kShadowDistance = gShadowPictureMatrices.address + 0xC0;

}  // namespace

// a0 = the 4096-byte picture; a1..a3 = the point looked at (1/32 model
// units); +16 = distance (f32 bits); +20 = model display list; +24, +28 =
// segment 6 and 7 bases.
QV_GUEST_FUNCTION(0x80258544, func_80258544) {
    const uint32_t picture = ctx->u32(qv::reg::a0);
    const auto point_x = static_cast<int32_t>(ctx->u32(qv::reg::a1));
    const auto point_y = static_cast<int32_t>(ctx->u32(qv::reg::a2));
    const auto point_z = static_cast<int32_t>(ctx->u32(qv::reg::a3));
    const float distance = std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 4));
    const uint32_t model = qv::guest_arg_u32(rdram, ctx, 5);
    const uint32_t segment6 = qv::guest_arg_u32(rdram, ctx, 6);
    const uint32_t segment7 = qv::guest_arg_u32(rdram, ctx, 7);

    // Outgoing words for the perspective's seven arguments, then the normalisation.
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    const uint32_t persp_norm = frame.at(0x20);

    qv::call_guest(rdram, ctx, guPerspective, gShadowPictureProjection.address, persp_norm, 45.0f, 1.0f, 1.0f,
                   1000.0f, 1.0f);
    qv::call_guest(rdram, ctx, guTranslate, kShadowDistance, 0.0f, 0.0f, -distance);
    qv::call_guest(rdram, ctx, guRotate, kShadowRotateX, -90.0f, 1.0f, 0.0f, 0.0f);
    qv::call_guest(rdram, ctx, guRotate, kShadowRotateY, 180.0f, 0.0f, 1.0f, 0.0f);
    qv::call_guest(rdram, ctx, guTranslate, kShadowToSubject, -static_cast<float>(point_x) / 32.0f,
                   -static_cast<float>(point_y) / 32.0f, -static_cast<float>(point_z) / 32.0f);

    const uint32_t list_start = gShadowPictureDisplayList.address;
    qv::GfxCursor list(rdram, list_start);
    list.push(0x03800010, qv::physical_address(gShadowPictureViewport.address));
    list.push(0xB6000000, 0xFFFFFFFF);
    list.push(0xBB000000, 0xFFFFFFFF);
    list.push(0xBC000006, 0);
    list.push(0xBC001806, qv::physical_address(segment6));
    list.push(0xBC001C06, qv::physical_address(segment7));
    list.push(0xE7000000, 0);
    list.push(0xED000000, 0x000FC0FC);
    list.push(0xFA000000, 0xFFFFFFFF);
    list.push(0xBA000602, 0x000000C0);
    list.push(0xBA001402, 0x00300000);
    list.push(0xFF48003F, qv::physical_address(picture));
    list.push(0xF7000000, 0x00010001);
    list.push(0xF60FC0FC, 0);
    list.push(0xE7000000, 0);
    list.push(0xBA001402, 0);
    list.push(0xB900031D, 0x0F0A0000);
    list.push(0xFCFFFFFF, 0xFFFDF6FB);
    list.push(0x01030040, qv::physical_address(gShadowPictureProjection.address));
    list.push(0xB4000000, qv::read_u16(rdram, persp_norm));
    list.push(0x01020040, qv::physical_address(kShadowDistance));
    list.push(0x01000040, qv::physical_address(kShadowRotateX));
    list.push(0x01000040, qv::physical_address(kShadowRotateY));
    list.push(0x01000040, qv::physical_address(kShadowToSubject));
    list.push(0x06000000, qv::physical_address(model));
    list.push(0xB8000000, 0);
    // The data-cache write-back over the matrices has an empty body here.

    uint32_t commands = (list.address() - list_start) / 8;
    commands = qv::patch_screen_setup_display_list(rdram, kShadowPictureMemorySize, list_start, commands);
    qv::call_guest(rdram, ctx, func_80284E54, list_start, commands, kShadowPictureTaskKind, 0u, kShadowPictureTaskId,
                   0u);
}
