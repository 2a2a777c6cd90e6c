#include "tests/support/module_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"

namespace qv::test {

namespace {

constexpr uint32_t kRunning = 16, kDirection = 17, kMode = 18, kKey = 19, kSpeed = 20, kSubPart = 21;
constexpr uint32_t kPhase = 4, kRate = 8, kTimer = 12, kTarget = 14;

// The shared routines the modules reach, recorded without argument words.
const char* const kRoutines[] = {
    "func_802A1388", "func_802A754C", "func_802A992C", "func_8029F85C", "func_8029E558", "func_8029C354",
    "func_802AA838", "func_802ABD54", "func_802A7834", "func_802A77D0", "func_802A7FD8", "func_802A83B8",
    "func_802A843C", "func_802A7070", "func_802A860C", "func_802A8768", "func_8029A800", "func_8029C52C",
    "func_8029AA10", "func_802BE77C", "func_8029A914", "func_802A70D8", "func_802A71DC", "func_802A746C",
    "func_802A6FE4", "func_802A133C", "func_802A9A60", "func_802AA764", "func_8029C454", "func_802ABBEC",
    "func_802BCD80", "func_802A0508", "func_802A05D0", "func_802A05F8", "func_802A0620",
};

std::string number(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

ModuleTest::ModuleTest() {
    for (const char* name : kRoutines) calls_.on(name);
    calls_.on("func_80258230", 4);
    calls_.on("func_802A7764", 3);
    calls_.on("func_8026A8E0", 2);
    calls_.on("func_802582C4", 4);
    calls_.on("func_8028F994", 3);
    sounds_ = std::make_unique<FakeSoundPlayer>(rdram());

    // Model data: shadow points at +0x100, boxes +0x140..+0x180, matrix descriptor at +0x20.
    seed_words(kModel, {0x100, 0x140, 0x180, 0x1C0, 0, 0, 0x20});
    seed_words(kModel + 0x20, {0, kMatrixOffset});
    gHeapTop.set(rdram(), kHeap);
    gSfxBank.set(rdram(), 0x80380000);

    auto add = [this](const char* name, auto body) {
        channels_.push_back(std::make_unique<GuestFake>(name, body));
    };
    auto index_a0 = [](GuestCpuContext* ctx) { return channel(ctx->u32(reg::a0), ctx->u32(reg::v0)); };
    auto index_v1 = [](GuestCpuContext* ctx) { return channel(ctx->u32(reg::v1), ctx->u32(reg::v0)); };
    add("func_802A0290", [this, index_a0](uint8_t* ram, GuestCpuContext* ctx) {
        const uint32_t c = index_a0(ctx);
        write_u8(ram, c + kRunning, 1);
        write_u16(ram, c + kTarget, static_cast<uint16_t>(ctx->u32(reg::v1)));
        write_u16(ram, c + kTimer, 0);
        calls_.note(call_line("start", {ctx->u32(reg::v0), ctx->u32(reg::v1)}));
    });
    add("func_802A02E4", [this, index_v1](uint8_t* ram, GuestCpuContext* ctx) {
        write_u8(ram, index_v1(ctx) + kRunning, 0);
        calls_.note(call_line("stop", {ctx->u32(reg::v0)}));
    });
    add("func_802A0320", [this, index_v1](uint8_t* ram, GuestCpuContext* ctx) {
        write_u8(ram, index_v1(ctx) + kKey, 0);
        write_f32(ram, index_v1(ctx) + kPhase, 0.0f);
        calls_.note(call_line("rewind", {ctx->u32(reg::v0)}));
    });
    add("func_802A0360", [this, index_a0](uint8_t* ram, GuestCpuContext* ctx) {
        write_u8(ram, index_a0(ctx) + kKey, static_cast<uint8_t>(ctx->u32(reg::v1)));
        write_f32(ram, index_a0(ctx) + kPhase, ctx->f32(freg::f0));
        calls_.note("key(" + std::to_string(ctx->u32(reg::v0)) + ", " + std::to_string(ctx->u32(reg::v1)) + ", " +
                    number(ctx->f32(freg::f0)) + ")");
    });
    struct Setter {
        const char* name;
        const char* line;
        uint32_t field;
    };
    for (const Setter& s : {Setter{"func_802A039C", "speed", kSpeed}, Setter{"func_802A03D4", "direction", kDirection},
                            Setter{"func_802A040C", "mode", kMode}}) {
        add(s.name, [this, index_a0, s](uint8_t* ram, GuestCpuContext* ctx) {
            write_u8(ram, index_a0(ctx) + s.field, static_cast<uint8_t>(ctx->u32(reg::v1)));
            calls_.note(call_line(s.line, {ctx->u32(reg::v0), ctx->u32(reg::v1)}));
        });
    }
    add("func_802A0480", [this, index_a0](uint8_t* ram, GuestCpuContext* ctx) {
        write_u8(ram, index_a0(ctx) + kSubPart, static_cast<uint8_t>(ctx->u32(reg::v1)));
        write_f32(ram, index_a0(ctx) + kRate, ctx->f32(freg::f0));
        calls_.note("sub_part(" + std::to_string(ctx->u32(reg::v0)) + ", " + std::to_string(ctx->u32(reg::v1)) +
                    ", " + number(ctx->f32(freg::f0)) + ")");
    });
    add("func_802A04BC", [index_v1](uint8_t* ram, GuestCpuContext* ctx) {
        const uint32_t c = index_v1(ctx);
        ctx->set_u32(reg::v1, read_u8(ram, c + kRunning));
        ctx->set_u32(reg::a0, read_u8(ram, c + kDirection));
        ctx->set_u32(reg::a1, read_u8(ram, c + kMode));
        ctx->set_u32(reg::a2, read_u8(ram, c + kSpeed));
        ctx->set_u32(reg::a3, read_u16(ram, c + kTimer));
        ctx->set_u32(reg::t0, read_u16(ram, c + kTarget));
        ctx->set_u32(reg::t1, read_u8(ram, c + kKey));
        ctx->set_f32(freg::f0, read_f32(ram, c + kPhase));
    });
    add("func_8029F9D4", [this](uint8_t*, GuestCpuContext* ctx) {
        calls_.note(call_line("blend", {ctx->u32(reg::v0), ctx->u32(reg::v1)}));
    });
}

ModuleTest::~ModuleTest() = default;

void ModuleTest::set_running(uint32_t table, uint32_t index, bool on) {
    write_u8(rdram(), channel(table, index) + kRunning, on ? 1 : 0);
}
bool ModuleTest::running(uint32_t table, uint32_t index) {
    return read_u8(rdram(), channel(table, index) + kRunning) != 0;
}
void ModuleTest::set_key(uint32_t table, uint32_t index, uint8_t key) {
    write_u8(rdram(), channel(table, index) + kKey, key);
}

std::vector<std::string> ModuleTest::lines_with(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : calls_.lines()) {
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

bool ModuleTest::called(const std::string& name) const { return !lines_with(name + "(").empty(); }

std::vector<std::string> ModuleTest::sound_plays() const {
    std::vector<std::string> plays;
    for (const std::string& e : sounds_->events()) {
        if (e.rfind("play", 0) == 0) plays.push_back(e.substr(0, e.find(')') + 1));
    }
    return plays;
}

void ModuleTest::expect_entry_keeps_registers(const char* name, GuestFunction* entry, const std::vector<int>& changes) {
    for (int r = 1; r < 32; ++r) {
        if (r != reg::sp) ctx()->gpr[r] = 0x0123456700000000ull + static_cast<uint64_t>(r) * 0x0101;
    }
    ctx()->set_u32(reg::a0, 0x80470000);
    ctx()->set_u32(reg::s2, kModel);
    const GuestCpuContext before = *ctx();
    entry(rdram(), ctx());
    for (int r = 1; r < 32; ++r) {
        if (r == reg::sp || r == reg::at || r == reg::k0 || r == reg::k1) continue;
        bool named = false;
        for (int c : changes) named = named || c == r;
        if (!named) {
            EXPECT_EQ(ctx()->gpr[r], before.gpr[r]) << name << " r" << r;
        }
    }
}

}  // namespace qv::test
