// The register contract of every routine of the three level objects built
// like vehicle modules (the flying catcher, the route object and the path
// object): every entry and internal routine keeps every register but the
// catcher's distance to its target, which answers in s1. Their neighbours run
// as quiet fakes; the point lookup runs for real on one seeded point group.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/register_contract.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::RegisterContract;
using Rs = RegisterSet;

constexpr uint32_t kLevelObjectModel = 0x80600000;
constexpr uint32_t kLevelObjectBuffers = 0x80610000;

const std::vector<const char*> kLevelObjectNeighbours = {
    "func_802A1388", "func_8029F85C", "func_8029E558", "func_80258230", "func_802582C4", "func_802AA838",
    "func_802AA764", "func_802ABBEC", "func_802A0290", "func_802A02E4", "func_802A0320", "func_802A0360",
    "func_802A039C", "func_802A03D4", "func_802A040C", "func_802A0480", "func_802A04BC", "func_802A0508",
    "func_802A05D0", "func_802A05F8", "func_802A0620", "func_80260650", "func_802608C8", "func_80260AB8",
    "func_802A860C", "func_802A5604", "func_802A9B1C", "func_8026AF6C", "func_8029A7E4", "func_80275390",
    "func_8026A610", "func_802ABB1C", "func_802ACE38", "func_802A754C", "func_802A992C",
    "func_8029C354", "func_8029C454", "func_802ABD54", "func_802A83B8", "func_802A843C", "func_802A8768",
    "func_8029A800", "func_8029C52C", "func_8029AA10", "func_802BE77C", "func_80278318", "func_802A5E60",
    "func_802C049C", "func_802A6274", "func_802A133C", "func_80268F54", "func_80269258"};

// Model data, buffers and the game data all three objects read; the catcher
// far from its target in the hand-over state, the route object past its
// tests' distances, the path object posting event 11.
void level_objects_world(uint8_t* rdram, GuestCpuContext* ctx) {
    write_u32(rdram, kLevelObjectModel + 0, 0x100);
    write_u32(rdram, kLevelObjectModel + 4, 0x140);
    write_u32(rdram, kLevelObjectModel + 8, 0x180);
    write_u32(rdram, kLevelObjectModel + 24, 0x200);
    write_u32(rdram, kLevelObjectModel + 0x204, 0x80);
    for (const VehicleInstance::Layout& l : {CatcherBlock::kLayout, RouteObjectInstance::kLayout, PathObjectInstance::kLayout}) {
        write_u32(rdram, l.model, kLevelObjectModel);
        write_u32(rdram, l.buffer1(), kLevelObjectBuffers);
        write_u32(rdram, l.buffer2(), kLevelObjectBuffers + 0x1000);
    }
    gHeapTop.set(rdram, 0x80400000);
    gLevelData.set(rdram, 0x80700000);
    write_u8(rdram, MarkerPoint::at(0) + MarkerPoint::kGroup, 254);
    write_s16(rdram, gLevelBounds.at(1), 1000);
    write_s16(rdram, gLevelBounds.at(3), 1000);
    write_s32(rdram, CatcherBlock::kPosition, 100);
    write_s32(rdram, CatcherBlock::kPosition + 8, 100);
    write_s32(rdram, CatcherBlock::kTargetX, 40000);
    write_u8(rdram, CatcherBlock::kState, CatcherBlock::kFlyToTarget);
    gGameState.set(rdram, state_lo(0x800));
    gCurrentLevel.set(rdram, 3);
    write_s16(rdram, 0x80305D74, -1);  // no distance rows
    write_s16(rdram, 0x80305D62, 0);   // one speed row from z 0
    write_u8(rdram, 0x80305D64, 3);
    write_u8(rdram, 0x80305D65, 40);
    write_s16(rdram, 0x80305D66, -1);
    write_f32(rdram, 0x8030D924, 1365.0f);
    write_u8(rdram, RouteObjectInstance::kBoxTestOn, 1);
    write_u8(rdram, RouteObjectInstance::kBuildingTestOn, 1);
    gRouteEvent.set(rdram, 11);
    gRouteCheckpointMissed.set(rdram, 1);
    write_u32(rdram, PathObjectInstance::kLoopSound, 0x80500000);
    ctx->set_u32(reg::s2, kLevelObjectModel);
    ctx->set_u32(reg::s1, 40);
    ctx->set_u32(reg::t6, 1024);
    ctx->set_u32(reg::t7, 50000);
}

#define LEVEL_OBJECT_ROW(address, name) \
    RegisterContract { #name, address, {}, level_objects_world, {}, kLevelObjectNeighbours }

const RegisterContract kLevelObjectContracts[] = {
    LEVEL_OBJECT_ROW(0x802B8480, func_802B8480),
    LEVEL_OBJECT_ROW(0x802B899C, func_802B899C),
    LEVEL_OBJECT_ROW(0x802B8794, func_802B8794),
    LEVEL_OBJECT_ROW(0x802B8AE4, func_802B8AE4),
    LEVEL_OBJECT_ROW(0x802B8D04, func_802B8D04),
    {"func_802B988C", 0x802B988C, Rs::gprs({reg::s1}), level_objects_world, {}, kLevelObjectNeighbours},
    LEVEL_OBJECT_ROW(0x802B98E0, func_802B98E0),
    LEVEL_OBJECT_ROW(0x802B9B4C, func_802B9B4C),
    LEVEL_OBJECT_ROW(0x802B8C18, func_802B8C18),
    LEVEL_OBJECT_ROW(0x802B9C50, func_802B9C50),
    LEVEL_OBJECT_ROW(0x802BA354, func_802BA354),
    LEVEL_OBJECT_ROW(0x802BA148, func_802BA148),
    LEVEL_OBJECT_ROW(0x802BA074, func_802BA074),
    LEVEL_OBJECT_ROW(0x802BA104, func_802BA104),
    LEVEL_OBJECT_ROW(0x802BA5A4, func_802BA5A4),
    LEVEL_OBJECT_ROW(0x802BA638, func_802BA638),
    LEVEL_OBJECT_ROW(0x802BA6AC, func_802BA6AC),
    LEVEL_OBJECT_ROW(0x802BA91C, func_802BA91C),
    LEVEL_OBJECT_ROW(0x802BA9A0, func_802BA9A0),
    LEVEL_OBJECT_ROW(0x802BABEC, func_802BABEC),
    LEVEL_OBJECT_ROW(0x802BAD24, func_802BAD24),
    LEVEL_OBJECT_ROW(0x802D2570, func_802D2570),
    LEVEL_OBJECT_ROW(0x802D291C, func_802D291C),
    LEVEL_OBJECT_ROW(0x802D2A40, func_802D2A40),
    LEVEL_OBJECT_ROW(0x802D2A74, func_802D2A74),
    LEVEL_OBJECT_ROW(0x802D2C20, func_802D2C20),
    LEVEL_OBJECT_ROW(0x802D2FA4, func_802D2FA4),
};
#undef LEVEL_OBJECT_ROW

class LevelObjectRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {};

TEST_P(LevelObjectRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(LevelObjects, LevelObjectRegisterContract, ::testing::ValuesIn(kLevelObjectContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
