// SHA-1 (FIPS 180-4).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

// The digest of the bytes as 40 lower-case hexadecimal digits.
std::string sha1_hex(std::span<const uint8_t> bytes);

// How the 64-byte blocks are compressed. Every engine gives the same digests;
// `best` (the default) takes the processor's SHA extensions when it has them
// and the portable code otherwise.
enum class Sha1Engine { best, portable, sha_extensions };

// Whether this processor has the SHA extensions (and the SSSE3 and SSE4.1
// instructions that go with them).
bool sha1_extensions_available();

// Makes sha1_hex use the engine from now on, in every thread. Returns false
// and changes nothing when the processor lacks the engine.
bool select_sha1_engine(Sha1Engine engine);

}  // namespace qv
