// The texture cache: the game's textures decoded from TMEM on the GPU by the
// "Kiln Texture" thread, their replacements from texture packs (loaded in a
// batch or streamed by the "Kiln Stream" threads), eviction of unused
// textures and the memory budget of the replacements.
//
// Lock order: textureMapMutex before uploadQueueMutex and before
// streamDescStackMutex. A cache built without workers (null) starts no thread
// and creates no GPU object: its table operations still work.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "renderer/rhi/render_types.h"
#include "renderer/shaders/gpu_layouts.h"
#include "renderer/textures/replacement_database.h"
#include "renderer/textures/replacement_directory.h"
#include "renderer/textures/texture_map.h"

namespace rhi {
class RenderBuffer;
class RenderCommandList;
class RenderCommandFence;
class RenderCommandSemaphore;
class RenderDevice;
}  // namespace rhi

namespace Kiln {

class CommandWorker;
class ShaderLibrary;
struct Texture;
struct TextureCopyDescriptorSet;

// One queued TMEM upload.
struct TextureUpload {
    uint64_t hash = 0;
    uint64_t creationFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;  // 0 none, 0x8000 RGBA16 palette, 0xC000 IA16 palette
    TileDescriptor loadTile;
    std::vector<uint8_t> bytesTMEM;  // 4096 bytes, or empty
    bool decodeTMEM = false;
};

// The cache state a frame's texture descriptors are bound from, copied under
// the cache's mutex.
struct TextureCacheSnapshot {
    std::vector<uint32_t> versions;  // per texture index
    std::vector<Texture*> textures;  // its size is the texture count
    std::vector<uint64_t> hashes;    // per texture index, 0 for a free one
    std::vector<Texture*> replacements;
    std::vector<uint32_t> freeSpaces;
    uint32_t version = 0;
    bool replacementsEnabled = false;
};

class TextureCache {
public:
    struct StreamDescription {
        uint32_t fileSystemIndex = 0;
        std::string relativePath;
        bool fromPreload = false;
    };
    struct StreamResult {
        Texture* texture = nullptr;
        uint32_t fileSystemIndex = 0;
        std::string relativePath;
        bool fromPreload = false;
    };
    struct ReplacementUse {
        uint64_t hash = 0;
        Texture* texture = nullptr;
        uint32_t shift = 0;
        bool trackUsage = false;
    };
    class StreamThread {
    public:
        explicit StreamThread(TextureCache* textureCache);
        ~StreamThread();
        StreamThread(const StreamThread&) = delete;
        StreamThread& operator=(const StreamThread&) = delete;
        void loop();

        std::unique_ptr<CommandWorker> worker;
        TextureCache* textureCache;
        std::thread thread;
        std::atomic<bool> running{false};
        std::unique_ptr<rhi::RenderBuffer> uploadResource;
    };

    TextureCache(CommandWorker* directWorker, CommandWorker* copyWorker, uint32_t streamThreadCount,
                 const ShaderLibrary* shaderLibrary);
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    virtual ~TextureCache();

    // Queues one TMEM upload (bytes copied when not null) for the upload thread.
    void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const void* bytes, int byteCount, uint32_t width,
                            uint32_t height, uint32_t tlut, const TileDescriptor& tile, bool decodeTMEM);
    // Blocks until every queued upload is registered.
    void waitForUploadQueue();
    // Marks the texture of the hash as used in the frame and writes its
    // index; false (index 0) when the cache holds none. Virtual, as is
    // getTexture, so that the framebuffer passes can be tested on a fake.
    virtual bool touchTexture(uint64_t hash, uint64_t frame, uint32_t& index);
    // touchTexture with everything the use finds; an unknown hash gives
    // false, index 0, scale (1, 1), not replaced, dimensions 0.
    virtual bool lookupTexture(uint64_t hash, uint64_t frame, uint32_t& index, std::array<float, 2>& textureScale,
                               std::array<float, 3>& textureDimensions, bool& textureReplaced, bool& hasMipmaps,
                               bool& shiftedByHalf);
    // Copies the state the framebuffer renderer binds its texture set from,
    // under textureMapMutex.
    virtual void snapshot(TextureCacheSnapshot& out);
    // The record at an index; null for a free slot or an index past the table.
    virtual Texture* getTexture(uint32_t index);
    // Evicts the textures not used recently; true when any went.
    bool evictUnused(uint64_t frame, std::vector<uint64_t>& evictedHashes);
    // While held, evicted textures stay alive.
    void holdEvictions();
    void releaseEvictions();
    // Whether a loaded replacement pack holds a texture for the hash.
    bool hasReplacement(uint64_t hash);
    void getMemoryStats(uint64_t& used, uint64_t& cached, uint64_t& limit);
    void setMemoryLimit(uint64_t limit);
    // The texture indices a frame can sample (the raster texture array's
    // slots less the fallback's): eviction keeps live textures below it.
    void setIndexLimit(uint32_t limit);
    uint64_t getAverageStreamMicroseconds();
    void unloadReplacements();
    void waitForAllStreamThreads(bool clearQueueImmediately);

    // Editing the database of a pack loaded as a single directory.
    void setReplacementDefaultOperation(uint32_t operation);
    void setReplacementDefaultShift(uint32_t shift);
    void removeUnusedDatabaseEntries();
    bool addReplacement(uint64_t hash, const std::string& relativePath, uint32_t shift);
    void setReplacementOperation(uint64_t hash, uint32_t operation);
    void setReplacementShift(uint64_t hash, uint32_t shift);
    void updateReplacement(uint64_t hash, const ReplacementTexture& texture);

    // Texture packs.
    bool loadReplacementDirectory(const ReplacementDirectory& directory);
    bool loadReplacementDirectories(const std::vector<ReplacementDirectory>& directories);
    bool saveReplacementDatabase();
    static bool writeReplacementDatabase(const ReplacementDatabase& database, std::ostream& stream);
    // A texture from a DDS or PNG file, its upload recorded on the list; null
    // when the bytes are neither or do not decode.
    static Texture* loadTextureFromBytes(rhi::RenderDevice* device, rhi::RenderCommandList* commandList,
                                         const std::vector<uint8_t>& fileBytes,
                                         std::unique_ptr<rhi::RenderBuffer>& uploadResource);
    bool loadLowMipCache(rhi::RenderDevice* device, rhi::RenderCommandList* commandList, const uint8_t* fileBytes,
                         uint64_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadResource,
                         std::unordered_map<std::string, ReplacementMap::LowMipCacheTexture>& lowMipCacheTextures,
                         uint64_t& totalMemory);

    // Replacement textures (DDS decoding and RGBA8 images).
    static rhi::RenderFormat toRenderFormat(uint32_t dxgiFormat);
    static bool setDDS(Texture* texture, rhi::RenderDevice* device, rhi::RenderCommandList* commandList,
                       const uint8_t* bytes, uint64_t byteCount, std::unique_ptr<rhi::RenderBuffer>& uploadResource);
    static void setRGBA32(Texture* texture, rhi::RenderDevice* device, rhi::RenderCommandList* commandList,
                          const uint8_t* bytes, uint32_t width, uint32_t height, uint32_t rowPitch,
                          std::unique_ptr<rhi::RenderBuffer>& uploadResource);
    static void copyRows(uint8_t* destination, uint32_t destinationPitch, const uint8_t* source, uint32_t sourcePitch,
                         uint32_t rowCount);

    // Upload thread (also callable on a cache without workers, for tests):
    // appends at most one check for the texture to the requests.
    void checkReplacement(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& tile,
                          const std::vector<uint8_t>& bytesTMEM, bool decodeTMEM,
                          std::vector<ReplacementResolvedPath>& requests, uint64_t onlyHash);
    // Queues checks for every live texture; callers hold textureMapMutex.
    void recheckReplacements(bool clearPendingChecks, uint64_t onlyHash);
    void uploadThreadLoop();

    const ShaderLibrary* shaderLibrary;
    std::vector<TextureUpload> textureUploadQueue;
    std::vector<ReplacementResolvedPath> replacementCheckQueue;
    std::vector<StreamResult> streamResultQueue;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> tmemUploadResources;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> replacementUploadResources;
    std::vector<std::unique_ptr<TextureCopyDescriptorSet>> descriptorSets;
    std::mutex uploadQueueMutex;
    std::condition_variable uploadQueueChanged;
    std::condition_variable uploadQueueFinished;
    std::thread uploadThread;
    std::atomic<bool> uploadThreadRunning{false};
    std::deque<StreamDescription> streamDescStack;
    std::mutex streamDescStackMutex;
    std::condition_variable streamDescStackChanged;
    int32_t streamDescStackActiveCount = 0;
    std::list<std::unique_ptr<StreamThread>> streamThreads;
    std::mutex streamPerformanceMutex;
    uint64_t streamLoadTimeTotal = 0;  // microseconds
    uint64_t streamLoadCount = 0;
    TextureMap textureMap;
    std::mutex textureMapMutex;
    CommandWorker* directWorker;
    CommandWorker* copyWorker;
    std::unique_ptr<rhi::RenderCommandList> loaderCommandList;
    std::unique_ptr<rhi::RenderCommandFence> loaderCommandFence;
    std::unique_ptr<rhi::RenderCommandSemaphore> tmemUploadSemaphore;
    std::mutex uploadResourcePoolMutex;
    int32_t lockCounter = 0;
    // Bumped by every unload, under both textureMapMutex and uploadQueueMutex:
    // a batch that saw another value drops what it took from the old packs.
    uint64_t replacementGeneration = 0;

    uint32_t streamThreadCount;
    // Flipped by the developer key F4; a plain byte, read only by the cache's own thread.
    uint8_t developerToggle = 0;

private:
    void registerStreamResults(std::vector<StreamResult>& results, std::vector<ReplacementResolvedPath>& checks,
                               std::vector<Texture*>& shaderReadTextures);
    void resolveChecks(const std::vector<ReplacementResolvedPath>& checks, std::vector<ReplacementUse>& uses,
                       std::vector<Texture*>& shaderReadTextures, rhi::RenderCommandList* copyList,
                       std::vector<uint8_t>& fileBuffer);
    void pushStreamRequest(uint32_t fileSystemIndex, const std::string& relativePath, bool fromPreload);
    // updateReplacement with textureMapMutex held.
    void storeReplacement(uint64_t hash, const ReplacementTexture& texture);
};

}  // namespace Kiln
