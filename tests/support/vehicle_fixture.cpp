#include "tests/support/vehicle_fixture.h"

#include <cmath>
#include <numbers>

#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::test {
namespace {

int32_t exact(double (*function)(double), uint32_t angle) {
    return static_cast<int32_t>(std::lround(65536.0 * function(2 * std::numbers::pi * (angle & 0xFFF) / 4096.0)));
}

void answer(GuestCpuContext* ctx, int32_t value) {
    ctx->set_s32(reg::fp, value);
    ctx->set_f32_bits(0, static_cast<uint32_t>(value));
}

}  // namespace

ExactSine::ExactSine()
    : sine_(std::make_unique<GuestFake>(
          "isin12", [](uint8_t*, GuestCpuContext* ctx) { answer(ctx, sine(ctx->u32(reg::v1))); })),
      cosine_(std::make_unique<GuestFake>(
          "icos12", [](uint8_t*, GuestCpuContext* ctx) { answer(ctx, cosine(ctx->u32(reg::v1))); })) {}

int32_t ExactSine::sine(uint32_t angle) { return exact(std::sin, angle); }
int32_t ExactSine::cosine(uint32_t angle) { return exact(std::cos, angle); }

VehicleTest::VehicleTest() { ctx()->set_u32(reg::gp, kMotion); }

int32_t VehicleTest::speed() { return read_s16(rdram(), field(VehicleMotion::kSpeed)); }

void VehicleTest::set_speed(int32_t speed) {
    write_s16(rdram(), field(VehicleMotion::kSpeed), static_cast<int16_t>(speed));
}

void VehicleTest::seed_first_module_bands() {
    seed_halves(field(VehicleMotion::kSpeedBands),
                {static_cast<uint16_t>(-180), 0, 5, 0, 60, 5, 60, 100, 4, 100, 180, 3, 180, 220, 2});
}

void VehicleTest::set_stick(int8_t x, int8_t y) {
    write_s8(rdram(), InputState::kInstance + DrivingInput::kStickX, x);
    write_s8(rdram(), InputState::kInstance + DrivingInput::kStickY, y);
}

void VehicleTest::set_held(uint32_t flag, bool held) {
    write_u8(rdram(), InputState::kInstance + flag, held ? 1 : 0);
}

}  // namespace qv::test
