#include "tests/support/level_objects_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <sstream>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::test {

namespace {

constexpr uint32_t kLevelObjectsSeedWord = 0x8036B968;
constexpr uint32_t kLevelObjectsAssetList = 0x803B8570;  // {id, physical address} entries
constexpr uint32_t kLevelObjectsAssetListEnd = 0x803B8D40;
// Channel record fields the accessors write.
constexpr uint32_t kChannelPhase = 4, kChannelRate = 8, kChannelTimer = 12, kChannelTarget = 14;
constexpr uint32_t kChannelRunning = 16, kChannelDirection = 17, kChannelMode = 18, kChannelKey = 19;
constexpr uint32_t kChannelSpeed = 20, kChannelSubPart = 21;

std::string level_objects_hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, value < 10 ? "%u" : "0x%X", value);
    return text;
}

std::string level_objects_float(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

uint32_t level_objects_channel(uint32_t table, uint32_t index) { return table + 24 * index; }

}  // namespace

LevelObjectsTest::LevelObjectsTest() {
    sounds_ = std::make_unique<FakeSoundPlayer>(rdram());
    gSfxBank.set(rdram(), kSoundPlayer);
    gHeapTop.set(rdram(), kHeap);
    gLoadedItemMapEnd.set(rdram(), kLevelObjectsAssetList);

    calls_.on("func_802A0CC8", 2).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
        const uint32_t id = ctx->u32(reg::a0);
        const uint32_t end = gLoadedItemMapEnd.get(ram);
        for (uint32_t entry = kLevelObjectsAssetList; entry < end; entry += 8) {
            if (read_u32(ram, entry) == id) {
                ctx->set_u32(reg::v0, read_u32(ram, entry + 4));
                return;
            }
        }
        const uint32_t top = gHeapTop.get(ram);
        write_u32(ram, end, id);
        write_u32(ram, end + 4, top & 0x1FFFFFFF);
        gLoadedItemMapEnd.set(ram, end + 8);
        gHeapTop.set(ram, top + asset_sizes_[id]);
        ctx->set_u32(reg::v0, top & 0x1FFFFFFF);
    });
    calls_.on("func_802A0B00", 2).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
        gHeapTop.set(ram, gHeapTop.get(ram) + asset_sizes_[ctx->u32(reg::a0)]);
    });
    calls_.on("func_802A1040", 3).effect([this](uint8_t* ram, GuestCpuContext* ctx) {
        const std::vector<uint8_t>& bytes = asset_bytes_[ctx->u32(reg::a0) & 0xFFFF];
        for (size_t i = 0; i < bytes.size(); ++i) write_u8(ram, ctx->u32(reg::a1) + static_cast<uint32_t>(i), bytes[i]);
    });
    calls_.on({{"func_8026A6F0", 6}, {"func_8026AD30", 1}, {"func_802AC544", 3}, {"func_80285AB0", 1},
               {"func_80285B10", 1}, {"func_80285B68"}, {"func_80285CA0"}, {"func_802A5E60"}, {"func_802C049C"}});
    calls_.on("func_8026A6F0", 6).real();
    calls_.on("osVirtualToPhysical", 1).real();

    auto add = [this](const char* name, GuestFake::Body body) {
        fakes_.push_back(std::make_unique<GuestFake>(name, std::move(body)));
    };
    add("func_802A396C", [this](uint8_t* ram, GuestCpuContext* ctx) {
        const uint32_t section = next_section_;
        next_section_ += 0x10000;
        gHeapTop.set(ram, gHeapTop.get(ram) + 0x1000);
        ctx->set_u32(reg::s2, section);
        calls_.note("section(t3=" + std::to_string(ctx->u32(reg::t3)) + ") = " + level_objects_hex(section));
    });
    add("func_8029F85C", [this](uint8_t*, GuestCpuContext* ctx) {
        calls_.note("anim_setup(t0=" + level_objects_hex(ctx->u32(reg::t0)) + ", t1=" +
                    level_objects_hex(ctx->u32(reg::t1)) + ", v1=" + level_objects_hex(ctx->u32(reg::v1)) +
                    ", a0=" + level_objects_hex(ctx->u32(reg::a0)) + ")");
    });
    add("func_8029E558", [this](uint8_t*, GuestCpuContext* ctx) {
        calls_.note("anim_pass(t0=" + level_objects_hex(ctx->u32(reg::t0)) + ", v0=" +
                    level_objects_hex(ctx->u32(reg::v0)) + ", v1=" + level_objects_hex(ctx->u32(reg::v1)) + ")");
    });
    // Noted, then the real body: the matrix builders and the effect copy.
    auto noted_real = [this](const char* name, std::function<std::string(GuestCpuContext*)> line) {
        auto self = std::make_shared<GuestFake*>(nullptr);
        fakes_.push_back(std::make_unique<GuestFake>(name, [this, self, line](uint8_t* ram, GuestCpuContext* ctx) {
            calls_.note(line(ctx));
            (*self)->call_real(ram, ctx);
        }));
        *self = fakes_.back().get();
    };
    noted_real("func_802ACA60", [](GuestCpuContext* ctx) {
        return "translate(t3=" + level_objects_hex(ctx->u32(reg::t3)) + ", t0=" + level_objects_hex(ctx->u32(reg::t0)) +
               ", t1=" + level_objects_hex(ctx->u32(reg::t1)) + ", t2=" + level_objects_hex(ctx->u32(reg::t2)) + ")";
    });
    noted_real("func_802AC8CC", [](GuestCpuContext* ctx) { return "to_mtx(s2=" + level_objects_hex(ctx->u32(reg::s2)) + ")"; });
    add("func_802C04F0", [this](uint8_t* ram, GuestCpuContext* ctx) {
        const uint32_t from = ctx->u32(reg::v1);
        calls_.note("effect(v1=" + level_objects_hex(from) + ")");
        std::vector<uint8_t> copy;
        for (uint32_t i = 0; i < 56; ++i) copy.push_back(read_u8(ram, from + i));
        effects_.push_back(copy);
    });

    // The channel accessors: table in a0 (v1 for the rewind), index in v0, value in v1, float in f0.
    auto channel_a0 = [](GuestCpuContext* ctx) { return level_objects_channel(ctx->u32(reg::a0), ctx->u32(reg::v0)); };
    auto head = [](const char* name, uint32_t table, GuestCpuContext* ctx) {
        return std::string(name) + "(" + level_objects_hex(table) + ", " + level_objects_hex(ctx->u32(reg::v0));
    };
    add("func_802A0290", [this, channel_a0, head](uint8_t* ram, GuestCpuContext* ctx) {
        write_u8(ram, channel_a0(ctx) + kChannelRunning, 1);
        write_u16(ram, channel_a0(ctx) + kChannelTarget, static_cast<uint16_t>(ctx->u32(reg::v1)));
        write_u16(ram, channel_a0(ctx) + kChannelTimer, 0);
        calls_.note(head("start", ctx->u32(reg::a0), ctx) + ", " + std::to_string(ctx->s32(reg::v1)) + ")");
    });
    add("func_802A0320", [this, head](uint8_t* ram, GuestCpuContext* ctx) {
        const uint32_t c = level_objects_channel(ctx->u32(reg::v1), ctx->u32(reg::v0));
        write_u8(ram, c + kChannelKey, 0);
        write_f32(ram, c + kChannelPhase, 0.0f);
        calls_.note(head("rewind", ctx->u32(reg::v1), ctx) + ")");
    });
    add("func_802A0360", [this, channel_a0, head](uint8_t* ram, GuestCpuContext* ctx) {
        write_u8(ram, channel_a0(ctx) + kChannelKey, static_cast<uint8_t>(ctx->u32(reg::v1)));
        write_f32(ram, channel_a0(ctx) + kChannelPhase, ctx->f32(freg::f0));
        calls_.note(head("key", ctx->u32(reg::a0), ctx) + ", " + level_objects_hex(ctx->u32(reg::v1)) + ", " +
                    level_objects_float(ctx->f32(freg::f0)) + ")");
    });
    struct ChannelByte {
        const char* name;
        const char* line;
        uint32_t field;
    };
    for (const ChannelByte& b : {ChannelByte{"func_802A039C", "speed", kChannelSpeed},
                                 ChannelByte{"func_802A03D4", "direction", kChannelDirection},
                                 ChannelByte{"func_802A040C", "mode", kChannelMode}}) {
        add(b.name, [this, channel_a0, head, b](uint8_t* ram, GuestCpuContext* ctx) {
            write_u8(ram, channel_a0(ctx) + b.field, static_cast<uint8_t>(ctx->u32(reg::v1)));
            calls_.note(head(b.line, ctx->u32(reg::a0), ctx) + ", " + level_objects_hex(ctx->u32(reg::v1)) + ")");
        });
    }
    add("func_802A02E4", [this, head](uint8_t* ram, GuestCpuContext* ctx) {
        write_u8(ram, level_objects_channel(ctx->u32(reg::v1), ctx->u32(reg::v0)) + kChannelRunning, 0);
        calls_.note(head("stop", ctx->u32(reg::v1), ctx) + ")");
    });
    // The keyed accessors: key in v0, value in v1; noted only.
    for (const ChannelByte& b : {ChannelByte{"func_802A0508", "keyed_start", 0},
                                 ChannelByte{"func_802A05D0", "keyed_speed", kChannelSpeed},
                                 ChannelByte{"func_802A05F8", "keyed_direction", kChannelDirection},
                                 ChannelByte{"func_802A0620", "keyed_mode", kChannelMode}}) {
        add(b.name, [this, b](uint8_t*, GuestCpuContext* ctx) {
            calls_.note(std::string(b.line) + "(" + level_objects_hex(ctx->u32(reg::v0)) + ", " +
                        std::to_string(ctx->s32(reg::v1)) + ")");
        });
    }
    add("func_802A0480", [this, channel_a0, head](uint8_t* ram, GuestCpuContext* ctx) {
        write_u8(ram, channel_a0(ctx) + kChannelSubPart, static_cast<uint8_t>(ctx->u32(reg::v1)));
        write_f32(ram, channel_a0(ctx) + kChannelRate, ctx->f32(freg::f0));
        calls_.note(head("sub_part", ctx->u32(reg::a0), ctx) + ", " + level_objects_hex(ctx->u32(reg::v1)) + ", " +
                    level_objects_float(ctx->f32(freg::f0)) + ")");
    });
}

LevelObjectsTest::~LevelObjectsTest() = default;

void LevelObjectsTest::reset_random_seed(uint32_t seed) { write_u32(rdram(), kLevelObjectsSeedWord, seed); }

void LevelObjectsTest::write_vertices(uint32_t address, std::initializer_list<Vertex> vertices) {
    for (const Vertex& v : vertices) {
        write_s16(rdram(), address + 0, v.x);
        write_s16(rdram(), address + 2, v.y);
        write_s16(rdram(), address + 4, v.z);
        write_u16(rdram(), address + 6, v.flag);
        write_s16(rdram(), address + 8, v.s);
        write_s16(rdram(), address + 10, v.t);
        write_u32(rdram(), address + 12, v.rgba);
        address += 16;
    }
}

LevelObjectsTest::Vertex LevelObjectsTest::read_vertex(uint32_t address) {
    return {read_s16(rdram(), address),      read_s16(rdram(), address + 2), read_s16(rdram(), address + 4),
            read_u16(rdram(), address + 6),  read_s16(rdram(), address + 8), read_s16(rdram(), address + 10),
            read_u32(rdram(), address + 12)};
}

void LevelObjectsTest::write_module_model(uint32_t model) {
    write_u32(rdram(), model + 0, 0x100);
    write_u32(rdram(), model + 4, 0x140);
    write_u32(rdram(), model + 8, 0x180);
    write_u32(rdram(), model + 24, 0x200);
    write_u32(rdram(), model + 0x204, 0x80);
}

void LevelObjectsTest::set_player(int32_t x, int32_t y, int32_t z, uint8_t vehicle_type) {
    write_s32(rdram(), gPlayerPos.at(0), x);
    write_s32(rdram(), gPlayerPos.at(1), y);
    write_s32(rdram(), gPlayerPos.at(2), z);
    gVehicleType.set(rdram(), vehicle_type);
}

void LevelObjectsTest::set_grid(int32_t cell_x, int32_t cell_z, uint16_t columns, uint16_t rows) {
    write_s32(rdram(), GridInfo::at(0) + GridInfo::kCellX, cell_x);
    write_s32(rdram(), GridInfo::at(0) + GridInfo::kCellZ, cell_z);
    write_u16(rdram(), GridInfo::at(0) + GridInfo::kWidth, columns);
    write_u16(rdram(), GridInfo::at(0) + GridInfo::kHeight, rows);
}

void LevelObjectsTest::set_frame_cells(std::initializer_list<uint16_t> cells) {
    uint32_t address = gVisibleCells.address;
    for (uint16_t cell : cells) {
        write_u16(rdram(), address, cell);
        address += 2;
    }
    write_u16(rdram(), address, 0xFFFF);
}

uint32_t LevelObjectsTest::level_list(uint32_t offset, std::initializer_list<int16_t> halves) {
    gLevelData.set(rdram(), kLevelBlock);
    const uint32_t start = 0x100 + offset * 0x40;  // each pair offset has a list room of its own
    write_s32(rdram(), kLevelBlock + offset, static_cast<int32_t>(start));
    write_s32(rdram(), kLevelBlock + offset + 4, static_cast<int32_t>(start + 2 * halves.size()));
    uint32_t address = kLevelBlock + start;
    for (int16_t half : halves) {
        write_s16(rdram(), address, half);
        address += 2;
    }
    return kLevelBlock + start;
}

std::string LevelObjectsTest::decode_f3d(uint32_t w0, uint32_t w1) {
    char words[32];
    std::snprintf(words, sizeof words, "%08X %08X", w0, w1);
    const uint32_t op = w0 >> 24;
    std::string name;
    switch (op) {
    case 0x01: name = "G_MTX flags=" + level_objects_hex((w0 >> 16) & 0xFF); break;
    case 0x04: name = "G_VTX n=" + std::to_string(((w0 >> 20) & 0xF) + 1) + " v0=" + std::to_string((w0 >> 16) & 0xF); break;
    case 0x06: name = "G_DL"; break;
    case 0xB6: name = "G_CLEARGEOMETRYMODE"; break;
    case 0xB7: name = "G_SETGEOMETRYMODE"; break;
    case 0xB4: name = "G_RDPHALF_1"; break;
    case 0xB8: name = "G_ENDDL"; break;
    case 0xB9: name = "G_SETOTHERMODE_L"; break;
    case 0xBA: name = "G_SETOTHERMODE_H"; break;
    case 0xBB: name = "G_TEXTURE"; break;
    case 0xBC:
        name = (w0 & 0xFF) == 0x06 ? "G_MOVEWORD segment " + std::to_string(((w0 >> 8) & 0xFFFF) / 4)
                                   : "G_MOVEWORD index=" + level_objects_hex(w0 & 0xFF) + " offset=" +
                                         level_objects_hex((w0 >> 8) & 0xFFFF);
        break;
    case 0xBD: name = "G_POPMTX"; break;
    case 0xBE: name = "G_CULLDL " + std::to_string((w0 & 0xFFFF) / 40) + ".." + std::to_string((w1 & 0xFFFF) / 40); break;
    case 0xBF:
        name = "G_TRI1 " + std::to_string(((w1 >> 16) & 0xFF) / 10) + " " + std::to_string(((w1 >> 8) & 0xFF) / 10) +
               " " + std::to_string((w1 & 0xFF) / 10);
        break;
    case 0xE6: name = "G_RDPLOADSYNC"; break;
    case 0xE7: name = "G_RDPPIPESYNC"; break;
    case 0xE8: name = "G_RDPTILESYNC"; break;
    case 0xF2: name = "G_SETTILESIZE"; break;
    case 0xF3: name = "G_LOADBLOCK"; break;
    case 0xF5: name = "G_SETTILE tile=" + std::to_string((w1 >> 24) & 7); break;
    case 0xF6: name = "G_FILLRECT"; break;
    case 0xFA: name = "G_SETPRIMCOLOR"; break;
    case 0xFB: name = "G_SETENVCOLOR"; break;
    case 0xFC: name = "G_SETCOMBINE"; break;
    case 0xFD: name = "G_SETTIMG"; break;
    default: name = "command " + level_objects_hex(op); break;
    }
    return name + " (" + words + ")";
}

::testing::AssertionResult LevelObjectsTest::same_f3d(uint32_t list, uint32_t end, const GfxRows& expected) {
    const uint32_t count = end > list ? (end - list) / 8 : 0;
    const GfxRows got = guest_list(rdram(), list, std::max<uint32_t>(count, static_cast<uint32_t>(expected.size())));
    for (size_t i = 0; i < expected.size() || i < count; ++i) {
        const bool have = i < count;
        const bool want = i < expected.size();
        if (have && want && got[i].w0 == expected[i].w0 && got[i].w1 == expected[i].w1) continue;
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "command " << i << " at " << level_objects_hex(list + 8 * static_cast<uint32_t>(i)) << ": ";
        if (have) failure << "wrote " << decode_f3d(got[i].w0, got[i].w1);
        else failure << "wrote nothing";
        if (want) failure << ", expected " << decode_f3d(expected[i].w0, expected[i].w1);
        else failure << ", expected the end";
        return failure;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> LevelObjectsTest::lines_with(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : calls_.lines()) {
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

std::vector<std::string> LevelObjectsTest::key_table() {
    std::vector<std::string> found;
    for (uint32_t slot = 0; slot < KeyTableSlot::kCount; ++slot) {
        const uint32_t at = KeyTableSlot::at(slot);
        if (read_u32(rdram(), at + KeyTableSlot::kKey) == KeyTableSlot::kFree) continue;
        found.push_back(call_line("key", {read_u32(rdram(), at + KeyTableSlot::kKey), read_u32(rdram(), at + KeyTableSlot::kX),
                                          read_u32(rdram(), at + KeyTableSlot::kY), read_u32(rdram(), at + KeyTableSlot::kZ),
                                          read_u32(rdram(), at + KeyTableSlot::kRadius)}));
    }
    return found;
}

void LevelObjectsTest::set_retraces(uint32_t count) {
    write_u32(rdram(), Scheduler::kInstance + Scheduler::kRetraceCount, count);
}

std::string LevelObjectsTest::recorded_float(float value) { return level_objects_hex(std::bit_cast<uint32_t>(value)); }

}  // namespace qv::test
