#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace {

using qv::test::same_calls;
using Lines = std::vector<std::string>;
namespace reg = qv::reg;

// The register-interface callees, each faked to record the registers the
// wrappers load for it, to clobber every callee-saved register and then to
// leave its results (the section loader's s2).
struct ModelCallee {
    const char* name;
    std::vector<std::pair<const char*, int>> inputs;  // general registers by name
    bool f0 = false;
};

const std::vector<ModelCallee>& model_callees() {
    static const std::vector<ModelCallee> callees = {
        {"func_802A396C", {{"t3", reg::t3}}},
        {"func_802A1388", {{"v0", reg::v0}, {"v1", reg::v1}, {"s2", reg::s2}, {"a0", reg::a0}}},
        {"func_8029E558", {{"t0", reg::t0}, {"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_8029F85C", {{"t1", reg::t1}, {"v1", reg::v1}, {"a0", reg::a0}, {"t0", reg::t0}}},
        {"func_802A039C", {{"a0", reg::a0}, {"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_802A03D4", {{"a0", reg::a0}, {"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_802A040C", {{"a0", reg::a0}, {"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_802A0480", {{"a0", reg::a0}, {"v0", reg::v0}, {"v1", reg::v1}}, true},
        {"func_802A0290", {{"a0", reg::a0}, {"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_802A05D0", {{"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_802A05F8", {{"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_802A0620", {{"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_802A0508", {{"v0", reg::v0}, {"v1", reg::v1}}},
        {"func_802A05A4", {{"v0", reg::v0}, {"v1", reg::v1}}, true},
    };
    return callees;
}

constexpr int kSavedRegisters[] = {reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::s5,
                                   reg::s6, reg::s7, reg::gp, reg::fp, reg::ra};

class ModelCallWrappersTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kSection = 0x80100000;
    static constexpr uint32_t kHeapStart = 0x80120000;

    ModelCallWrappersTest() {
        for (const ModelCallee& callee : model_callees()) {
            fakes.push_back(std::make_unique<qv::GuestFake>(callee.name, [this, &callee](uint8_t* ram, GuestCpuContext* c) {
                std::string line = std::string(callee.name) + "(";
                for (size_t i = 0; i < callee.inputs.size(); ++i) {
                    char value[32];
                    std::snprintf(value, sizeof value, "%s%s=0x%X", i == 0 ? "" : ", ", callee.inputs[i].first,
                                  c->u32(callee.inputs[i].second));
                    line += value;
                }
                if (callee.f0) line += ", f0=" + std::to_string(c->f32(0)).substr(0, 4);
                lines.push_back(line + ")");
                for (int r : kSavedRegisters) c->gpr[r] = 0xDEAD0000DEAD0000ull + static_cast<uint64_t>(r);
                if (effects.count(callee.name) != 0) effects[callee.name](ram, c);  // results after the clobber
            }));
        }
        // The section loader puts the section at the heap top; the registration
        // copies the display-list block (0x100 to 0x180) behind the buffers.
        effects["func_802A396C"] = [](uint8_t* ram, GuestCpuContext* c) {
            const uint32_t top = gHeapTop.get(ram);
            c->set_u32(reg::s2, kSection);
            gHeapTop.set(ram, top + 0x400);
        };
        effects["func_802A1388"] = [](uint8_t* ram, GuestCpuContext*) { gHeapTop.set(ram, gHeapTop.get(ram) + 0x80); };
    }

    // Distinct 64-bit values in every saved register.
    void seed_saved_registers() {
        for (int r : kSavedRegisters) ctx()->gpr[r] = 0x1111222200000000ull + static_cast<uint64_t>(r) * 0x10001;
    }
    testing::AssertionResult saved_registers_kept() {
        for (int r : kSavedRegisters) {
            const uint64_t expected = 0x1111222200000000ull + static_cast<uint64_t>(r) * 0x10001;
            if (ctx()->gpr[r] != expected) return testing::AssertionFailure() << "register " << r << " changed";
        }
        return testing::AssertionSuccess();
    }

    Lines lines;
    std::map<std::string, std::function<void(uint8_t*, GuestCpuContext*)>> effects;
    std::vector<std::unique_ptr<qv::GuestFake>> fakes;
};

TEST_F(ModelCallWrappersTest, EveryWrapperLoadsItsCalleesInputsAndKeepsTheSavedRegisters) {
    constexpr uint32_t kTable = 0x80200000, kPair = 0x80201000, kMask = 0x80201010, kLists = 0x80201020;
    seed_words(kPair, {0x80130000, 0x80131770});
    struct Case {
        const char* wrapper;
        std::function<void(uint8_t*, GuestCpuContext*)> call;
        Lines golden;
    };
    const float rate = 2.5f;
    const Case cases[] = {
        {"func_80202100",
         [&](uint8_t* ram, GuestCpuContext* c) { qv::call_guest(ram, c, func_80202100, 7u, kMask, kPair + 8, kLists); },
         {"func_802A396C(t3=0x7)", "func_802A1388(v0=0x80120400, v1=0x80121B70, s2=0x80100000, a0=0x7)"}},
        {"func_802021FC",
         [&](uint8_t* ram, GuestCpuContext* c) { qv::call_guest(ram, c, func_802021FC, kTable, 0x80130000u, 0x80131770u); },
         {"func_8029E558(t0=0x80200000, v0=0x80130000, v1=0x80131770)"}},
        {"func_80202270",
         [&](uint8_t* ram, GuestCpuContext* c) { qv::call_guest(ram, c, func_80202270, kSection, kPair, kTable); },
         {"func_8029F85C(t1=0x80100000, v1=0x80130000, a0=0x80131770, t0=0x80200000)"}},
        {"func_802022EC",
         [&](uint8_t* ram, GuestCpuContext* c) {
             qv::call_guest(ram, c, func_802022EC, kTable, 5u, 0x12u, 0x21u, rate, 0x20u, 0x17u);
         },
         {"func_802A039C(a0=0x80200000, v0=0x5, v1=0x20)", "func_802A03D4(a0=0x80200000, v0=0x5, v1=0x17)",
          "func_802A040C(a0=0x80200000, v0=0x5, v1=0x12)", "func_802A0480(a0=0x80200000, v0=0x5, v1=0x21, f0=2.50)",
          "func_802A0290(a0=0x80200000, v0=0x5, v1=0xFFFFFFFF)"}},
    };
    for (const Case& c : cases) {
        gHeapTop.set(rdram(), kHeapStart);
        lines.clear();
        seed_saved_registers();
        c.call(rdram(), ctx());
        EXPECT_TRUE(same_calls(lines, c.golden)) << c.wrapper;
        EXPECT_TRUE(saved_registers_kept()) << c.wrapper;
    }
}

TEST_F(ModelCallWrappersTest, TheModelLoadTakesTwoWorkBuffersAndListsTheCopies) {
    constexpr uint32_t kModelWord = 0x80201000, kBuffers = 0x80201008, kLists = 0x80201010;
    // Display list A at section + 0x100, B at + 0x140, the block ending at + 0x180.
    seed_words(kSection + 0x1C, {0x100, 0x180, 0, 0, 0x140});
    gHeapTop.set(rdram(), kHeapStart);
    seed_saved_registers();
    qv::call_guest(rdram(), ctx(), func_80202100, 7u, kModelWord, kBuffers, kLists);

    const uint32_t h = kHeapStart + 0x400;  // past the section
    EXPECT_EQ(guest_words(kModelWord, 1), std::vector<uint32_t>{kSection});
    EXPECT_EQ(guest_words(kBuffers, 2), (std::vector<uint32_t>{h, h + 6000}));
    EXPECT_EQ(guest_words(kLists, 4), (std::vector<uint32_t>{kSection + 0x100, h + 12000, kSection + 0x140,
                                                              h + 12000 + 0x40}));
    EXPECT_EQ(gHeapTop.get(rdram()), h + 12000 + 0x80);
    EXPECT_TRUE(saved_registers_kept());
}

TEST_F(ModelCallWrappersTest, TheWorkBuffersMayNotReachTheFrontEndSegment) {
    gHeapTop.set(rdram(), 0x801E7000 - 0x400 - 11999);
    EXPECT_EXIT(qv::call_guest(rdram(), ctx(), func_80202100, 7u, 0x80201000u, 0x80201008u, 0x80201010u),
                testing::ExitedWithCode(71), qv::test::fatal_line("heap_bounds", 0x801E7001));
}

TEST_F(ModelCallWrappersTest, KeyedChannelsStartPerTypeInTheirKeyOrder) {
    auto started = [](std::initializer_list<uint32_t> keys) {
        Lines golden;
        for (uint32_t key : keys) {
            char v0[24];
            std::snprintf(v0, sizeof v0, "v0=0x%X", key);
            for (const char* accessor : {"func_802A05D0", "func_802A05F8", "func_802A0620"})
                golden.push_back(std::string(accessor) + "(" + v0 + ", v1=0x0)");
            golden.push_back(std::string("func_802A0508(") + v0 + ", v1=0xFFFFFFFF)");
        }
        return golden;
    };
    const std::pair<uint32_t, Lines> cases[] = {
        {5, started({0x802C2208, 0x802C226C})},
        {4, started({0x802C2190, 0x802C21A4, 0x802C21B8})},
        {0, {}},
        {3, {}},
        {6, {}},
        {12, {}},
    };
    for (const auto& [type, golden] : cases) {
        lines.clear();
        seed_saved_registers();
        qv::call_guest(rdram(), ctx(), func_80202380, type);
        EXPECT_TRUE(same_calls(lines, golden)) << type;
        EXPECT_TRUE(saved_registers_kept()) << type;
    }
}

TEST_F(ModelCallWrappersTest, TheTurntableAnglePosesTheKeyedChannels) {
    auto position = [](uint32_t key, uint32_t value) {
        char line[80];
        std::snprintf(line, sizeof line, "func_802A05A4(v0=0x%X, v1=0x%X, f0=0.00)", key, value);
        return std::string(line);
    };
    const Lines type4_modes = {"func_802A05D0(v0=0x802C2190, v1=0x32)", "func_802A05D0(v0=0x802C21A4, v1=0x32)"};
    auto type4 = [&](uint32_t value) {
        Lines golden = {position(0x802C21B8, value)};
        golden.insert(golden.end(), type4_modes.begin(), type4_modes.end());
        return golden;
    };
    const std::tuple<uint32_t, uint32_t, Lines> cases[] = {
        {5, 0x7FF, {position(0x802C2208, 24), position(0x802C226C, 24)}},
        {5, 0x800, {position(0x802C2208, 0), position(0x802C226C, 0)}},
        {5, 0xFFF, {position(0x802C2208, 24), position(0x802C226C, 24)}},
        {5, 0, {position(0x802C2208, 0), position(0x802C226C, 0)}},
        {4, 0x354, type4(0)},
        {4, 0x355, type4(0)},
        {4, 0x8AA, type4(17)},
        {4, 0x8AB, type4(0)},
        {4, 0x5A1, type4(7)},  // (0x5A1 - 0x355) / 76 = 7.7
        {0, 0x7FF, {}},
        {7, 0x400, {}},
    };
    for (const auto& [type, angle, golden] : cases) {
        lines.clear();
        seed_saved_registers();
        ctx()->set_f32(0, 9.0f);
        qv::call_guest(rdram(), ctx(), func_802025D0, type, angle);
        EXPECT_TRUE(same_calls(lines, golden)) << type << " " << angle;
        EXPECT_TRUE(saved_registers_kept()) << type;
    }
}

}  // namespace
