// Checks of a captured WAV file's bytes for the audio tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

inline uint32_t wav_le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// Checks the header of a complete 16-bit stereo file holding `data_bytes` of samples at `rate`.
inline void expect_wav(const std::vector<uint8_t>& bytes, uint32_t rate, uint32_t data_bytes) {
    ASSERT_EQ(bytes.size(), 44u + data_bytes);
    const std::string text(bytes.begin(), bytes.begin() + 44);
    EXPECT_EQ(text.substr(0, 4), "RIFF");
    EXPECT_EQ(wav_le32(bytes, 4), data_bytes + 36);
    EXPECT_EQ(text.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav_le32(bytes, 16), 16u);
    EXPECT_EQ(wav_le32(bytes, 20), 0x00020001u);  // PCM, 2 channels
    EXPECT_EQ(wav_le32(bytes, 24), rate);
    EXPECT_EQ(wav_le32(bytes, 28), rate * 4);
    EXPECT_EQ(wav_le32(bytes, 32), 0x00100004u);  // 4 bytes per frame, 16 bits
    EXPECT_EQ(text.substr(36, 4), "data");
    EXPECT_EQ(wav_le32(bytes, 40), data_bytes);
}

}  // namespace qv::test
