#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::CallRecorder;
using test::same_calls;
using Lines = std::vector<std::string>;
using Entry = std::array<uint8_t, 4>;

// The rider hooks by name, attach and follow, as the walks call them.
constexpr const char* kHookNames[] = {
    "func_802B30F4", "func_802B4818", "func_802B6100", "func_802B78F4", "func_802C59B4", "func_802CA34C",
    "func_802CBD5C", "func_802CCED4", "func_802CFC54", "func_802B3180", "func_802B48A4", "func_802B618C",
    "func_802B7980", "func_802C5A14", "func_802CA3D8", "func_802CBDE8", "func_802CCF60", "func_802CFCE0"};

class SupportWalksTest : public test::GuestTest {
protected:
    CallRecorder calls;

    SupportWalksTest() {
        for (const char* name : kHookNames) {
            calls.on(name).effect([this, name](uint8_t*, GuestCpuContext* ctx) {
                calls.note(std::string(name) + " t0=" + std::to_string(ctx->u32(reg::t0) - gSupportList.address) +
                           " t1=" + std::to_string(ctx->u32(reg::t1)));
            });
        }
        fill_guest(rdram(), gSupportList.address, 0xFF, SupportLink::kEntries * SupportLink::kSize);
    }

    void entries(std::initializer_list<Entry> list) {
        uint32_t at = gSupportList.address;
        for (const Entry& e : list) {
            seed_bytes(at, {e[0], e[1], e[2], e[3]});
            at += SupportLink::kSize;
        }
    }

    // The hook lines only, each "name t0=<entry offset> t1=<type>".
    Lines hook_lines() {
        Lines out;
        for (const std::string& line : calls.lines()) {
            if (line.find(" t0=") != std::string::npos) out.push_back(line);
        }
        return out;
    }

    void attach(uint32_t carrier) {
        ctx()->set_u32(reg::a0, carrier);
        func_802AB478(rdram(), ctx());
    }
    void follow(uint32_t carrier) {
        ctx()->set_u32(reg::a0, carrier);
        func_802AB670(rdram(), ctx());
    }
    uint32_t partly(uint32_t vehicle) {
        ctx()->set_u32(reg::a0, vehicle);
        func_802AB878(rdram(), ctx());
        return ctx()->u32(reg::v0);
    }
};

TEST_F(SupportWalksTest, AttachVisitsRidersAndTheirRidersInListOrder) {
    // 3 and 5 on 6? No: 4 on 2, 3 on 4, 5 on 2, 9 on 5, 8 on the ground.
    entries({{4, 2, 2, 2}, {3, 4, 4, 4}, {5, 2, 2, 0}, {9, 5, 5, 5}, {8, 0, 0, 0}});
    attach(2);
    EXPECT_TRUE(same_calls(hook_lines(), {"func_802B4818 t0=0 t1=4", "func_802B30F4 t0=4 t1=3",
                                          "func_802B6100 t0=8 t1=5", "func_802C59B4 t0=12 t1=9"}));
    calls.clear();
    follow(2);
    EXPECT_TRUE(same_calls(hook_lines(), {"func_802B48A4 t0=0 t1=4", "func_802B3180 t0=4 t1=3",
                                          "func_802B618C t0=8 t1=5", "func_802C5A14 t0=12 t1=9"}));
}

TEST_F(SupportWalksTest, ARiderWithoutHooksIsPassedOverWithItsRiders) {
    entries({{6, 2, 2, 2}, {3, 6, 6, 6}, {10, 2, 2, 2}});
    attach(2);
    EXPECT_TRUE(same_calls(hook_lines(), {"func_802CA34C t0=8 t1=10"}));
    calls.clear();
    follow(2);
    EXPECT_TRUE(same_calls(hook_lines(), {"func_802CA3D8 t0=8 t1=10"}));
}

TEST_F(SupportWalksTest, TheDriverOnFootCarriesNobody) {
    entries({{3, 0, 0, 0}, {4, 0, 0, 0}});
    follow(0);
    EXPECT_TRUE(hook_lines().empty());
}

TEST_F(SupportWalksTest, ACycleInTheListEndsAtTheListsDepth) {
    entries({{3, 4, 4, 4}, {4, 3, 3, 3}});
    attach(3);
    const Lines lines = hook_lines();
    ASSERT_EQ(lines.size(), SupportLink::kEntries);
    EXPECT_EQ(lines[0], "func_802B4818 t0=4 t1=4");
    EXPECT_EQ(lines[1], "func_802B30F4 t0=0 t1=3");
    calls.clear();
    ctx()->set_u32(reg::a0, 3);
    EXPECT_EQ(partly(3), 0u);  // ends too
}

struct PartialCase {
    const char* name;
    std::vector<Entry> list;
    uint32_t vehicle;
    uint32_t expected;
};

class PartialSupportTest : public SupportWalksTest, public testing::WithParamInterface<PartialCase> {};

TEST_P(PartialSupportTest, FindsAVehicleStandingOnlyPartlyOnItsCarrier) {
    const PartialCase& c = GetParam();
    uint32_t at = gSupportList.address;
    for (const Entry& e : c.list) {
        seed_bytes(at, {e[0], e[1], e[2], e[3]});
        at += SupportLink::kSize;
    }
    EXPECT_EQ(partly(c.vehicle), c.expected);
    ctx()->set_u32(reg::s2, c.vehicle);
    func_802AB8D8(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::t0), c.expected);
}

const PartialCase kPartialCases[] = {
    {"AllThreeOnIt", {{3, 2, 2, 2}}, 2, 0},
    {"ContactsZeroAndOne", {{3, 2, 2, 0}}, 2, 1},
    {"ContactTwoAlone", {{3, 0, 0, 2}}, 2, 1},
    {"ContactOneAlone", {{3, 0, 2, 0}}, 2, 1},
    {"NothingOnIt", {{3, 0, 0, 0}, {4, 5, 5, 5}}, 2, 0},
    {"PartlyOnTheRiderAbove", {{3, 2, 2, 2}, {4, 3, 3, 0}}, 2, 1},
    {"WhollyOnTheRiderAbove", {{3, 2, 2, 2}, {4, 3, 3, 3}}, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PartialSupportTest, testing::ValuesIn(kPartialCases),
                         [](const testing::TestParamInfo<PartialCase>& info) { return std::string(info.param.name); });

TEST_F(SupportWalksTest, TheTestsLookAtTheFirstMatchingEntryOnly) {
    entries({{3, 0, 0, 0}, {3, 2, 2, 2}, {4, 2, 0, 0}});
    ctx()->set_u32(reg::a0, 3);
    func_802AB3C0(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
    ctx()->set_u32(reg::a0, 4);
    func_802AB3C0(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 1u);
    ctx()->set_u32(reg::t4, 3);
    ctx()->set_u32(reg::t8, 2);
    func_802AB41C(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a2), 1u);
    ctx()->set_u32(reg::t8, 5);
    func_802AB41C(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a2), 0u);
}

// The rider heading on fakes of the deck conversion and the offset turn:
// model points are world points, and the offset (0, 100) turned by h is
// (100 sin, 100 cos) of h.
class RiderHeadingTest : public SupportWalksTest {
protected:
    CallRecorder geometry;
    static constexpr uint32_t kHeading = 0x80400000;
    static constexpr uint32_t kOffsets = 0x80400010;

    RiderHeadingTest() {
        geometry.on("func_802AAE54").effect([](uint8_t*, GuestCpuContext* ctx) {
            ctx->set_u32(reg::t3, ctx->u32(reg::t0));
            ctx->set_u32(reg::t4, ctx->u32(reg::t1));
        });
        geometry.on("func_802A94A4").effect([](uint8_t* rdram, GuestCpuContext* ctx) {
            const double turn = read_u16(rdram, ctx->u32(reg::s4)) * 2.0 * 3.14159265358979 / 4096.0;
            ctx->set_s32(reg::t5, static_cast<int32_t>(std::lround(100.0 * std::sin(turn))));
            ctx->set_s32(reg::t6, static_cast<int32_t>(std::lround(100.0 * std::cos(turn))));
        });
    }

    uint32_t heading(uint16_t stored, int32_t x1, int32_t z1, int32_t x2, int32_t z2) {
        write_u16(rdram(), kHeading, stored);
        ctx()->set_u32(reg::a3, 5);
        ctx()->set_s32(reg::t0, x1);
        ctx()->set_s32(reg::t1, z1);
        ctx()->set_s32(reg::s1, x2);
        ctx()->set_s32(reg::s2, z2);
        ctx()->set_u32(reg::a2, kHeading);
        ctx()->set_u32(reg::v1, kOffsets);
        func_802AB9A4(rdram(), ctx());
        return ctx()->u32(reg::t0);
    }
};

TEST_F(RiderHeadingTest, CoincidingProbePointsKeepTheStoredHeading) {
    EXPECT_EQ(heading(1234, 500, 700, 500, 700), 1234u);
}

TEST_F(RiderHeadingTest, TurnsContactZeroFromTheFirstProbeOntoTheSecond) {
    test::code_segment::seed_arcsin_tables(rdram());
    // Probe 2 lies straight ahead (+z) of probe 1; stored headings a quarter
    // turn off either way come back to 0 (within the table's rounding).
    for (uint16_t stored : {uint16_t{1024}, uint16_t{3072}, uint16_t{0}}) {
        const uint32_t h = heading(stored, 0, 0, 0, 100);
        EXPECT_TRUE(h <= 2 || h >= 4094) << stored << " gave " << h;
    }
}

}  // namespace
}  // namespace qv
