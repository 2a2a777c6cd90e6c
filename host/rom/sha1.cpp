#include "host/rom/sha1.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QV_SHA1_X86 1
#endif

namespace qv {
namespace {

using CompressBlocks = void (*)(uint32_t* h, const uint8_t* blocks, size_t count);

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t load_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void compress_portable(uint32_t* h, const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(blocks + 4 * i);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        auto step = [&](int t, uint32_t f, uint32_t k) {
            uint32_t wt;
            if (t < 16) {
                wt = w[t];
            } else {
                wt = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
                w[t & 15] = wt;
            }
            uint32_t temp = rotl(a, 5) + f + e + k + wt;
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = temp;
        };
        for (int t = 0; t < 20; ++t) step(t, (b & c) | (~b & d), 0x5A827999);
        for (int t = 20; t < 40; ++t) step(t, b ^ c ^ d, 0x6ED9EBA1);
        for (int t = 40; t < 60; ++t) step(t, (b & c) | (b & d) | (c & d), 0x8F1BBCDC);
        for (int t = 60; t < 80; ++t) step(t, b ^ c ^ d, 0xCA62C1D6);
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
}

#ifdef QV_SHA1_X86

// The SHA extensions work on four rounds at a time. `abcd` holds a, b, c, d
// (a in the top lane); `e_source` is abcd as it was before the previous four
// rounds, from which sha1nexte derives e; `first_e` is e plus the first four
// message words, for rounds 0 to 3. The message words live in four
// vectors of four words, w[g % 4] holding words 4g to 4g + 3.
#define QV_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))
#define QV_SHA_INLINE __attribute__((target("sha,ssse3,sse4.1"), always_inline)) inline

template <int G>
QV_SHA_INLINE void sha_rounds(__m128i& abcd, __m128i& e_source, __m128i (&w)[4], __m128i first_e) {
    if constexpr (G >= 4) {
        // Words 4G..4G+3 from those of groups G-4 to G-1.
        w[G % 4] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w[G % 4], w[(G + 1) % 4]), w[(G + 2) % 4]),
                                      w[(G + 3) % 4]);
    }
    __m128i e;
    if constexpr (G == 0) {
        e = first_e;
    } else {
        e = _mm_sha1nexte_epu32(e_source, w[G % 4]);
    }
    e_source = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, G / 5);
}

template <int... G>
QV_SHA_INLINE void sha_all_rounds(std::integer_sequence<int, G...>, __m128i& abcd, __m128i& e_source, __m128i (&w)[4],
                                  __m128i first_e) {
    (sha_rounds<G>(abcd, e_source, w, first_e), ...);
}

// A block's incoming e is kept as the pair (source, base) with
// e = sha1nexte(source, base): the previous block's final e is never formed
// on its own, and the next block's first four rounds take
// sha1nexte(source, base + w0) at once, which keeps one addition off the
// chain of dependent rounds from block to block. The first block starts from
// source 0, for which sha1nexte adds nothing.
QV_SHA_TARGET void compress_sha_extensions(uint32_t* h, const uint8_t* blocks, size_t count) {
    const __m128i byte_swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
    __m128i e_source = _mm_setzero_si128();
    __m128i e_base = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        __m128i w[4];
        for (int i = 0; i < 4; ++i) {
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byte_swap);
        }
        const __m128i abcd_before = abcd;
        const __m128i e_before = _mm_sha1nexte_epu32(e_source, e_base);
        const __m128i first_e = _mm_sha1nexte_epu32(e_source, _mm_add_epi32(e_base, w[0]));
        sha_all_rounds(std::make_integer_sequence<int, 20>{}, abcd, e_source, w, first_e);
        e_base = e_before;
        abcd = _mm_add_epi32(abcd, abcd_before);
    }
    const __m128i e = _mm_sha1nexte_epu32(e_source, e_base);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

#undef QV_SHA_TARGET
#undef QV_SHA_INLINE

bool detect_sha_extensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __get_cpuid(1, &a, &b, &c, &d);
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    __get_cpuid_count(7, 0, &a, &b, &c, &d);
    const bool sha = (b & bit_SHA) != 0;
    return ssse3 && sse41 && sha;
}

#else

// Other processors compress with the portable code only.
void compress_sha_extensions(uint32_t* h, const uint8_t* blocks, size_t count) { compress_portable(h, blocks, count); }
bool detect_sha_extensions() { return false; }

#endif

CompressBlocks best_engine() { return sha1_extensions_available() ? compress_sha_extensions : compress_portable; }

std::atomic<CompressBlocks>& engine() {
    static std::atomic<CompressBlocks> current{best_engine()};
    return current;
}

}  // namespace

bool sha1_extensions_available() {
    static const bool available = detect_sha_extensions();
    return available;
}

bool select_sha1_engine(Sha1Engine choice) {
    switch (choice) {
        case Sha1Engine::best:
            engine().store(best_engine());
            return true;
        case Sha1Engine::portable:
            engine().store(compress_portable);
            return true;
        case Sha1Engine::sha_extensions:
            if (!sha1_extensions_available()) return false;
            engine().store(compress_sha_extensions);
            return true;
    }
    return false;
}

std::string sha1_hex(std::span<const uint8_t> bytes) {
    const CompressBlocks compress = engine().load(std::memory_order_relaxed);
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const size_t whole = bytes.size() / 64;
    if (whole > 0) compress(h, bytes.data(), whole);

    // The last partial block, the 0x80 marker and the 64-bit bit length.
    uint8_t tail[128] = {};
    const size_t rest = bytes.size() - whole * 64;
    if (rest > 0) std::memcpy(tail, bytes.data() + whole * 64, rest);
    tail[rest] = 0x80;
    const size_t tail_size = rest + 1 + 8 <= 64 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    compress(h, tail, tail_size / 64);

    char text[41];
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", h[i]);
    return std::string(text, 40);
}

}  // namespace qv
