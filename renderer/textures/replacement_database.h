// The replacement database "kiln.json" of a texture pack: which image replaces
// which texture (by its 64-bit hash), how each image is loaded and whether its
// size is shifted, with pack-wide defaults and wildcard filters for both.
// resolvePaths turns a database and its pack's files into the table of
// resolved replacement paths the texture cache uses.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kiln {

class FileSystem;

// Auto takes the value from the filters and the defaults.
enum class ReplacementOperation : uint32_t { Preload = 0, Stream = 1, Stall = 2, Auto = 3 };
enum class ReplacementShift : uint32_t { None = 0, Half = 1, Auto = 2 };
// How an image is found when a texture names no path: by the kiln hash as the
// file name ("<hash>.png") or by the rice hash between '#' and the last '_'.
enum class ReplacementAutoPath : uint32_t { Kiln = 0, Rice = 1 };

struct ReplacementConfiguration {
    ReplacementAutoPath autoPath = ReplacementAutoPath::Kiln;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    uint32_t configurationVersion = 3;
    uint32_t hashVersion = 5;  // the texture hash version the pack's hashes were made with
};

struct ReplacementHashes {
    std::string kiln;  // hexadecimal text of the 64-bit texture hash
    std::string rice;  // opaque, used only for automatic paths
};

struct ReplacementTexture {
    std::string path;  // relative to the pack root, may be empty
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
};

struct ReplacementOperationFilter {
    std::string wildcard;
    ReplacementOperation operation = ReplacementOperation::Stream;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;
};

// One replaceable texture of a loaded pack. The small fields come first, so
// that a lookup finds them in the map node's first cache line.
struct ReplacementResolvedPath {
    uint32_t fileSystemIndex = 0;                                   // the pack's position in the loaded pack list
    ReplacementOperation operation = ReplacementOperation::Stream;  // resolved, never Auto
    ReplacementOperation declaredOperation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::None;  // resolved, never Auto
    ReplacementShift declaredShift = ReplacementShift::Auto;
    uint64_t hash = 0;
    std::string relativePath;  // forward slashes
};

// Resolved replacements of one pack by texture hash, and the paths of one pack
// already requested for streaming.
using ReplacementResolvedPathMap = std::unordered_map<uint64_t, ReplacementResolvedPath>;
using ReplacementStreamSet = std::unordered_set<std::string>;

class ReplacementDatabase {
public:
    // Replaces the whole database with the document's content (every key
    // optional; see the defaults in the source). Raises the JSON library's
    // type error on a value of the wrong type. The result is held as
    // configuration version 3.
    void read(const nlohmann::json& document);
    // The document with keys in lexicographic order.
    nlohmann::json write() const;

    // Stores the texture under its kiln hash: overwrites the texture already
    // there, else appends it. Returns its index.
    uint32_t addReplacement(const ReplacementTexture& texture);
    void buildHashMaps();
    // A copy of the texture for the hash, or an empty texture.
    ReplacementTexture getReplacement(uint64_t hash) const;

    ReplacementOperation resolveOperation(const std::string& path, ReplacementOperation operation) const;
    ReplacementShift resolveShift(const std::string& path, ReplacementShift shift) const;
    void reapplyOperationFilters(ReplacementResolvedPathMap& resolvedPaths) const;
    void reapplyShiftFilters(ReplacementResolvedPathMap& resolvedPaths) const;

    // Fills the map with every texture whose image exists in the pack (the
    // first texture of a hash wins) and adds the paths that resolve to Preload
    // to the stream set. A path written in the database is tried with ".dds",
    // then ".png"; an absolute path or one that leaves the pack ("..") is
    // refused. May raise file-system errors while listing the pack.
    void resolvePaths(const FileSystem& fileSystem, uint32_t fileSystemIndex, ReplacementResolvedPathMap& resolvedPaths,
                      ReplacementStreamSet& streamSet) const;

    // Whether a '/'-separated path is absolute or climbs out of the pack root ("..").
    static bool leavesPack(const std::string& path);
    // 16 lower-case hexadecimal digits.
    static std::string hashToString(uint64_t hash);
    // Leading white space and a "0x" prefix allowed, then hexadecimal digits up
    // to the first other character; 0 without digits, the largest value when
    // the number does not fit.
    static uint64_t stringToHash(std::string_view text);
    // The path without a final ".dds" or ".png" (any case).
    static std::string removeKnownExtension(const std::string& path);

    ReplacementConfiguration config;
    std::vector<ReplacementTexture> textures;
    std::vector<ReplacementOperationFilter> operationFilters;
    std::vector<ReplacementShiftFilter> shiftFilters;
    std::vector<std::string> extraFiles;                 // kept and written back unchanged
    std::unordered_map<uint64_t, uint32_t> tableHashes;  // kiln hash -> index into textures
};

// Whether the whole path matches the pattern ('?' one byte, '*' any run of
// bytes; case-sensitive).
bool wildcardMatch(std::string_view pattern, std::string_view path);

// Writes the database's document pretty-printed with 4 spaces and a final line
// break. False when the stream fails or the document cannot be written (then
// "JSON writing error: %s\n" is logged).
bool writeReplacementDatabase(const ReplacementDatabase& database, std::ostream& stream);

}  // namespace Kiln
