#include "tests/support/ground_vehicle_fixture.h"

#include <sstream>

#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::test {

namespace {

// The further routines of the form, recorded without argument words.
const char* const kGroundVehicleRoutines[] = {
    "func_802A7E70", "func_802A785C", "func_802A75DC", "func_802A768C", "func_802A7CB0", "func_802AAD0C",
    "func_802AAE54", "func_802A94A4", "func_802AB9A4", "func_802A5ED0", "func_802A6274", "func_802A6F00",
    "func_802BCC10", "func_802C444C",
};

std::string ground_vehicle_number(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

GroundVehicleType make_type(uint8_t type, uint32_t own) {
    const VehicleInstance::Layout l = *VehicleInstance::of_type(type);
    GroundVehicleType t{};
    t.type = type;
    t.channels = l.channels;
    t.motion = l.motion;
    t.x = l.x();
    t.buffer_size = l.buffer_size;
    t.deflection_heading = own;
    return t;
}

std::vector<GroundVehicleType> build_types() {
    std::vector<GroundVehicleType> types;
    GroundVehicleType t4 = make_type(4, 0x803EE786);
    t4.puff_countdown = 0x803EE788, t4.deflected = 0x803EE789, t4.throttle_lock = 0x803EE78A;
    t4.init = func_802B4100, t4.enter = func_802B448C, t4.exit_check = func_802B45FC, t4.exit = func_802B4658;
    t4.parked = func_802B46C4, t4.rider_board = func_802B4818, t4.rider_update = func_802B48A4;
    t4.driven = func_802B49AC, t4.draw = func_802B568C, t4.trigger = func_802B47D4, t4.control = func_802B4EF8;
    t4.marks = func_802B54EC, t4.turn_rate = func_802B57C4, t4.ground_parameters = func_802B5814;
    t4.engine_sound = 11, t4.held_sound = 143, t4.length = 600, t4.width = 400, t4.scale = 10000;
    t4.radius = 150, t4.size_a = 50, t4.size_b = 50, t4.ignore_list = 0x80305D10, t4.ground_divisor = 0;
    types.push_back(t4);

    GroundVehicleType t8 = make_type(8, 0x803EEF30);
    t8.puff_countdown = 0x803EEF32, t8.deflected = 0x803EEF33, t8.throttle_lock = 0x803EEF34;
    t8.init = func_802B7340, t8.enter = func_802B76AC, t8.exit_check = func_802B76F8, t8.exit = func_802B7754;
    t8.parked = func_802B77A0, t8.rider_board = func_802B78F4, t8.rider_update = func_802B7980;
    t8.driven = func_802B7A88, t8.draw = func_802B8278, t8.trigger = func_802B78B0, t8.control = func_802B7F98;
    t8.marks = func_802B80D8, t8.turn_rate = func_802B83B0, t8.ground_parameters = func_802B8424;
    t8.engine_sound = 206, t8.held_sound = 164, t8.length = 700, t8.width = 400, t8.scale = 13000;
    t8.ignore_list = 0x80305D30, t8.ground_divisor = 0x8030D904;
    types.push_back(t8);

    GroundVehicleType t13 = make_type(13, 0x803F8F40);
    t13.puff_countdown = 0x803F8F42, t13.deflected = 0x803F8F43, t13.throttle_lock = 0x803F8F44;
    t13.init = func_802CB720, t13.enter = func_802CBA94, t13.exit_check = func_802CBB60, t13.exit = func_802CBBBC;
    t13.parked = func_802CBC08, t13.rider_board = func_802CBD5C, t13.rider_update = func_802CBDE8;
    t13.driven = func_802CBEF0, t13.draw = func_802CC70C, t13.trigger = func_802CBD18, t13.control = func_802CC400;
    t13.marks = func_802CC56C, t13.turn_rate = func_802CC844, t13.ground_parameters = func_802CC8B8;
    t13.engine_sound = 206, t13.held_sound = 13, t13.length = 700, t13.width = 400, t13.scale = 17000;
    t13.ignore_list = 0x80306430, t13.ground_divisor = 0x8030D9B4;
    types.push_back(t13);

    GroundVehicleType t14 = make_type(14, 0x803F9310);
    t14.puff_countdown = 0x803F9312, t14.deflected = 0x803F9313, t14.throttle_lock = 0x803F9314;
    t14.init = func_802CC920, t14.enter = func_802CCC8C, t14.exit_check = func_802CCCD8, t14.exit = func_802CCD34;
    t14.parked = func_802CCD80, t14.rider_board = func_802CCED4, t14.rider_update = func_802CCF60;
    t14.driven = func_802CD068, t14.draw = func_802CD800, t14.trigger = func_802CCE90, t14.control = func_802CD578;
    t14.marks = func_802CD660, t14.turn_rate = func_802CD938;
    t14.ground_parameters = lookup_guest_function(0x802CD9AC);
    t14.engine_sound = 123, t14.held_sound = 84, t14.length = 800, t14.width = 500, t14.scale = 22000;
    t14.ignore_list = 0x80306440, t14.ground_divisor = 0x8030D9C4;
    types.push_back(t14);

    GroundVehicleType t15 = make_type(15, 0x803FC5C0);
    t15.puff_countdown = 0x803FC5C2, t15.deflected = 0x803FC5C3, t15.throttle_lock = 0x803FC5C4;
    t15.init = func_802CF6A0, t15.enter = func_802CFA0C, t15.exit_check = func_802CFA58, t15.exit = func_802CFAB4;
    t15.parked = func_802CFB00, t15.rider_board = func_802CFC54, t15.rider_update = func_802CFCE0;
    t15.driven = func_802CFDE8, t15.draw = func_802D05D8, t15.trigger = func_802CFC10, t15.control = func_802D02F8;
    t15.marks = func_802D0438, t15.turn_rate = func_802D0710;
    t15.ground_parameters = lookup_guest_function(0x802D0784);
    t15.engine_sound = 206, t15.held_sound = 118, t15.length = 500, t15.width = 350, t15.scale = 13000;
    t15.ignore_list = 0x80306460, t15.ground_divisor = 0x8030D9D4;
    types.push_back(t15);
    for (GroundVehicleType& t : types) {
        if (t.type != 4) t.radius = 60, t.size_a = 25, t.size_b = 25;
    }
    return types;
}

std::vector<GroundVehicleType> build_parted_types() {
    std::vector<GroundVehicleType> types;
    GroundVehicleType t3 = make_type(3, 0x803EE3AA);
    t3.puff_countdown = 0x803EE3AE, t3.deflected = 0x803EE3B0, t3.throttle_lock = 0x803EE3B2;
    t3.init = func_802B29C0, t3.enter = func_802B2D7C, t3.exit_check = func_802B2EF8, t3.exit = func_802B2F54;
    t3.parked = func_802B2FA0, t3.rider_board = func_802B30F4, t3.rider_update = func_802B3180;
    t3.driven = func_802B327C, t3.draw = func_802B3E40, t3.trigger = func_802B30B0, t3.control = func_802B37B0;
    t3.marks = func_802B3C68, t3.turn_rate = func_802B3F78, t3.ground_parameters = func_802B3FF0;
    t3.engine_sound = 140, t3.held_sound = 0, t3.length = 724, t3.width = 608, t3.scale = 11000;
    t3.radius = 80, t3.size_a = 31, t3.size_b = 31, t3.ignore_list = 0x80305D00, t3.ground_divisor = 0;
    types.push_back(t3);

    GroundVehicleType t5 = make_type(5, 0x803EEB5A);
    t5.puff_countdown = 0x803EEB5E, t5.deflected = 0x803EEB60, t5.throttle_lock = 0;
    t5.init = func_802B5900, t5.enter = func_802B5CD8, t5.exit_check = func_802B5F04, t5.exit = func_802B5F60;
    t5.parked = func_802B5FAC, t5.rider_board = func_802B6100, t5.rider_update = func_802B618C;
    t5.driven = func_802B6294, t5.draw = func_802B7030, t5.trigger = func_802B60BC, t5.control = func_802B6C28;
    t5.marks = func_802B69F8, t5.turn_rate = func_802B7168, t5.ground_parameters = func_802B7240;
    t5.engine_sound = 5, t5.held_sound = 0, t5.length = 720, t5.width = 720, t5.scale = 17000;
    t5.radius = 100, t5.size_a = 45, t5.size_b = 45, t5.ignore_list = 0x80305D20, t5.ground_divisor = 0x8030D8FC;
    types.push_back(t5);

    GroundVehicleType t10 = make_type(10, 0x803F8B74);
    t10.puff_countdown = 0x803F8B76, t10.deflected = 0x803F8B78, t10.throttle_lock = 0x803F8B7A;
    t10.init = func_802C9B90, t10.enter = func_802C9F54, t10.exit_check = func_802CA140, t10.exit = func_802CA1AC;
    t10.parked = func_802CA1F8, t10.rider_board = func_802CA34C, t10.rider_update = func_802CA3D8;
    t10.driven = func_802CA4E0, t10.draw = func_802CB42C, t10.trigger = func_802CA308, t10.control = func_802CAAFC;
    t10.marks = func_802CB224, t10.turn_rate = func_802CB564, t10.ground_parameters = func_802CB5D8;
    t10.engine_sound = 148, t10.held_sound = 0, t10.length = 640, t10.width = 520, t10.scale = 16000;
    t10.radius = 100, t10.size_a = 45, t10.size_b = 45, t10.ignore_list = 0x80306420, t10.ground_divisor = 0x8030D9A4;
    types.push_back(t10);
    return types;
}

}  // namespace

const std::vector<GroundVehicleType>& ground_vehicle_types() {
    static const std::vector<GroundVehicleType> types = build_types();
    return types;
}

const std::vector<GroundVehicleType>& parted_vehicle_types() {
    static const std::vector<GroundVehicleType> types = build_parted_types();
    return types;
}

const GroundVehicleType& ground_vehicle_type(uint8_t type) {
    for (const std::vector<GroundVehicleType>* list : {&ground_vehicle_types(), &parted_vehicle_types()}) {
        for (const GroundVehicleType& t : *list) {
            if (t.type == type) return t;
        }
    }
    return ground_vehicle_types().front();
}

GroundVehicleTest::GroundVehicleTest() {
    for (const char* name : kGroundVehicleRoutines) calls_.on(name);
    calls_.on("func_8027BE7C", 13);
    calls_.on("func_80278EB0", 3);
    // The keyed setters note their key and value (a recorded callee's result would overwrite v0 and v1).
    struct Keyed {
        const char* name;
        const char* line;
    };
    for (const Keyed& k : {Keyed{"func_802A05D0", "kspeed"}, Keyed{"func_802A05F8", "kdirection"},
                           Keyed{"func_802A0620", "kmode"}, Keyed{"func_802A0508", "kstart"}}) {
        keyed_.push_back(std::make_unique<GuestFake>(k.name, [this, k](uint8_t*, GuestCpuContext* c) {
            calls_.note(call_line(k.line, {c->u32(reg::v0), c->u32(reg::v1)}));
        }));
    }
    keyed_.push_back(std::make_unique<GuestFake>("func_802A05A4", [this](uint8_t*, GuestCpuContext* c) {
        std::string line = call_line("kkey", {c->u32(reg::v0), c->u32(reg::v1)});
        line.pop_back();
        calls_.note(line + ", " + ground_vehicle_number(c->f32(freg::f0)) + ")");
    }));
    calls_.on("func_802A5ED0").effect([this](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::t0, used_slots_); });
    calls_.on("func_802C4584").effect([this](uint8_t*, GuestCpuContext* c) {
        calls_.note("pitch(" + std::to_string(c->s32(reg::s5)) + ")");
    });
    calls_.on("func_802C4724").effect([this](uint8_t*, GuestCpuContext* c) {
        calls_.note("held(" + std::to_string(c->u32(reg::a1)) + ")");
    });
    for (const std::vector<GroundVehicleType>* list : {&ground_vehicle_types(), &parted_vehicle_types()}) {
        for (const GroundVehicleType& t : *list) write_u32(rdram(), VehicleInstance::of_type(t.type)->model, kModel);
    }
    // Game floats: type 4's deflection factor and tilt steps, the plain types' factors and divisors.
    seed_floats(0x8030D8D0, {0.5f, 0.1f, 0.05f, 0.02f});
    seed_floats(0x8030D900, {0.25f, 9.0f});
    seed_floats(0x8030D9B0, {0.25f, 7.0f, 0, 0, 0.25f, 8.0f, 0, 0, 0.25f, 5.0f});
    // Type 3's deflection factor and tilt steps; type 5's factor, lean and
    // tilt steps and turn divisor; type 10's factor, lean steps, lift height
    // and turn divisor.
    seed_floats(0x8030D8C0, {0.375f, 0.1f, 0.05f, 0.02f});
    seed_floats(0x8030D8E0, {0.125f, 0.1f, 0.05f, 0.02f, 0.1f, 0.05f, 0.02f, 4.0f});
    seed_floats(0x8030D990, {0.625f, 0.1f, 0.05f, 0.02f, 200.0f, 3.0f});
    gFloat_803EBBF0.set(rdram(), -2.5f);
}

void GroundVehicleTest::place(const GroundVehicleType& t, int32_t x, int32_t y, int32_t z) {
    write_s32(rdram(), t.x, x);
    write_s32(rdram(), t.x + 4, y);
    write_s32(rdram(), t.x + 8, z);
    const VehicleInstance::Layout l = *VehicleInstance::of_type(t.type);
    write_u32(rdram(), l.buffer1(), kHeap);
    write_u32(rdram(), l.buffer2(), kHeap + t.buffer_size);
}

void GroundVehicleTest::drive_on_fakes() {
    calls_.on("func_802A75DC").real();
    calls_.on("func_802A768C").real();
    calls_.on("func_802A8768").effect([](uint8_t* ram, GuestCpuContext* c) {
        write_s32(ram, c->u32(reg::t7), c->s32(reg::t0));
        write_s32(ram, c->u32(reg::s1), c->s32(reg::t1));
    });
    calls_.on("func_802BE77C").effect([this](uint8_t* ram, GuestCpuContext*) {
        write_u8(ram, 0x803A7424, hit_building_ ? 1 : 0);
    });
}

void GroundVehicleTest::set_speed(const GroundVehicleType& t, int16_t speed) {
    write_s16(rdram(), t.motion + VehicleMotion::kSpeed, speed);
}
int16_t GroundVehicleTest::speed(const GroundVehicleType& t) {
    return read_s16(rdram(), t.motion + VehicleMotion::kSpeed);
}
void GroundVehicleTest::set_contact_state(const GroundVehicleType& t, uint32_t point, uint8_t state) {
    write_u8(rdram(), t.motion + VehicleMotion::kContactState + point, state);
}
void GroundVehicleTest::set_flag(uint32_t flag, bool held) {
    write_u8(rdram(), InputState::field(flag), held ? 1 : 0);
}

std::vector<uint32_t> GroundVehicleTest::sound_plays() const {
    std::vector<uint32_t> plays;
    for (const std::string& e : sounds_->events()) {
        if (e.rfind("play(", 0) == 0) plays.push_back(static_cast<uint32_t>(std::stoul(e.substr(5))));
    }
    return plays;
}

std::vector<std::string> GroundVehicleTest::notes() const {
    std::vector<std::string> found;
    for (const std::string& line : calls_.lines()) {
        if (line.rfind("func_", 0) != 0) found.push_back(line);
    }
    return found;
}

std::vector<std::string> GroundVehicleTest::recorded() const {
    static const char* const noted[] = {"func_802A05D0()", "func_802A05F8()", "func_802A0620()", "func_802A0508()",
                                        "func_802A05A4()", "func_802C4584()", "func_802C4724()"};
    std::vector<std::string> found;
    for (const std::string& line : calls_.lines()) {
        bool skip = false;
        for (const char* name : noted) skip = skip || line == name;
        if (!skip) found.push_back(line);
    }
    return found;
}

}  // namespace qv::test
