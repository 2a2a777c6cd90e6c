#include "renderer/shaders/gpu_layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

// Builds a record in storage full of 0xAB bytes, so padding that a default
// construction leaves alone would show up.
template <typename T>
void expectAllBytesZeroOrDefault(const uint8_t (&expected)[sizeof(T)]) {
    alignas(T) uint8_t storage[sizeof(T)];
    std::memset(storage, 0xAB, sizeof(storage));
    T* record = new (storage) T();
    EXPECT_EQ(std::memcmp(storage, expected, sizeof(T)), 0);
    record->~T();
}

}  // namespace

TEST(GpuLayouts, HashedRecordsStartWithZeroedPadding) {
    const uint8_t group[20] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 2, 2, 2, 2, 0, 0, 2, 2, 1, 0, 0, 0, 0, 0};
    expectAllBytesZeroOrDefault<Kiln::TransformGroup>(group);
    const uint8_t load[48] = {};
    expectAllBytesZeroOrDefault<Kiln::LoadOperation>(load);
    const uint8_t description[20] = {};
    expectAllBytesZeroOrDefault<Kiln::ShaderDescription>(description);
}
