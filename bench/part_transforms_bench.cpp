// Cost of the part-animation pass (func_8029E558) over 45 objects, each with
// one running channel of 16 parts whose keys move every component (scale,
// three rotations, translation), against a host loop that does as many 16.16
// matrix products (six a part: five components and the post matrix) on the
// same guest matrices through the checked accessors. The target: the pass
// costs at most 2 times the products, in wall and in CPU time
// ("pass_over_products" and "pass_over_products_cpu", in the same run).
//
// The keys come from a generator seeded at run time, so the compiler cannot
// fold the evaluation.
#include <benchmark/benchmark.h>

#include <array>
#include <random>

#include "bench/same_run_ratio.h"
#include "core/guest/guest_ram.h"
#include "core/guest/guest_toolkit.h"
#include "host/render/vehicle_part_pivots.h"
#include "tests/support/code_segment.h"
#include "tests/support/part_animation_fixture.h"
#include "translated/render/part_animation_records.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kObjects = 45;
constexpr uint32_t kParts = 16;
constexpr uint32_t kProductsPerPart = 6;
constexpr uint32_t kFirstBlock = 0x80400000;
constexpr uint32_t kFirstBuffer = 0x80500000;
constexpr uint32_t kBufferBytes = 0x1000;  // 16 parts, then base and post matrices
constexpr uint32_t kDescriptors = 0x80600000;
constexpr uint32_t kDescriptorBytes = 0x1000;

void part_pass_no_pivots(uint8_t*, uint32_t, uint32_t, uint32_t) {}

struct PartObjects {
    qv::GuestRam ram = qv::allocate_guest_ram();
    GuestCpuContext ctx = GuestCpuContext::fresh(0x807F0000);

    static uint32_t block(uint32_t n) { return kFirstBlock + n * AnimChannel::kBlockSize; }
    static uint32_t buffer(uint32_t n, uint32_t parity) { return kFirstBuffer + (2 * n + parity) * kBufferBytes; }

    PartObjects() {
        uint8_t* rdram = ram.get();
        qv::set_vehicle_part_pivots_fake(part_pass_no_pivots);
        qv::test::code_segment::seed_sine_constants(rdram);
        qv::test::seed_angle_turn(rdram);
        std::mt19937 random(static_cast<uint32_t>(std::random_device{}()));
        std::uniform_int_distribution<int> angle(1, 0x7FFF), scale(200, 400), move(-50, 50);
        auto key = [&] {
            qv::test::PartKeyValues k;
            for (int16_t& s : k.scale) s = static_cast<int16_t>(scale(random));
            k.rotation_x = static_cast<int16_t>(angle(random));
            k.rotation_y = static_cast<int16_t>(angle(random));
            k.rotation_z = static_cast<int16_t>(angle(random));
            for (int16_t& t : k.translation) t = static_cast<int16_t>(move(random));
            return k;
        };
        for (uint32_t n = 0; n < kObjects; ++n) {
            std::vector<qv::test::AnimatedPart> parts;
            for (uint32_t p = 0; p < kParts; ++p) parts.push_back({64 * p, 0x800 + 128 * p, {key(), key()}});
            const uint32_t descriptor = kDescriptors + n * kDescriptorBytes;
            qv::test::write_part_descriptor(rdram, descriptor, {200, 100}, parts);
            for (uint32_t parity = 0; parity < 2; ++parity) {
                for (uint32_t p = 0; p < 2 * kParts; ++p) {
                    qv::test::write_fixed_identity(rdram, buffer(n, parity) + 0x800 + 64 * p);
                }
            }
            const uint32_t c = AnimChannel::in_block(block(n), 0);
            qv::write_u32(rdram, c + AnimChannel::kDescriptor, descriptor);
            qv::write_s16(rdram, c + AnimChannel::kPassLimit, -1);
            qv::write_u8(rdram, c + AnimChannel::kRunning, 1);
            qv::write_u8(rdram, c + AnimChannel::kSpeed, 1);
        }
        gMatrixCopyMark.set(rdram, MatrixCopySlot::kFirst);
    }
    ~PartObjects() { qv::set_vehicle_part_pivots_fake(nullptr); }

    void pass() {
        for (uint32_t n = 0; n < kObjects; ++n) {
            ctx.set_u32(qv::reg::v0, buffer(n, 0));
            ctx.set_u32(qv::reg::v1, buffer(n, 1));
            ctx.set_u32(qv::reg::t0, block(n));
            func_8029E558(ram.get(), &ctx);
        }
    }

    // D := D x M for each part's matrix and its post matrix, six times a
    // part, as a host routine over guest memory would do them.
    void products() {
        uint8_t* rdram = ram.get();
        for (uint32_t n = 0; n < kObjects; ++n) {
            for (uint32_t p = 0; p < kParts; ++p) {
                const uint32_t d = buffer(n, 1) + 0x800 + 128 * p;
                const uint32_t m = d + 64;
                for (uint32_t r = 0; r < kProductsPerPart; ++r) {
                    std::array<int32_t, 16> a, b, out;
                    for (uint32_t k = 0; k < 16; ++k) a[k] = qv::read_s32(rdram, d + 4 * k);
                    for (uint32_t k = 0; k < 16; ++k) b[k] = qv::read_s32(rdram, m + 4 * k);
                    for (uint32_t row = 0; row < 4; ++row) {
                        for (uint32_t column = 0; column < 4; ++column) {
                            int64_t sum = 0;
                            for (uint32_t k = 0; k < 4; ++k) sum += int64_t{a[4 * row + k]} * b[4 * k + column];
                            out[4 * row + column] = static_cast<int32_t>(sum >> 16);
                        }
                    }
                    for (uint32_t k = 0; k < 16; ++k) qv::write_s32(rdram, d + 4 * k, out[k]);
                }
            }
        }
    }
};

void BM_PartPass(benchmark::State& state) {
    PartObjects objects;
    for (auto _ : state) objects.pass();
    state.SetItemsProcessed(state.iterations() * kObjects * kParts);
}
BENCHMARK(BM_PartPass);

void BM_PartPassHostProducts(benchmark::State& state) {
    PartObjects objects;
    for (auto _ : state) objects.products();
    state.SetItemsProcessed(state.iterations() * kObjects * kParts);
}
BENCHMARK(BM_PartPassHostProducts);

void BM_PartPassOverHostProducts(benchmark::State& state) {
    PartObjects objects;
    qv::bench::report_same_run_ratio(
        state, "pass_over_products", [] {}, [&] { objects.pass(); }, [&] { objects.products(); });
}
BENCHMARK(BM_PartPassOverHostProducts);

}  // namespace
