// A fixture for the shared vehicle code: a vehicle instance block with its
// motion record (gp points at it), the first vehicle module's contact
// offsets and speed bands, and the controller bytes the driving code reads.
#pragma once

#include <cstdint>
#include <memory>

#include "core/guest/guest_registry.h"
#include "tests/support/guest_fixture.h"

namespace qv::test {

// isin12 and icos12 replaced by the exact sine and cosine in 16.16, rounded
// to nearest (1024 gives 0x10000 and 0), with the result in fp and f0 as the
// real routines leave it. For tests whose expected values are worked out by hand.
class ExactSine {
public:
    ExactSine();
    static int32_t sine(uint32_t angle);
    static int32_t cosine(uint32_t angle);

private:
    std::unique_ptr<GuestFake> sine_;
    std::unique_ptr<GuestFake> cosine_;
};

class VehicleTest : public GuestTest {
protected:
    static constexpr uint32_t kBlock = 0x80400000;  // channels, then the motion record
    static constexpr uint32_t kMotion = kBlock + 768;
    static constexpr uint32_t kPosition = 0x80400500;  // x, y, z words of the instance block

    VehicleTest();

    // Field addresses of the record.
    static constexpr uint32_t field(uint32_t offset) { return kMotion + offset; }

    int32_t speed();
    void set_speed(int32_t speed);
    // The first module's bands: (-180, 0, 5), (0, 60, 5), (60, 100, 4), (100, 180, 3), (180, 220, 2).
    void seed_first_module_bands();
    void set_stick(int8_t x, int8_t y);
    void set_held(uint32_t flag, bool held);  // an InputState flag offset
};

}  // namespace qv::test
