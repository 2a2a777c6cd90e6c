#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/events/event_text.h"
#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/frame_world_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::RegisterSet;
using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::fatal_line;
using Words = std::vector<uint32_t>;
namespace reg = qv::reg;

constexpr uint32_t kDefs = 0x80250000;    // SpriteDefs, 0x100 bytes apart
constexpr uint32_t kRecords = 0x80260000;  // the followed records: 16 bytes, group g index i at (8g + i)
constexpr uint32_t kListA0 = 0x803C5770, kListB0 = 0x803C6F70, kListA1 = 0x803C6370;
constexpr uint32_t kQuads0 = 0x803C8770, kMatrices0 = 0x803C4F70;
constexpr uint32_t kUncached0 = 0x803CA770;
constexpr uint32_t kEnd = 0xB8000000;

struct Load {
    uint32_t item, destination, colour_table;
    bool operator==(const Load&) const = default;
};

struct DefSpec {
    int16_t colour_table = -1;
    uint8_t columns = 1, rows = 1;
    uint16_t format = 0x0202;  // RGBA, 16-bit texels
    uint32_t colour = 0x11223344;
    uint16_t width = 32, height = 32;
    uint16_t frames = 1;
};

class SpriteEffectsTest : public qv::test::GuestTest {
protected:
    SpriteEffectsTest()
        : record_lookup("func_802ABC88", [this](uint8_t*, GuestCpuContext* c) {
              calls.note(call_line("func_802ABC88", {c->u32(reg::v0), c->u32(reg::v1)}));
              c->set_u32(reg::a0, kRecords + 16 * (8 * c->u32(reg::v0) + c->u32(reg::v1)));
          }) {
        // The integer distance of (t3, t4, t5) and (t6, t7, s0), into s1.
        calls.on("func_802ABCDC").effect([this](uint8_t*, GuestCpuContext* c) {
            const double dx = c->s32(reg::t3) - c->s32(reg::t6), dy = c->s32(reg::t4) - c->s32(reg::t7),
                         dz = c->s32(reg::t5) - c->s32(reg::s0);
            distances.push_back({c->s32(reg::t3), c->s32(reg::t4), c->s32(reg::t5), c->s32(reg::t6),
                                 c->s32(reg::t7), c->s32(reg::s0)});
            c->set_s32(reg::s1, static_cast<int32_t>(std::sqrt(dx * dx + dy * dy + dz * dz)));
        });
        calls.on("func_802A1074").effect([this](uint8_t*, GuestCpuContext* c) {
            loads.push_back({c->u32(reg::t6), c->u32(reg::s1), c->u32(reg::fp)});
        });
        calls.on("func_802A11C4").effect([this](uint8_t*, GuestCpuContext* c) {
            raw_loads.push_back({c->u32(reg::t6), c->u32(reg::s1), 0});
        });
        func_802A5F30(rdram(), ctx());
    }

    // SpriteDef n with its block items numbered 100 x n + k.
    uint32_t def(uint32_t n, const DefSpec& spec) {
        const uint32_t d = kDefs + 0x100 * n;
        qv::write_s16(rdram(), d + SpriteDef::kColourTable, spec.colour_table);
        qv::write_u8(rdram(), d + SpriteDef::kColumns, spec.columns);
        qv::write_u8(rdram(), d + SpriteDef::kRows, spec.rows);
        qv::write_u16(rdram(), d + SpriteDef::kFormat, spec.format);
        for (uint32_t i = 0; i < 4; ++i) {
            qv::write_u8(rdram(), d + SpriteDef::kColour + i, static_cast<uint8_t>(spec.colour >> (24 - 8 * i)));
        }
        qv::write_u16(rdram(), d + SpriteDef::kWidth, spec.width);
        qv::write_u16(rdram(), d + SpriteDef::kHeight, spec.height);
        qv::write_u16(rdram(), d + SpriteDef::kFrames, spec.frames);
        const uint32_t items = uint32_t{spec.frames} * spec.columns * spec.rows;
        for (uint32_t k = 0; k < items; ++k) qv::write_u16(rdram(), d + SpriteDef::kBlockItems + 2 * k, 100 * n + k);
        return d;
    }

    // A ballistic sprite at rest at the origin unless told otherwise.
    uint32_t acquire(uint32_t sprite, uint32_t list = 0, std::vector<std::pair<int, uint32_t>> regs = {}) {
        ctx()->set_u32(reg::t0, sprite);
        ctx()->set_u32(reg::t1, 0x10000);
        ctx()->set_u32(reg::t2, 0);
        ctx()->set_u32(reg::a3, list);
        ctx()->set_u32(reg::s5, 1);
        for (int r : {reg::t3, reg::t4, reg::t5, reg::t6, reg::t7, reg::s0, reg::s1, reg::s2, reg::s3}) {
            ctx()->set_u32(r, 0);
        }
        ctx()->set_s32(reg::s4, -0x100000);
        for (const auto& [r, value] : regs) ctx()->set_u32(r, value);
        func_802A6274(rdram(), ctx());
        return ctx()->u32(reg::t0);
    }

    void build() { func_802A64A4(rdram(), ctx()); }

    uint8_t in_use(uint32_t slot) { return qv::read_u8(rdram(), SpriteSlot::at(slot) + SpriteSlot::kInUse); }
    Words block_map() {
        Words map;
        for (uint32_t i = 0; i < 16; ++i) map.push_back(qv::read_u8(rdram(), gSpriteBlockMap.at(i)));
        return map;
    }

    // The list from `start` up to and including its end command.
    Words list(uint32_t start) {
        Words out;
        for (uint32_t a = start;; a += 8) {
            out.push_back(qv::read_u32(rdram(), a));
            out.push_back(qv::read_u32(rdram(), a + 4));
            if (out[out.size() - 2] == kEnd) return out;
        }
    }

    CallRecorder calls;
    qv::GuestFake record_lookup;  // v0 = group, v1 = index: a0 = the record
    std::vector<Load> loads, raw_loads;
    std::vector<std::vector<int32_t>> distances;
};

TEST_F(SpriteEffectsTest, AcquireFailsWhenEverySlotIsInUse) {
    const uint32_t one = def(0, {});
    for (uint32_t i = 0; i < 16; ++i) qv::write_u8(rdram(), SpriteSlot::at(i) + SpriteSlot::kInUse, 1);
    EXPECT_EQ(acquire(one), 0u);
    EXPECT_EQ(block_map(), Words(16, 0));
    ctx()->set_u32(reg::t0, 99);
    func_802A5ED0(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::t0), 16u);
}

TEST_F(SpriteEffectsTest, ASpriteTooLargeForTheFreeBlocksReservesNothing) {
    const uint32_t big = def(0, {.columns = 2, .rows = 2});
    const uint32_t small = def(1, {});
    Words map(16, 1);
    map[2] = map[5] = map[9] = 0;
    for (uint32_t i = 0; i < 16; ++i) qv::write_u8(rdram(), gSpriteBlockMap.at(i), static_cast<uint8_t>(map[i]));
    EXPECT_EQ(acquire(big), 0u);
    EXPECT_EQ(block_map(), map);
    EXPECT_EQ(in_use(0), 0);
    EXPECT_EQ(acquire(small), 1u);
    map[2] = 1;
    EXPECT_EQ(block_map(), map);
    EXPECT_EQ(in_use(0), 1);
    EXPECT_EQ(qv::read_u8(rdram(), SpriteSlot::at(0) + SpriteSlot::kBlocks), 2);
}

// An effect table's empty entry (0) or an address that holds no whole
// SpriteDef header: the acquire takes nothing, reports it once and leaves the
// next acquire its slot.
TEST_F(SpriteEffectsTest, AcquireOfAMissingSpriteDefTakesNothingAndSaysSo) {
    for (const uint32_t missing : {0x00000000u, 0x00000002u, 0x807FFFF8u, 0x80900000u}) {
        SCOPED_TRACE(missing);
        testing::internal::CaptureStderr();
        EXPECT_EQ(acquire(missing, 1), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  qv::format_text("{\"event\":\"sprite_def_missing\",\"def\":\"0x%08X\"}\n", missing));
        EXPECT_EQ(in_use(0), 0);
        EXPECT_EQ(block_map(), Words(16, 0));
    }
    EXPECT_EQ(acquire(def(0, {})), 1u);
    EXPECT_EQ(in_use(0), 1);
}

TEST_F(SpriteEffectsTest, AcquireStoresTheLaunchOfEachKind) {
    const uint32_t sprite = def(0, {.colour_table = 0x123});
    qv::write_u8(rdram(), SpriteSlot::at(0) + SpriteSlot::kInUse, 1);  // slot 1 is the first free one
    seed_words(kRecords + 16 * (8 * 2 + 3), {10, 20, 30});
    // Ballistic: position, velocity, acceleration, floor.
    EXPECT_EQ(acquire(sprite, 1,
                      {{reg::t1, 0x8000}, {reg::t3, 1}, {reg::t4, 2}, {reg::t5, 3}, {reg::t6, 4}, {reg::t7, 5},
                       {reg::s0, 6}, {reg::s1, 7}, {reg::s2, 8}, {reg::s3, 9}, {reg::s4, 11}, {reg::s5, 0x21}}),
              1u);
    const uint32_t slot = SpriteSlot::at(1);
    EXPECT_EQ(guest_words(slot, 12), (Words{sprite, 0x8000, 1, 2, 3, 7, 8, 9, 4, 5, 6, 11}));
    EXPECT_EQ(qv::read_u8(rdram(), slot + SpriteSlot::kLoadOption), 0x21);
    EXPECT_EQ(qv::read_u8(rdram(), slot + SpriteSlot::kList), 1);
    EXPECT_EQ(gSpriteAcquireList.get(rdram()), 1);
    EXPECT_EQ(raw_loads, (std::vector<Load>{{0x123, gSpriteColourTables.at(256), 0}}));

    // Following record 3 of group 2.
    EXPECT_EQ(acquire(sprite, 0, {{reg::t2, 1}, {reg::t3, 2}, {reg::t4, 3}, {reg::t5, 0}}), 1u);
    EXPECT_EQ(qv::read_u8(rdram(), SpriteSlot::at(2) + SpriteSlot::kKind), 1);
    EXPECT_EQ(qv::read_u8(rdram(), SpriteSlot::at(2) + SpriteSlot::kGroup), 2);
    EXPECT_EQ(qv::read_u8(rdram(), SpriteSlot::at(2) + SpriteSlot::kIndex), 3);
    EXPECT_EQ(calls.lines(), (std::vector<std::string>{"func_802A11C4()", "func_802A11C4()"}));

    // At rest at the record's position.
    calls.clear();
    EXPECT_EQ(acquire(sprite, 0, {{reg::t2, 1}, {reg::t3, 2}, {reg::t4, 3}, {reg::t5, 1}}), 1u);
    const uint32_t rest = SpriteSlot::at(3);
    EXPECT_EQ(guest_words(rest + SpriteSlot::kPosition, 10),
              (Words{10 << 11, 20 << 11, 30 << 11, 0, 0, 0, 0, 0, 0, 0xFC180000}));
    EXPECT_EQ(qv::read_u8(rdram(), rest + SpriteSlot::kKind), 0);
    EXPECT_EQ(qv::read_u8(rdram(), rest + SpriteSlot::kTick), 0);
    EXPECT_EQ(calls.lines(), (std::vector<std::string>{"func_802ABC88(2, 3)", "func_802A11C4()"}));
}

TEST_F(SpriteEffectsTest, AcquireChangesOnlyItsDocumentedRegisters) {
    const uint32_t sprite = def(0, {.colour_table = 5});
    seed_words(kRecords, {1, 2, 3});
    for (const uint32_t t5 : {0u, 1u}) {
        for (int r = 1; r < 32; ++r) {
            if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
        }
        ctx()->set_u32(reg::t0, sprite);
        ctx()->set_u32(reg::t2, 1);
        ctx()->set_u32(reg::t3, 0);
        ctx()->set_u32(reg::t4, 0);
        ctx()->set_u32(reg::t5, t5);
        const GuestCpuContext before = *ctx();
        func_802A6274(rdram(), ctx());
        const RegisterSet allowed =
            RegisterSet::gprs({reg::at, reg::a3, reg::t0, reg::t2, reg::t3, reg::t4, reg::t5, reg::t6, reg::s1});
        EXPECT_EQ(qv::changed_registers(before, *ctx()).gpr_mask() & ~allowed.gpr_mask(), 0u);
        EXPECT_EQ(qv::changed_registers(before, *ctx()).fpr_mask(), 0u);
    }
    const GuestCpuContext before = *ctx();
    func_802A5ED0(rdram(), ctx());
    EXPECT_EQ(qv::changed_registers(before, *ctx()).gpr_mask(), RegisterSet::gprs({reg::t0}).gpr_mask());
    EXPECT_EQ(ctx()->u32(reg::t0), 2u);
}

TEST_F(SpriteEffectsTest, AnEightFrameSpriteIsFreedWithItsBlocksInItsEighthBuild) {
    const uint32_t sprite = def(0, {.columns = 1, .rows = 2, .frames = 8});
    ASSERT_EQ(acquire(sprite), 1u);
    for (int b = 1; b <= 7; ++b) build();
    EXPECT_EQ(in_use(0), 1);
    EXPECT_EQ(qv::read_u8(rdram(), SpriteSlot::at(0) + SpriteSlot::kFrame), 7);
    build();
    EXPECT_EQ(in_use(0), 0);
    EXPECT_EQ(block_map(), Words(16, 0));
    ASSERT_EQ(loads.size(), 16u);  // two blocks a frame, each frame's own items
    EXPECT_EQ(loads[14], (Load{14, kUncached0, gSpriteColourTables.address}));
    EXPECT_EQ(loads[15], (Load{15, kUncached0 + 4096, gSpriteColourTables.address}));
}

TEST_F(SpriteEffectsTest, FinishAllMakesTheNextBuildDrawTheLastFrame) {
    const uint32_t sprite = def(0, {.frames = 8});
    const uint32_t other = def(1, {.frames = 3});
    ASSERT_EQ(acquire(sprite), 1u);
    ASSERT_EQ(acquire(other), 1u);
    func_802A5E60(rdram(), ctx());
    build();
    EXPECT_EQ(loads, (std::vector<Load>{{7, kUncached0, gSpriteColourTables.at(0)},
                                        {102, kUncached0 + 4096, gSpriteColourTables.at(256)}}));
    EXPECT_EQ(in_use(0), 0);
    EXPECT_EQ(in_use(1), 0);
}

TEST_F(SpriteEffectsTest, ACachedBlockLivesSixtyBuildsWithoutUse) {
    const uint32_t sprite = def(0, {});
    seed_words(gCacheableSprites.address, {kDefs + 0x500, sprite, 0});
    gHeapTop.set(rdram(), 0x80200000);
    func_802A5FA8(rdram(), ctx());
    const uint32_t first = gTextureCacheStart.get(rdram());
    const int16_t blocks = gTextureCacheFree.get(rdram());
    for (const int drawn_again : {59, 60}) {
        SCOPED_TRACE(drawn_again);
        func_802A5F30(rdram(), ctx());
        gTextureCacheStart.set(rdram(), first);
        gTextureCacheEnd.set(rdram(), first + static_cast<uint32_t>(blocks) * TextureCacheBlock::kSize);
        gTextureCacheFree.set(rdram(), blocks);
        qv::write_u32(rdram(), first + TextureCacheBlock::kKey, 0);
        loads.clear();
        ASSERT_EQ(acquire(sprite), 1u);
        build();  // build n: the block is keyed and loaded into the cache
        EXPECT_EQ(loads, (std::vector<Load>{{0, first, gSpriteColourTables.address}}));
        EXPECT_EQ(gTextureCacheFree.get(rdram()), blocks - 1);
        for (int b = 1; b < drawn_again; ++b) build();
        if (drawn_again == 59) {
            ASSERT_EQ(acquire(sprite), 1u);
        }
        build();  // build n + 59 or n + 60
        if (drawn_again == 59) {
            EXPECT_EQ(loads.size(), 1u) << "a hit loads nothing";
            EXPECT_EQ(qv::read_u32(rdram(), first + TextureCacheBlock::kKey), sprite);
            EXPECT_EQ(qv::read_u16(rdram(), first + TextureCacheBlock::kAge), 1);
        } else {
            EXPECT_EQ(qv::read_u32(rdram(), first + TextureCacheBlock::kKey), 0u);
            EXPECT_EQ(gTextureCacheFree.get(rdram()), blocks);
        }
    }
}

TEST_F(SpriteEffectsTest, ACachedSpriteOfSeveralBlocksRepeatsItsFirstBlock) {
    // Blocks are keyed by sprite and frame only, and a hit does not advance
    // the item cursor: the game draws the first block's texture for all of them.
    const uint32_t sprite = def(0, {.columns = 2, .rows = 1});
    seed_words(gCacheableSprites.address, {sprite, 0});
    gHeapTop.set(rdram(), 0x80200000);
    func_802A5FA8(rdram(), ctx());
    const uint32_t first = gTextureCacheStart.get(rdram());
    ASSERT_EQ(acquire(sprite), 1u);
    build();
    EXPECT_EQ(loads, (std::vector<Load>{{0, first, gSpriteColourTables.address}}));
    const Words a = list(kListA0);
    uint32_t images = 0;
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        if (a[i] >> 24 == 0xFD) {
            EXPECT_EQ(a[i + 1], first & 0x1FFFFFFF);
            ++images;
        }
    }
    EXPECT_EQ(images, 2u);
}

TEST_F(SpriteEffectsTest, TheCacheTakesTheHeapLeftBelowItsLimit) {
    struct Case {
        uint32_t heap_top, kind, blocks;
    };
    const Case cases[] = {
        {0x8021DD00 - 3 * 0x1010 - 5, 0, 3},
        {0x8021DD00 - 0x1010, 0, 1},
        {0x8021DD00 - 1, 0, 0},
        {0x8021DD00 + 0x40, 0, 0},   // above the limit: nothing, the heap stays
        {0x8020ED00 - 2 * 0x1010, 0x20, 2},
        {0x8020ED00 + 0x10, 0x21, 0},
        {0x8020ED00 + 0x1010, 0x40, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heap_top);
        gHeapTop.set(rdram(), c.heap_top);
        gLevelKind.set(rdram(), c.kind);
        qv::write_u32(rdram(), c.heap_top + TextureCacheBlock::kKey, 0xDEAD);
        func_802A5FA8(rdram(), ctx());
        const uint32_t end = c.heap_top + c.blocks * TextureCacheBlock::kSize;
        EXPECT_EQ(gTextureCacheStart.get(rdram()), c.heap_top);
        EXPECT_EQ(gTextureCacheFree.get(rdram()), static_cast<int16_t>(c.blocks));
        EXPECT_EQ(gTextureCacheEnd.get(rdram()), end);
        EXPECT_EQ(gHeapTop.get(rdram()), end);
        EXPECT_EQ(qv::read_u32(rdram(), c.heap_top + TextureCacheBlock::kKey), c.blocks == 0 ? 0xDEADu : 0u);
    }
}

TEST_F(SpriteEffectsTest, ABallisticSpriteLosesAQuarterOfItsSpeedAtEachBounce) {
    // Dropped from 100 units with a pull of one unit per frame per frame.
    const uint32_t sprite = def(0, {.frames = 100});
    ASSERT_EQ(acquire(sprite, 0, {{reg::t4, 100 << 11}, {reg::s2, static_cast<uint32_t>(-2048)}, {reg::s4, 0}}), 1u);
    const uint32_t velocity = SpriteSlot::at(0) + SpriteSlot::kVelocity + 4;
    std::vector<std::pair<int, int32_t>> bounces;
    for (int b = 1; b <= 45; ++b) {
        const int32_t before = qv::read_s32(rdram(), velocity);
        build();
        if (qv::read_s32(rdram(), velocity) != before) bounces.push_back({b, qv::read_s32(rdram(), velocity)});
    }
    // It lands after 15 frames at a speed of 30720 and leaves at 23040; it comes
    // down again 24 frames later at 26112 and leaves at 19584, but is still
    // below its floor after that frame and bounces once more at 17536.
    EXPECT_EQ(bounces, (std::vector<std::pair<int, int32_t>>{{16, 23040}, {40, 19584}, {41, 13152}}));
}

TEST_F(SpriteEffectsTest, TheTransformFacesTheCameraFromTheSpritesPosition) {
    const uint32_t sprite = def(0, {.frames = 2});
    seed_words(kRecords + 16 * (8 * 1 + 2), {100, 40, 300});
    ASSERT_EQ(acquire(sprite, 0, {{reg::t2, 1}, {reg::t3, 1}, {reg::t4, 2}, {reg::t5, 0}}), 1u);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_s32(rdram(), gCameraEye.at(axis), static_cast<int32_t>((std::vector<int32_t>{130, 70, 340}[axis]) << 11));
    }
    uint32_t ratio = 0;
    qv::GuestFake arcsine("func_802AD7FC", [&](uint8_t*, GuestCpuContext* c) {
        ratio = c->u32(reg::v1);
        c->set_u32(reg::fp, 0x4000);
    });
    std::vector<uint32_t> angles;
    qv::GuestFake rotation("func_802ACBDC", [&](uint8_t*, GuestCpuContext* c) { angles.push_back(c->u32(reg::t0)); });
    build();
    EXPECT_EQ(distances, (std::vector<std::vector<int32_t>>{{130, 70, 340, 100, 40, 300}}));
    // d = 58: the elevation's sine is 30 x 65536 / 58, the angle 0xFFF - 0x4000 / 16.
    EXPECT_EQ(ratio, (uint32_t{30} << 27) / (uint32_t{58} << 11));
    EXPECT_EQ(angles, (std::vector<uint32_t>{0xBFF}));
    // The matrix command names the first matrix of frame buffer 0, right after the prologue.
    EXPECT_EQ(list(kListA0)[10], 0x01040040u);
    EXPECT_EQ(list(kListA0)[11], kMatrices0 & 0x1FFFFFFF);
}

TEST_F(SpriteEffectsTest, TheQuadsAndBothListsOfABuild) {
    const uint32_t sprite = def(0, {.columns = 2, .rows = 1, .colour = 0x80FF20C0, .width = 16, .height = 8});
    ASSERT_EQ(acquire(sprite, 0), 1u);
    gFrameIndex.set(rdram(), 0);
    build();
    auto vertex = [](int16_t x, int16_t y, int16_t s, int16_t t) {
        return Words{static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16 | static_cast<uint16_t>(y), 0,
                     static_cast<uint32_t>(static_cast<uint16_t>(s)) << 16 | static_cast<uint16_t>(t), 0x80FF20C0};
    };
    Words expected;
    for (const int16_t x0 : {16, 0}) {
        for (const Words& v : {vertex(x0, -4, 0, 0), vertex(static_cast<int16_t>(x0 - 16), -4, 512, 0),
                               vertex(x0, 4, 0, 256), vertex(static_cast<int16_t>(x0 - 16), 4, 512, 256)}) {
            expected.insert(expected.end(), v.begin(), v.end());
        }
    }
    EXPECT_EQ(guest_words(kQuads0, 32), expected);
    const Words a = list(kListA0), b = list(kListB0);
    EXPECT_EQ(b.size(), 12u) << "list B: the prologue and the end";
    EXPECT_EQ(b[0], 0xE7000000u);
    EXPECT_EQ(Words(a.end() - 4, a.end()), (Words{0xBD000000, 0, kEnd, 0}));
    EXPECT_EQ(Words(a.begin(), a.begin() + 10), Words(b.begin(), b.begin() + 10)) << "the same prologue";
    // Frame buffer 1 builds into its own lists.
    gFrameIndex.set(rdram(), 1);
    func_802A5F30(rdram(), ctx());
    build();
    EXPECT_EQ(list(kListA1).size(), 12u);
}

TEST_F(SpriteEffectsTest, TheBuildKeepsEveryRegister) {
    const uint32_t sprite = def(0, {});
    ASSERT_EQ(acquire(sprite), 1u);
    for (int r = 1; r < 32; ++r) {
        if (r != reg::sp) ctx()->set_u32(r, 0x1000u * static_cast<uint32_t>(r) + 0x11);
    }
    const GuestCpuContext before = *ctx();
    build();
    EXPECT_TRUE(qv::changed_registers(before, *ctx()).empty());
}

using SpriteEffectsDeathTest = SpriteEffectsTest;

TEST_F(SpriteEffectsDeathTest, AFullListOrQuadAreaEndsTheProgramBeforeTheWrite) {
    // Sixteen sprites of four blocks need 16 x (8 + 4 x 112 + 8) bytes of list A.
    const uint32_t big = def(0, {.columns = 2, .rows = 2});
    for (int i = 0; i < 4; ++i) ASSERT_EQ(acquire(big), 1u);
    for (uint32_t i = 4; i < 16; ++i) {
        qv::write_u8(rdram(), SpriteSlot::at(i) + SpriteSlot::kInUse, 1);
        qv::write_u32(rdram(), SpriteSlot::at(i) + SpriteSlot::kDef, big);
    }
    EXPECT_EXIT(build(), testing::ExitedWithCode(71), fatal_line("sprite_list_overflow", kListA0));
    // A sprite of more than four blocks would overrun its slot's block list.
    const uint32_t huge = def(1, {.columns = 5, .rows = 1});
    qv::write_u8(rdram(), SpriteSlot::at(4) + SpriteSlot::kInUse, 0);
    EXPECT_EXIT(acquire(huge), testing::ExitedWithCode(71),
                fatal_line("sprite_blocks_overflow", SpriteSlot::at(4) + SpriteSlot::kBlocks));
    // Five-block sprites already in the slots would run past the 64 quads.
    for (uint32_t i = 0; i < 16; ++i) {
        qv::write_u32(rdram(), SpriteSlot::at(i) + SpriteSlot::kDef, def(2, {.columns = 5, .rows = 1, .format = 0x0204}));
        qv::write_u8(rdram(), SpriteSlot::at(i) + SpriteSlot::kList, static_cast<uint8_t>(i % 2));
    }
    EXPECT_EXIT(build(), testing::ExitedWithCode(71), fatal_line("sprite_quads_overflow", kQuads0));
}

}  // namespace
