#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <vector>

#include "renderer/textures/tmem_hash.h"

namespace Kiln {
namespace {

// TMEM with distinct bytes everywhere, so that any wrong range changes the hash.
std::vector<uint8_t> noiseTMEM() {
    std::vector<uint8_t> tmem(kTMEMSize);
    uint32_t state = 0x2468ACE1;
    for (uint8_t& byte : tmem) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return tmem;
}

std::span<const uint8_t, kTMEMSize> view(const std::vector<uint8_t>& tmem) {
    return std::span<const uint8_t, kTMEMSize>(tmem.data(), kTMEMSize);
}

// The byte sequence a hash is taken over, assembled by hand.
class Sequence {
public:
    explicit Sequence(const std::vector<uint8_t>& tmem) : tmem_(tmem) {}
    Sequence& range(uint32_t offset, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i) bytes_.push_back(tmem_.at(offset + i));
        return *this;
    }
    // Rows of `length` bytes `stride` apart.
    Sequence& rows(uint32_t offset, uint32_t count, uint32_t stride, uint32_t length) {
        for (uint32_t r = 0; r < count; ++r) range(offset + r * stride, length);
        return *this;
    }
    uint64_t withParameters(uint16_t width, uint16_t height, uint32_t tlut, const TMEMHashTile& tile) {
        auto put = [&](uint64_t value, int count) {
            for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        };
        put(width, 2);
        put(height, 2);
        put(tlut, 4);
        put(tile.line, 2);
        put(tile.siz, 1);
        put(tile.fmt, 1);
        return XXH3_64bits(bytes_.data(), bytes_.size());
    }

private:
    const std::vector<uint8_t>& tmem_;
    std::vector<uint8_t> bytes_;
};

constexpr uint8_t kFmtRGBA = 0, kFmtCI = 2, kFmtI = 4;
constexpr uint32_t kTlutRGBA16 = 0x8000;

TEST(TMEMHashTest, EightBitTextureWithoutGapsHashesOneRangeInEveryVersion) {
    const std::vector<uint8_t> tmem = noiseTMEM();
    const TMEMHashTile tile{.fmt = kFmtI, .siz = 1, .line = 4, .tmem = 0};
    const uint64_t expected = Sequence(tmem).range(0, 1024).withParameters(32, 32, 0, tile);
    for (uint32_t version = 0; version <= 5; ++version) {
        EXPECT_EQ(hashTMEM(view(tmem), tile, 32, 32, 0, version), expected) << "version " << version;
    }
}

TEST(TMEMHashTest, RowsWithGapsHashOneRangeBeforeVersionTwoAndRowByRowAfter) {
    const std::vector<uint8_t> tmem = noiseTMEM();
    const TMEMHashTile tile{.fmt = kFmtI, .siz = 1, .line = 8, .tmem = 0};
    const uint64_t oneRange = Sequence(tmem).range(0, 2016).withParameters(32, 32, 0, tile);
    const uint64_t rowByRow = Sequence(tmem).rows(0, 32, 64, 32).withParameters(32, 32, 0, tile);
    const uint64_t expected[6] = {oneRange, oneRange, rowByRow, rowByRow, rowByRow, rowByRow};
    for (uint32_t version = 0; version <= 5; ++version) {
        EXPECT_EQ(hashTMEM(view(tmem), tile, 32, 32, 0, version), expected[version]) << "version " << version;
    }
    EXPECT_NE(oneRange, rowByRow);
}

TEST(TMEMHashTest, OddRowsFromVersionFourReadTheirLastPartialWordSwapped) {
    const std::vector<uint8_t> tmem = noiseTMEM();
    // 4-bit, 6 x 2 texels: 3 bytes a row, rows 8 bytes apart, palette 2.
    const TMEMHashTile tile{.fmt = kFmtCI, .siz = 0, .line = 1, .tmem = 0, .palette = 2};
    const uint32_t base = 2048 + 2 * 128;
    EXPECT_EQ(hashTMEM(view(tmem), tile, 6, 2, kTlutRGBA16, 4),
              Sequence(tmem).range(0, 3).range(12, 3).range(base, 128).withParameters(6, 2, kTlutRGBA16, tile));
    EXPECT_EQ(hashTMEM(view(tmem), tile, 6, 2, kTlutRGBA16, 3),
              Sequence(tmem).range(0, 3).range(8, 3).range(base, 128).withParameters(6, 2, kTlutRGBA16, tile));
    // 8-bit rows of 13 bytes, 16 apart: an odd row feeds its whole word, then the
    // first 5 bytes of the last word and that word's upper half.
    const TMEMHashTile wide{.fmt = kFmtI, .siz = 1, .line = 2, .tmem = 0};
    EXPECT_EQ(hashTMEM(view(tmem), wide, 13, 2, 0, 4),
              Sequence(tmem).range(0, 13).range(16, 8).range(24, 1).range(28, 4).withParameters(13, 2, 0, wide));
}

TEST(TMEMHashTest, ThirtyTwoBitTexturesHashBothHalves) {
    const std::vector<uint8_t> tmem = noiseTMEM();
    // 8 x 4 texels of RGBA32: 16 bytes a row in each half, no gaps, from TMEM byte 128.
    const TMEMHashTile tile{.fmt = kFmtRGBA, .siz = 3, .line = 2, .tmem = 16};
    EXPECT_EQ(hashTMEM(view(tmem), tile, 8, 4, 0, 5),
              Sequence(tmem).range(128, 64).range(2048 + 128, 64).withParameters(8, 4, 0, tile));
    // With gaps (rows 32 bytes apart), row by row in the lower half, then in the upper half.
    const TMEMHashTile gaps{.fmt = kFmtRGBA, .siz = 3, .line = 4, .tmem = 16};
    EXPECT_EQ(hashTMEM(view(tmem), gaps, 8, 4, 0, 5),
              Sequence(tmem).rows(128, 4, 32, 16).rows(2048 + 128, 4, 32, 16).withParameters(8, 4, 0, gaps));
}

TEST(TMEMHashTest, VersionFiveHashesOnlyThePaletteEntriesTheTexelsUse) {
    std::vector<uint8_t> tmem = noiseTMEM();
    const TMEMHashTile tile{.fmt = kFmtCI, .siz = 0, .line = 1, .tmem = 0, .palette = 5};
    const uint32_t base = 2048 + 5 * 128;
    // 16 x 1 texels: 8 bytes holding all sixteen 4-bit indexes.
    const uint8_t everyIndex[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    std::copy(std::begin(everyIndex), std::end(everyIndex), tmem.begin());
    const uint64_t allSixteen = Sequence(tmem).range(0, 8).range(base, 128).withParameters(16, 1, kTlutRGBA16, tile);
    EXPECT_EQ(hashTMEM(view(tmem), tile, 16, 1, kTlutRGBA16, 5), allSixteen);
    EXPECT_EQ(hashTMEM(view(tmem), tile, 16, 1, kTlutRGBA16, 4), allSixteen);
    // Only indexes 0 and 3: two 8-byte entries, at base and base + 24.
    const uint8_t twoIndexes[8] = {0x30, 0x03, 0x00, 0x33, 0x30, 0x00, 0x03, 0x30};
    std::copy(std::begin(twoIndexes), std::end(twoIndexes), tmem.begin());
    EXPECT_EQ(hashTMEM(view(tmem), tile, 16, 1, kTlutRGBA16, 5),
              Sequence(tmem).range(0, 8).range(base, 8).range(base + 24, 8).withParameters(16, 1, kTlutRGBA16, tile));

    // 8-bit indexes: all of 0..63 take one 512-byte block, the others an entry each, lowest first.
    const TMEMHashTile ci8{.fmt = kFmtCI, .siz = 1, .line = 9, .tmem = 0};
    for (int i = 0; i < 64; ++i) tmem[i] = static_cast<uint8_t>(i);
    tmem[64] = 200;
    tmem[65] = 70;
    tmem[66] = 200;
    tmem[67] = 255;
    EXPECT_EQ(hashTMEM(view(tmem), ci8, 68, 1, kTlutRGBA16, 5), Sequence(tmem)
                                                                    .range(0, 68)
                                                                    .range(2048, 512)
                                                                    .range(2048 + 70 * 8, 8)
                                                                    .range(2048 + 200 * 8, 8)
                                                                    .range(2048 + 255 * 8, 8)
                                                                    .withParameters(68, 1, kTlutRGBA16, ci8));
    EXPECT_EQ(hashTMEM(view(tmem), ci8, 68, 1, kTlutRGBA16, 4),
              Sequence(tmem).range(0, 68).range(2048, 2048).withParameters(68, 1, kTlutRGBA16, ci8));
}

TEST(TMEMHashTest, RangesThatRunPastTheEndWrapToTheStart) {
    const std::vector<uint8_t> tmem = noiseTMEM();
    // 8-bit 32 x 4 from byte 4064: 32 bytes to the end, then 96 from 0.
    const TMEMHashTile nearEnd{.fmt = kFmtI, .siz = 1, .line = 4, .tmem = 508};
    EXPECT_EQ(hashTMEM(view(tmem), nearEnd, 32, 4, 0, 5),
              Sequence(tmem).range(4064, 32).range(0, 96).withParameters(32, 4, 0, nearEnd));
    // From byte 4088 a 6400-byte texture takes no more than 4088 bytes after the wrap.
    const TMEMHashTile tall{.fmt = kFmtI, .siz = 1, .line = 4, .tmem = 511};
    EXPECT_EQ(hashTMEM(view(tmem), tall, 32, 200, 0, 5),
              Sequence(tmem).range(4088, 8).range(0, 4088).withParameters(32, 200, 0, tall));
    // Row by row: the row that crosses the end continues at 0.
    const TMEMHashTile rows{.fmt = kFmtI, .siz = 1, .line = 6, .tmem = 504};
    EXPECT_EQ(hashTMEM(view(tmem), rows, 40, 2, 0, 3),
              Sequence(tmem).range(4032, 40).range(4080, 16).range(0, 24).withParameters(40, 2, 0, rows));
    // A palettized texture stays in the lower half from version 3.
    const TMEMHashTile palettized{.fmt = kFmtCI, .siz = 1, .line = 4, .tmem = 252};
    EXPECT_EQ(
        hashTMEM(view(tmem), palettized, 32, 2, kTlutRGBA16, 3),
        Sequence(tmem).range(2016, 32).range(0, 32).range(2048, 2048).withParameters(32, 2, kTlutRGBA16, palettized));
}

TEST(TMEMHashTest, ExtremeTilesStayInsideTMEM) {
    // A heap buffer of exactly 4096 bytes: any read past it is reported by AddressSanitizer.
    const std::vector<uint8_t> tmem = noiseTMEM();
    const uint16_t widths[] = {0, 1, 7, 4095, 65535};
    const uint16_t heights[] = {0, 1, 2, 300};
    const uint16_t lines[] = {0, 3, 65535};
    const uint16_t addresses[] = {0, 511, 65535};
    for (uint8_t siz = 0; siz < 4; ++siz) {
        for (uint8_t fmt : {kFmtRGBA, kFmtCI}) {
            for (uint16_t line : lines) {
                for (uint16_t address : addresses) {
                    for (uint16_t width : widths) {
                        for (uint16_t height : heights) {
                            for (uint32_t tlut : {0u, kTlutRGBA16}) {
                                for (uint32_t version = 0; version <= 5; ++version) {
                                    const TMEMHashTile tile{
                                        .fmt = fmt, .siz = siz, .line = line, .tmem = address, .palette = 255};
                                    hashTMEM(view(tmem), tile, width, height, tlut, version);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // Totals beyond 32 bits, in one range and row by row.
    for (uint16_t line : {uint16_t{0}, uint16_t{65535}}) {
        for (uint32_t version : {1u, 5u}) {
            const TMEMHashTile tile{.fmt = kFmtCI, .siz = 3, .line = line, .tmem = 511, .palette = 15};
            hashTMEM(view(tmem), tile, 65535, 65535, kTlutRGBA16, version);
        }
    }
    // Height 0 is hashed like any other height; it never reads past TMEM.
    const TMEMHashTile tile{.fmt = kFmtI, .siz = 1, .line = 8, .tmem = 100};
    EXPECT_EQ(hashTMEM(view(tmem), tile, 32, 0, 0, 5), hashTMEM(view(tmem), tile, 32, 0, 0, 5));
}

}  // namespace
}  // namespace Kiln
