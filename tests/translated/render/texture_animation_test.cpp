#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"

namespace qv {
namespace {

using test::CallRecorder;

constexpr uint32_t kFade = 0x80420000;   // type 5, three keys, one texture a key, cross-fading
constexpr uint32_t kPlain = 0x80420100;  // type 7, three keys, no cross-fade
constexpr uint32_t kModelList = 0x80450000;
constexpr uint32_t kOddList = 0x80430000;   // VehicleRecord +0x0C
constexpr uint32_t kEvenList = 0x80440000;  // VehicleRecord +0x30
constexpr uint32_t kOldTexture = 0x00123450;

// Two SETTIMG commands of texture 10, a tile load between, then SETPRIMCOLOR.
const std::vector<uint32_t> kListWords = {0xFD100000, 10, 0xF5100000, 0,          0xFD100000, 10,
                                          0xE7000000, 0,  0xFA000000, 0xFFFFFFFF, 0xB8000000, 0};

class VehicleTextureAnimationTest : public test::GuestTest {
protected:
    CallRecorder calls;

    VehicleTextureAnimationTest() {
        calls.on("func_802A1074").effect([this](uint8_t*, GuestCpuContext* ctx) {
            loads.push_back({ctx->u32(reg::t6), ctx->u32(reg::s1)});
        });
        seed_words(TextureAnimDescriptor::kList, {kFade, kPlain, 0xFFFFFFFF});
        seed_bytes(kFade, {5, 3, 1, 1});
        seed_halves(kFade + 4, {100, 100, 100, 10, 11, 12});
        seed_bytes(kPlain, {7, 3, 1, 0});
        seed_halves(kPlain + 4, {100, 100, 100, 20, 21, 22});
        for (uint32_t i = 0; i < kListWords.size(); ++i) write_u32(rdram(), kModelList + 4 * i, kListWords[i]);
        for (uint32_t list : {kOddList, kEvenList}) {
            for (uint32_t i = 0; i < kListWords.size(); ++i) write_u32(rdram(), list + 4 * i, kListWords[i]);
            write_u32(rdram(), list + 4, kOldTexture);
            write_u32(rdram(), list + 20, kOldTexture);
        }
        const uint32_t record = VehicleRecord::at(1);
        write_u32(rdram(), record + VehicleRecord::kType, 5);
        write_u32(rdram(), record + VehicleRecord::kModelTables, kOddList);
        write_u32(rdram(), record + VehicleRecord::kCopyTables, kEvenList);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(2));
        func_8029DEA0(rdram(), ctx());
    }

    struct Load {
        uint32_t texture;
        uint32_t destination;
        bool operator==(const Load&) const = default;
    };
    std::vector<Load> loads;

    void bind(uint32_t type, uint32_t start, uint32_t end) {
        ctx()->set_u32(reg::s0, start);
        ctx()->set_u32(reg::s1, end);
        ctx()->set_u32(reg::s2, type);
        func_8029DF78(rdram(), ctx());
    }

    // Starts the descriptor's channel standing still at key k, phase p.
    void hold(uint32_t descriptor, uint32_t key, float phase) {
        ctx()->set_u32(reg::v0, descriptor);
        ctx()->set_u32(reg::v1, key);
        ctx()->set_f32(0, phase);
        func_802A05A4(rdram(), ctx());
        ctx()->set_u32(reg::v1, 0xFFFF);
        func_802A0508(rdram(), ctx());
    }

    void frame(uint8_t parity) {
        gFrameIndex.set(rdram(), parity);
        func_8029E0AC(rdram(), ctx());
    }

    static uint32_t data(uint32_t slot) { return TextureSlot::at(slot) + TextureSlot::kData; }
    static uint32_t physical(uint32_t slot) { return data(slot) - 0x80000000; }
    uint8_t in_use(uint32_t slot) { return read_u8(rdram(), TextureSlot::at(slot) + TextureSlot::kInUse); }
};

TEST_F(VehicleTextureAnimationTest, LevelLoadBuildsTheKeyedTableWithEveryChannelStopped) {
    EXPECT_EQ(read_u32(rdram(), AnimChannel::kKeyedTable), kFade);
    EXPECT_EQ(read_u32(rdram(), AnimChannel::kKeyedTable + 24), kPlain);
    EXPECT_EQ(read_u32(rdram(), AnimChannel::kKeyedTable + 48), 0xFFFFFFFFu);
    EXPECT_EQ(guest_bytes(AnimChannel::kKeyedTable + 16, 5), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(gTextureBindingEnd.get(rdram()), TextureBinding::kFirst);
}

TEST_F(VehicleTextureAnimationTest, BindingRecordsEachCommandThatLoadsTheFirstTexture) {
    bind(5, kModelList, kModelList + 4 * static_cast<uint32_t>(kListWords.size()));
    EXPECT_EQ(gTextureBindingEnd.get(rdram()), TextureBinding::kFirst + 24);
    EXPECT_EQ(guest_words(TextureBinding::kFirst, 6), (std::vector<uint32_t>{kFade, 4, 0, kFade, 20, 0}));
}

TEST_F(VehicleTextureAnimationTest, ACrossFadeAtPhaseOneHalfPatchesBothTexturesAndTheLodFraction) {
    bind(5, kModelList, kModelList + 4 * static_cast<uint32_t>(kListWords.size()));
    hold(kFade, 0, 0.5f);
    write_u8(rdram(), AnimChannel::kKeyedTable + AnimChannel::kSpeed, 0);
    frame(1);
    EXPECT_EQ(loads, (std::vector<Load>{{10, data(0)}, {11, data(1)}}));
    EXPECT_EQ(read_u32(rdram(), kOddList + 4), physical(0));
    EXPECT_EQ(read_u32(rdram(), kOddList + 20), physical(1));
    EXPECT_EQ(read_u32(rdram(), kOddList + 32), 0xFA000080u);
    EXPECT_EQ(read_u32(rdram(), kEvenList + 4), kOldTexture);  // the other parity's list waits for its frame
    EXPECT_EQ(read_u32(rdram(), kEvenList + 32), 0xFA000000u);

    frame(0);
    EXPECT_EQ(loads.size(), 2u);  // both found in their slots
    EXPECT_EQ(read_u32(rdram(), kEvenList + 4), physical(0));
    EXPECT_EQ(read_u32(rdram(), kEvenList + 20), physical(1));
}

TEST_F(VehicleTextureAnimationTest, WithoutBindingsTexturesStillLoadAndAgeOut) {
    hold(kPlain, 0, 0.0f);
    write_u8(rdram(), AnimChannel::kKeyedTable + 24 + AnimChannel::kSpeed, 0);
    frame(1);
    EXPECT_EQ(loads, (std::vector<Load>{{20, data(0)}}));
    write_u8(rdram(), AnimChannel::kKeyedTable + 24 + AnimChannel::kKeyPosition, 1);  // key 1: texture 21
    frame(0);
    EXPECT_EQ(in_use(0), 1);
    EXPECT_EQ(read_u8(rdram(), TextureSlot::at(0) + TextureSlot::kAge), 1);
    frame(1);
    EXPECT_EQ(in_use(0), 0);  // two frames unused
    EXPECT_EQ(in_use(1), 1);
    EXPECT_EQ(loads, (std::vector<Load>{{20, data(0)}, {21, data(1)}}));
    EXPECT_EQ(read_u32(rdram(), kOddList + 4), kOldTexture);
}

TEST_F(VehicleTextureAnimationTest, ATextureWithoutAFreeSlotLeavesItsCommandAsItWas) {
    bind(5, kModelList, kModelList + 4 * static_cast<uint32_t>(kListWords.size()));
    for (uint32_t slot = 0; slot < TextureSlot::kCount; ++slot) {
        write_u32(rdram(), TextureSlot::at(slot) + TextureSlot::kOwner, kPlain);
        write_u8(rdram(), TextureSlot::at(slot) + TextureSlot::kInUse, 1);
    }
    hold(kFade, 0, 0.5f);
    write_u8(rdram(), AnimChannel::kKeyedTable + AnimChannel::kSpeed, 0);
    frame(1);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(read_u32(rdram(), kOddList + 4), kOldTexture);
    EXPECT_EQ(read_u32(rdram(), kOddList + 20), kOldTexture);
}

TEST_F(VehicleTextureAnimationTest, TheOwnerSearchStopsAtTheEndOfTheVehicleList) {
    bind(5, kModelList, kModelList + 4 * static_cast<uint32_t>(kListWords.size()));
    gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(1));  // the type-5 record is past the end
    hold(kFade, 0, 0.5f);
    write_u8(rdram(), AnimChannel::kKeyedTable + AnimChannel::kSpeed, 0);
    frame(1);
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_EQ(read_u32(rdram(), kOddList + 4), kOldTexture);
    EXPECT_EQ(read_u32(rdram(), kOddList + 32), 0xFA000000u);
}

TEST_F(VehicleTextureAnimationTest, ATwentyFirstBindingIsFatal) {
    constexpr uint32_t kLong = 0x80460000;
    for (uint32_t i = 0; i < 21; ++i) seed_words(kLong + 8 * i, {0xFD100000, 10});
    bind(5, kLong, kLong + 8 * 20);
    EXPECT_EQ(gTextureBindingEnd.get(rdram()), gTextureBindingEnd.address);  // twenty fit
    gTextureBindingEnd.set(rdram(), TextureBinding::kFirst);
    EXPECT_EXIT(bind(5, kLong, kLong + 8 * 21), testing::ExitedWithCode(71),
                test::fatal_line("texture_bindings_full", kFade));
}

}  // namespace
}  // namespace qv
