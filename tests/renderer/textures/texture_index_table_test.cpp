// The hash-to-index table against a standard map: inserts, overwrites and
// erases over a small key space, so that probe runs collide, wrap around the
// array's end and grow, and every erase has later entries to move back.
#include "renderer/textures/texture_index_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>

namespace Kiln {
namespace {

TEST(TextureIndexTableTest, AgreesWithAStandardMapThroughInsertsOverwritesAndErases) {
    TextureIndexTable table;
    std::unordered_map<uint64_t, uint32_t> oracle;
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    for (uint32_t step = 0; step < 20000; ++step) {
        // Keys 0 to 95 spread over the whole 64-bit range, 0 and the largest value among them.
        const uint64_t pick = next() % 96;
        const uint64_t key = pick == 95 ? ~0ull : pick * 0x0123456789ABCDEFull;
        if (next() % 3 == 0) {
            EXPECT_EQ(table.erase(key), oracle.erase(key) == 1) << "step " << step;
        } else {
            const uint32_t index = static_cast<uint32_t>(next());
            table.assign(key, index);
            oracle[key] = index;
        }
        ASSERT_EQ(table.size(), oracle.size()) << "step " << step;
        if (step % 97 == 0 || step > 19900) {
            for (uint64_t p = 0; p < 96; ++p) {
                const uint64_t probe = p == 95 ? ~0ull : p * 0x0123456789ABCDEFull;
                auto expected = oracle.find(probe);
                const uint32_t* found = table.find(probe);
                ASSERT_EQ(found != nullptr, expected != oracle.end()) << "step " << step << " key " << p;
                if (found != nullptr) {
                    EXPECT_EQ(*found, expected->second);
                }
            }
        }
    }
    // Emptied, the table answers nothing.
    for (auto [key, index] : oracle) EXPECT_TRUE(table.erase(key));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.contains(0));
}

}  // namespace
}  // namespace Kiln
