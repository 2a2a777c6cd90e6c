// The texture cache: the game's textures decoded from TMEM on the GPU, their
// replacements from texture packs, streaming and eviction.
//
// What is built so far: the links the constructor is given, the memory
// budget and the developer switch. The upload and stream threads come with
// the cache itself; until then none is started.
#pragma once

#include <cstdint>
#include <vector>

namespace Kiln {

class CommandWorker;
class ShaderLibrary;
struct Texture;

// What a lookup of a texture hash answers.
struct TextureLookup {
    bool found = false;
    uint32_t textureIndex = 0;
    float texcoordScale[2] = {1.0f, 1.0f};
    float dimensions[3] = {0.0f, 0.0f, 0.0f};
    bool hasReplacement = false;
    bool flag4 = false;  // copied into GPU tile flag bits 4 and 5
    bool flag5 = false;
};

// The cache state a frame's texture descriptors are bound from, copied under
// the cache's mutex.
struct TextureCacheSnapshot {
    std::vector<uint32_t> versions;  // per texture index
    std::vector<Texture*> textures;
    std::vector<Texture*> replacements;
    std::vector<uint32_t> freeIndices;
    uint32_t version = 0;
    bool replacementsEnabled = false;
};

class TextureCache {
public:
    TextureCache(CommandWorker* directWorker, CommandWorker* copyWorker, uint32_t streamThreadCount,
                 const ShaderLibrary* shaderLibrary);
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    virtual ~TextureCache() = default;

    void setMemoryLimit(uint64_t limit) { memoryLimit = limit; }
    // Blocks until the upload queue is empty.
    void waitForUploadQueue();
    // While held, evicted textures stay alive.
    void holdEvictions();
    void releaseEvictions();
    // Evicts the textures not used recently; true when any went.
    bool evictUnused(uint64_t frame, std::vector<uint64_t>& evictedHashes);
    // Whether a loaded replacement pack holds a texture for the hash.
    bool hasReplacement(uint64_t hash);
    // Marks the texture of the hash as used in the frame and writes its
    // index; false (index untouched) when the cache holds none. Virtual, as
    // is getTexture, so that the framebuffer passes can be tested on a fake.
    virtual bool touchTexture(uint64_t hash, uint64_t frame, uint32_t& index);
    // The record at an index from a successful touchTexture; none for a
    // free slot. Its textures are readable by shaders (shader-read layout).
    virtual Texture* getTexture(uint32_t index);
    // Marks the texture of the hash as used in the frame and answers where
    // and how the shaders sample it.
    virtual TextureLookup lookupTexture(uint64_t hash, uint64_t frame);
    // Copies the state the framebuffer renderer binds from, under the cache's mutex.
    virtual void snapshot(TextureCacheSnapshot& out);

    const ShaderLibrary* shaderLibrary;
    CommandWorker* directWorker;
    CommandWorker* copyWorker;
    uint32_t streamThreadCount;
    uint64_t memoryLimit = 0;  // budget of the cached textures, bytes
    // Flipped by the developer key F4; a plain byte, read only by the cache's own thread.
    uint8_t developerToggle = 0;
};

}  // namespace Kiln
