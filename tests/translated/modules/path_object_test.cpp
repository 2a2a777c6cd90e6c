// The path object: its init (buffers, channels, the variant's loop sound and
// part, the objective set-up, one update with the init flag set), the loop
// volume by camera distance, the events with their effects every fifth
// frame, the impact sounds and the draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/level_objects_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace Path = PathObjectInstance;
constexpr VehicleInstance::Layout kPath = Path::kLayout;
constexpr uint32_t kModel = 0x80600000;
constexpr uint32_t kPoints = 0x80610000;  // the transformed points the point lookup hands out, 16 bytes each

class PathObjectTest : public test::LevelObjectsTest {
protected:
    PathObjectTest() {
        write_module_model(kModel);
        calls_.on({{"func_802A1388"}, {"func_80268F54"}, {"func_80269258"}, {"func_80258230", 4}});
        note("func_802AA838", [](GuestCpuContext* c) { return "copy(t0=" + hex(c->u32(reg::t0)) + ", t1=" + hex(c->u32(reg::t1)) + ", t2=" + hex(c->u32(reg::t2)) + ")"; });
        note("func_802AA764", [](GuestCpuContext* c) {
            return "matrix(t8=" + hex(c->u32(reg::t8)) + ", " + std::to_string(c->s32(reg::s4)) + ", " +
                   std::to_string(c->s32(reg::s5)) + ", " + std::to_string(c->s32(reg::s6)) + ", s7=" +
                   std::to_string(c->u32(reg::s7)) + ")";
        });
        note("func_802ABBEC", [](GuestCpuContext* c) {
            return "points(t0=" + std::to_string(c->u32(reg::t0)) + ", t1=" + hex(c->u32(reg::t1)) + ", t2=" +
                   hex(c->u32(reg::t2)) + ", s4=" + hex(c->u32(reg::s4)) + ")";
        });
        note("func_802A6274", [](GuestCpuContext* c) {
            return "sprite(" + hex(c->u32(reg::t0)) + ", t1=" + std::to_string(c->u32(reg::t1)) + ", t2=" +
                   std::to_string(c->u32(reg::t2)) + ", t3=" + std::to_string(c->u32(reg::t3)) + ", t4=" +
                   std::to_string(c->u32(reg::t4)) + ", t5=" + std::to_string(c->u32(reg::t5)) + ", a3=" +
                   std::to_string(c->u32(reg::a3)) + ", s5=" + std::to_string(c->u32(reg::s5)) + ")";
        });
        fake("func_802ABC88", [](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::a0, kPoints + 16 * c->u32(reg::v1)); });
        fake("func_802ABCDC", [this](uint8_t*, GuestCpuContext* c) {
            camera_seen_ = {c->s32(reg::t3), c->s32(reg::t4), c->s32(reg::t5)};
            c->set_s32(reg::s1, camera_distance_);
        });
        // Points 1 to 3 well above the ground unless a test lowers them.
        for (uint32_t n = 1; n <= 3; ++n) write_s32(rdram(), kPoints + 16 * n + 4, 5000);
        gFrameIndex.set(rdram(), 0);
    }

    static std::string hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, v < 10 ? "%u" : "0x%X", v);
        return text;
    }
    void fake(const char* name, GuestFake::Body body) { fakes_.push_back(std::make_unique<GuestFake>(name, std::move(body))); }
    void note(const char* name, std::function<std::string(GuestCpuContext*)> line) {
        fake(name, [this, line](uint8_t*, GuestCpuContext* c) { calls_.note(line(c)); });
    }

    void init(uint8_t variant) {
        gRouteEndAction.set(rdram(), variant);
        ctx()->set_u32(reg::s2, kModel);
        func_802D2570(rdram(), ctx());
    }
    // An update after init, with the event byte the path step posts.
    void update(uint8_t event) {
        calls_.clear();
        sounds_->clear();
        gRouteEvent.set(rdram(), event);
        func_802D291C(rdram(), ctx());
    }
    std::vector<std::string> sprites() { return lines_with("sprite("); }
    std::vector<std::string> plays() {
        std::vector<std::string> out;
        for (const std::string& e : sounds_->events())
            if (e.rfind("play(", 0) == 0) out.push_back(e);
        return out;
    }

    std::vector<std::unique_ptr<GuestFake>> fakes_;
    int32_t camera_distance_ = 0;
    std::vector<int32_t> camera_seen_;
};

TEST_F(PathObjectTest, InitSetsUpBuffersChannelsAndRunsOneUpdateWithTheInitFlag) {
    write_s32(rdram(), kPoints + 16 + 4, 0);  // point 1 on the ground: not tested during init
    init(1);
    const std::vector<std::string> golden = {
        "func_802A1388()",
        "anim_setup(t0=0x803FC9A0, t1=0x80600000, v1=0x80400000, a0=0x80400800)",
        "speed(0x803FC9A0, 0, 0x64)", "direction(0x803FC9A0, 0, 0)", "mode(0x803FC9A0, 0, 0)",
        "sub_part(0x803FC9A0, 0, 0, 0)", "start(0x803FC9A0, 0, 1)",
        "anim_pass(t0=0x803FC9A0, v0=0x80400000, v1=0x80400800)",
        "rewind(0x803FC9A0, 0)", "start(0x803FC9A0, 0, 1)",
        "anim_pass(t0=0x803FC9A0, v0=0x80400800, v1=0x80400000)",
        "key(0x803FC9A0, 2, 0, 0)",
        "speed(0x803FC9A0, 2, 0)", "direction(0x803FC9A0, 2, 0)", "mode(0x803FC9A0, 2, 1)", "start(0x803FC9A0, 2, -1)",
        "speed(0x803FC9A0, 1, 0)", "direction(0x803FC9A0, 1, 0)", "key(0x803FC9A0, 1, 0, 0)", "mode(0x803FC9A0, 1, 1)",
        "start(0x803FC9A0, 1, -1)",
        "func_80258230(0xFD, 0x78, 0x2D, 0x2D)", "func_80268F54()",
        "func_80269258()",
        "anim_pass(t0=0x803FC9A0, v0=0x80400800, v1=0x80400000)",
        "matrix(t8=0x80400880, 0, 0, 0, s7=71000)",
        "points(t0=253, t1=0x80600100, t2=0x80600140, s4=0x80400800)",
        "copy(t0=0x80400800, t1=0x80400000, t2=0x80)",
    };
    EXPECT_TRUE(test::same_calls(calls_.lines(), golden));
    EXPECT_EQ(gHeapTop.get(rdram()), 0x80401000u);
    EXPECT_EQ(read_u32(rdram(), kPath.model), kModel);
    EXPECT_EQ(read_u8(rdram(), kPath.motion + VehicleMotion::kModuleByte154), 0);
    EXPECT_EQ(read_u8(rdram(), Path::kImpactPlayed), 0);
    EXPECT_TRUE(sounds_->events().empty());
}

TEST_F(PathObjectTest, Variant0StartsTheLoopAtVolume0AndSetsThePartToItsSecondKey) {
    init(0);
    EXPECT_EQ(sounds_->events(), (std::vector<std::string>{"play(106) = 0x80500000", "control(0x80500000, 8, 0)"}));
    EXPECT_EQ(read_u32(rdram(), Path::kLoopSound), 0x80500000u);
    EXPECT_EQ(lines_with("key(0x803FC9A0, 2"), std::vector<std::string>{"key(0x803FC9A0, 2, 1, 0)"});
}

TEST_F(PathObjectTest, TheLoopVolumeFollowsTheCamerasDistance) {
    init(0);
    write_s32(rdram(), gCameraEye.at(0), -2048 * 3);
    write_s32(rdram(), gCameraEye.at(1), 2048 * 5 + 100);
    write_s32(rdram(), gCameraEye.at(2), 2048 * 7);
    struct Case {
        int32_t distance;
        const char* control;
    };
    for (const Case& c : {Case{12800, "control(0x80500000, 8, 0x7FFF)"}, Case{0, "control(0x80500000, 8, 0x7FFF)"},
                          Case{20000, "control(0x80500000, 8, 0x78F7)"}, Case{143867, "control(0x80500000, 8, 1)"},
                          Case{143868, "control(0x80500000, 8, 0)"}, Case{143860, "control(0x80500000, 8, 2)"}}) {
        SCOPED_TRACE(c.distance);
        camera_distance_ = c.distance;
        update(0);
        EXPECT_EQ(sounds_->events(), std::vector<std::string>{c.control});
        EXPECT_EQ(camera_seen_, (std::vector<int32_t>{-3, 5, 7}));
    }
}

TEST_F(PathObjectTest, Event11StartsBothEffectsAndTheShakeThatFrameThenEveryFifthFrame) {
    init(1);
    update(11);
    EXPECT_EQ(plays(), std::vector<std::string>{"play(131) = 0x80500000"});
    const std::vector<std::string> burst = {
        "sprite(0x802C28E4, t1=1080000, t2=1, t3=253, t4=4, t5=1, a3=0, s5=0)",
        "sprite(0x802C3804, t1=340000, t2=1, t3=253, t4=4, t5=1, a3=0, s5=0)",
        "sprite(0x802C3804, t1=340000, t2=1, t3=253, t4=5, t5=1, a3=0, s5=0)",
        "sprite(0x802C3804, t1=380000, t2=1, t3=253, t4=6, t5=1, a3=0, s5=0)",
    };
    EXPECT_EQ(sprites(), burst);
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 20);
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 400);
    for (int frame = 1; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        gCameraShakeFrames.set(rdram(), 0);
        update(0);
        EXPECT_EQ(sprites(), frame % 5 == 0 ? burst : std::vector<std::string>{});
        EXPECT_EQ(gCameraShakeFrames.get(rdram()), 20);
    }
    update(13);  // the single effect off; the triple one goes on
    update(12);  // the shake off, and a loop sound into the handle
    gCameraShakeFrames.set(rdram(), 0);
    for (int frame = 0; frame < 3; ++frame) update(0);
    EXPECT_EQ(sprites(), (std::vector<std::string>{burst[1], burst[2], burst[3]}));
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 0);
}

TEST_F(PathObjectTest, EventsTwoThreeAndTwelve) {
    init(0);
    update(2);
    EXPECT_EQ(plays(), std::vector<std::string>{"play(102) = 0x80500040"});
    EXPECT_EQ(lines_with("start("), std::vector<std::string>{"start(0x803FC9A0, 1, 1)"});
    update(3);
    EXPECT_EQ(plays(), std::vector<std::string>{"play(120) = 0x80500080"});
    // Event 12 while the loop plays: the handle takes the new instance, the old one keeps playing.
    update(12);
    EXPECT_EQ(plays(), std::vector<std::string>{"play(127) = 0x805000C0"});
    EXPECT_EQ(read_u32(rdram(), Path::kLoopSound), 0x805000C0u);
    EXPECT_TRUE(sounds_->playing(0x80500000));
}

TEST_F(PathObjectTest, APointAlreadyOnTheGroundPlaysItsImpactOnTheFirstFrameAndOnlyOnce) {
    init(1);
    write_s32(rdram(), kPoints + 16 * 1 + 4, 0);
    write_s32(rdram(), kPoints + 16 * 3 + 4, -7);
    update(0);
    EXPECT_EQ(plays(), (std::vector<std::string>{"play(6) = 0x80500000", "play(8) = 0x80500040"}));
    update(0);
    EXPECT_TRUE(plays().empty());
    write_s32(rdram(), kPoints + 16 * 2 + 4, 1);  // above the impact height 0: nothing
    update(0);
    EXPECT_TRUE(plays().empty());
    gRouteCheckpointMissed.set(rdram(), 1);
    write_s32(rdram(), kPoints + 16 * 2 + 4, 0);  // no longer tested
    update(0);
    EXPECT_TRUE(plays().empty());
}

TEST_F(PathObjectTest, TheDrawTakesTheThreeAnglesAndTheYaw) {
    init(1);
    write_s16(rdram(), gFocusAngles.at(0), 11);
    write_s16(rdram(), gFocusAngles.at(1), 2222);
    write_s16(rdram(), gFocusAngles.at(2), -33);
    write_s32(rdram(), kPath.x(), 100);
    write_s32(rdram(), kPath.y(), -200);
    write_s32(rdram(), kPath.z(), 300);
    gFrameIndex.set(rdram(), 1);
    update(0);
    EXPECT_EQ(lines_with("matrix("), std::vector<std::string>{"matrix(t8=0x80400080, 100, -200, 300, s7=71000)"});
    EXPECT_EQ(lines_with("anim_pass("), std::vector<std::string>{"anim_pass(t0=0x803FC9A0, v0=0x80400000, v1=0x80400800)"});
    EXPECT_EQ(gBodyPitch.get(rdram()), 11);
    EXPECT_EQ(gBodyYaw.get(rdram()), 2222);
    EXPECT_EQ(gBodyRoll.get(rdram()), -33);
    EXPECT_EQ(read_u16(rdram(), kPath.motion + VehicleMotion::kHeading), 2222);
    EXPECT_EQ(read_u16(rdram(), Path::kYawCopy), 2222);
}

}  // namespace
}  // namespace qv
