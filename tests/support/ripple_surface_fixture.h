// A fixture for the ripple surface's set-up, update, query and draw: one row
// of gRippleSurfaceTable seeded from a small description, the three texture
// ids, the loader's asset sizes, and the set-up run through the level heap.
#pragma once

#include <cstdint>

#include "tests/support/level_objects_fixture.h"

namespace qv::test {

class RippleSurfaceTest : public LevelObjectsTest {
protected:
    static constexpr uint8_t kLevel = 7;
    static constexpr uint32_t kRow = 1;  // the level's row; rows 0 and 2 belong to other levels
    static constexpr int16_t kTextureIds[3] = {0x31, 0x32, 0x33};
    static constexpr int16_t kReflectingTexture = 0x40;

    struct Row {
        uint8_t nx = 2, nz = 1;
        int16_t x0 = -10, z0 = 20, x1 = 10, z1 = 30;
        int16_t base = 100, x_amplitude = 8, z_amplitude = 4;
        float x_time = 10.0f, z_time = 20.0f, x_space = 4.0f, z_space = 8.0f;
        uint8_t mode = 0;
        uint32_t render_mode1 = 0x00500000, render_mode2 = 0x00004A50;
        uint8_t z_buffer = 1, pass = 1;
    };

    RippleSurfaceTest();
    void seed_row(const Row& row);
    // The set-up for kLevel, then gRippleTime := time (the update's T).
    void setup(int32_t time = 0);
    void update(uint32_t buffer);
    // The height query: v0, and the s16 it leaves (the out word starts at `before`).
    struct Height {
        uint32_t v0;
        int16_t height;
    };
    Height query(int32_t x, int32_t z, int16_t before = -1234);

    uint32_t vertex(uint32_t buffer, uint32_t i, uint32_t j);
    float guest_sine(float angle);

    Row row_;
};

}  // namespace qv::test
