// The small model that turns in front of a message window while a digit is
// shown: its set-up (section 0x96, fixed matrices, two running channels, the
// projection and look-at of both frame buffers) and its per-frame draw.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t kMsgModelSection = 0x96;
constexpr uint32_t kMsgModelAspectBits = 0x3FAAAAAB;  // 4:3 as the game stores it
// Places of each frame graphics buffer.
constexpr uint32_t kMsgModelProjection = FrameRecord::kMessageModelProjection;
constexpr uint32_t kMsgModelView = FrameRecord::kReflectView;
constexpr uint32_t kMsgModelLookAt = FrameRecord::kLookAt;
// Outgoing argument words up to sp + 0x2C (the look-at call).
constexpr uint32_t kMsgModelSetUpFrame = 0x38;
constexpr uint32_t kMsgModelDrawFrame = 0x20;

// The model's matrices before each of its display lists: the tilt loaded, the
// translation and the scale multiplied in and pushed.
void msg_model_matrices(qv::GfxCursor& c) {
    namespace f3d = qv::f3d;
    f3d::matrix(c, f3d::kMtxLoad, gMsgModelTilt.address);
    f3d::matrix(c, f3d::kMtxPush, gMsgModelTranslate.address);
    f3d::matrix(c, f3d::kMtxPush, gMsgModelScale.address);
}

}  // namespace

// Message model set-up: no arguments, no result.
QV_GUEST_FUNCTION(0x801F55D8, func_801F55D8) {
    qv::GuestStackFrame frame(rdram, ctx, kMsgModelSetUpFrame);
    qv::call_guest(rdram, ctx, func_80202100, kMsgModelSection, gMsgModel.address, gMsgModelBuffers.address,
                   gMsgModelLists.address);
    qv::call_guest(rdram, ctx, guTranslate, gMsgModelTranslate.address, 150.0f, -45.0f, 0.0f);
    qv::call_guest(rdram, ctx, guScale, gMsgModelScale.address, 1.5f, 1.5f, 1.5f);
    qv::call_guest(rdram, ctx, func_80202270, gMsgModel.get(rdram), gMsgModelBuffers.address,
                   gMsgModelChannels.address);
    qv::call_guest(rdram, ctx, func_802022EC, gMsgModelChannels.address, 1u, 0u, 0u, 0.0f, 2u, 0u);
    qv::call_guest(rdram, ctx, func_802022EC, gMsgModelChannels.address, 2u, 0u, 0u, 0.0f, 1u, 1u);
    qv::call_guest(rdram, ctx, guRotate, gMsgModelTilt.address, 20.0f, 1.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < FrameRecord::kCount; ++i) {
        const uint32_t buffer = FrameRecord::at(i);
        qv::call_guest(rdram, ctx, guPerspective, buffer + kMsgModelProjection, gMsgModelPerspNorm.address, 45.0f,
                       kMsgModelAspectBits, 40.0f, 4000.0f, 1.0f);
        qv::call_guest(rdram, ctx, guLookAtReflect, buffer + kMsgModelView, buffer + kMsgModelLookAt, 0.0f, 1.0f,
                       400.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    }
}

// Message model draw: a0 = the frame graphics buffer being built, a1 = the
// display-list pointer; returns the advanced pointer.
QV_GUEST_FUNCTION(0x801F51C8, func_801F51C8) {
    namespace f3d = qv::f3d;
    const uint32_t buffer = ctx->u32(qv::reg::a0);
    const uint32_t start = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, kMsgModelDrawFrame);
    const uint32_t f = gFrameIndex.get(rdram);
    const uint32_t this_buffer = qv::read_u32(rdram, gMsgModelBuffers.at(f));
    const uint32_t other_buffer = qv::read_u32(rdram, gMsgModelBuffers.at(f ^ 1));

    qv::GfxCursor c(rdram, start);
    f3d::rdp_half_1(c, gMsgModelPerspNorm.get(rdram));
    f3d::move_mem(c, f3d::kLookAtX, buffer + kMsgModelLookAt);
    f3d::move_mem(c, f3d::kLookAtY, buffer + kMsgModelLookAt + 0x10);
    f3d::matrix(c, f3d::kMtxProjection | f3d::kMtxLoad, buffer + kMsgModelProjection);
    f3d::matrix(c, f3d::kMtxProjection, buffer + kMsgModelView);
    f3d::set_env_color(c, static_cast<uint32_t>(gWindowAlpha.get(rdram)) & 0xFF);

    qv::call_guest(rdram, ctx, func_802021FC, gMsgModelChannels.address, this_buffer, other_buffer);
    const uint32_t spin = gMsgModelSpin.get(rdram) + 3;
    gMsgModelSpin.set(rdram, spin);
    const uint32_t model = gMsgModel.get(rdram);
    const uint32_t turn_block = model + qv::read_u32(rdram, model + ModelSection::kTurnBlock);
    const uint32_t turn = this_buffer + qv::read_u32(rdram, turn_block + ModelSection::kTurnMatrixOffset);
    qv::call_guest(rdram, ctx, guRotate, turn, static_cast<float>(spin % 360), 0.0f, 1.0f, 0.0f);
    // The data-cache write-back of the turned matrix has an empty body here.

    f3d::segment(c, 6, model + qv::read_u32(rdram, model + ModelSection::kModel));
    f3d::segment(c, 7, this_buffer);
    msg_model_matrices(c);
    f3d::call_list(c, qv::read_u32(rdram, gMsgModelLists.at(f)));
    msg_model_matrices(c);
    f3d::call_list(c, qv::read_u32(rdram, gMsgModelLists.at(2 + f)));
    qv::return_u32(ctx, c.address());
}
