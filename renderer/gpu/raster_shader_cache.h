// The raster shaders that draw the game's triangles: the uber shader, the
// compile queue of specialised shaders and their compile threads ("Kiln
// Shader", idle priority).
//
// A description moves from new to submitted (its hash in the submitted set,
// the description queued), to being compiled, to compiled (in the map). A
// build that fails prints one line with the hash and marks the hash failed:
// it is not tried again until `clear`, and its draws keep the uber pipeline.
//
// On a GPU a draw whose shader is not built yet takes the uber shader, and
// the compiles run at idle priority beside the frames. On a device that draws
// on the host's processors both cost the same processors, and the uber
// shader costs far more there (its pixels, and the device's compile of it
// for every pipeline state it meets): a draw waits for its own shader, whose
// compile then runs at normal priority.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "renderer/gpu/shader_compiler.h"
#include "renderer/pipelines/raster_shader.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "renderer/rhi/render_types.h"
#include "renderer/shaders/embedded_shaders.h"
#include "renderer/shaders/gpu_layouts.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

class ShaderLibrary;

// How draws meet their specialised shader (see above).
enum class SpecializedDraws { uberUntilBuilt, waitForBuild };

class RasterShaderCache {
public:
    RasterShaderCache(uint32_t compileThreadCount, uint32_t uberThreadCount,
                      SpecializedDraws draws = SpecializedDraws::uberUntilBuilt);
    // Stops and joins the compile threads; a description still queued is dropped.
    ~RasterShaderCache();
    RasterShaderCache(const RasterShaderCache&) = delete;
    RasterShaderCache& operator=(const RasterShaderCache&) = delete;

    // Builds a new uber shader (then destroys the previous one) and, for
    // SPIR-V, loads the specialisers from the embedded modules.
    void setup(rhi::RenderDevice* device, rhi::RenderShaderFormat shaderFormat, const ShaderLibrary* shaderLibrary,
               const rhi::RenderMultisampling& multisampling);
    // The six modules in RasterSpecializers order; the embedded ones by default.
    void loadSpecializers();
    void loadSpecializers(std::span<const EmbeddedShader, RasterSpecializers::Count> modules);

    RasterShaderUber* getUber();
    // Queues a specialised shader for the description unless its hash was seen.
    void submit(const ShaderDescription& description);
    // The compiled shader of the description's hash; none until it is compiled.
    RasterShader* getSpecialized(const ShaderDescription& description);
    // The shader a draw of the description takes: the compiled one, waited
    // for with SpecializedDraws::waitForBuild while the description is queued
    // or being built; none (the uber shader) when it is not compiled, its
    // build failed, or it is not queued (never submitted, or discarded).
    RasterShader* shaderForDraw(const ShaderDescription& description);
    SpecializedDraws specializedDraws() const { return draws_; }
    uint32_t specializedShaderCount();
    // Whether the build of the description's hash failed.
    bool failed(const ShaderDescription& description);
    // Empties the compiled shaders (and their pipelines), the submitted set and
    // the failed hashes.
    void clear();
    // Empties the compile queue and waits until no compile thread is busy.
    void discardPendingAndWait();
    // Waits until the queue is empty and no compile thread is busy.
    void waitUntilIdle();
    // Descriptions queued and not yet taken by a compile thread.
    uint32_t pendingShaderCount();

    rhi::RenderDevice* device = nullptr;
    rhi::RenderShaderFormat shaderFormat = rhi::RenderShaderFormat::UNKNOWN;
    rhi::RenderMultisampling multisampling;
    bool usesHDR = false;
    uint32_t compileThreadCount;
    uint32_t uberThreadCount;

private:
    struct CompileThread {
        std::thread thread;
        std::atomic<bool> running{true};
    };

    void compileThreadLoop(CompileThread* self);
    void build(const ShaderDescription& description);
    // One pending entry less for each description (built, failed or
    // discarded); wakes the draws waiting for them.
    void forgetPending(const std::deque<ShaderDescription>& descriptions);

    std::unique_ptr<RasterShaderUber> uber_;
    std::unique_ptr<RasterSpecializers> specializers_;
    std::unique_ptr<ShaderCompiler> compiler_;

    std::mutex queueMutex_;
    std::condition_variable queueCondition_;  // a description queued, or a thread told to stop
    std::condition_variable idleCondition_;   // a compile thread waits for work
    std::deque<ShaderDescription> queue_;
    int32_t notWaitingCount_;

    std::mutex submittedMutex_;
    std::unordered_set<uint64_t> submitted_;

    const SpecializedDraws draws_;

    std::mutex compiledMutex_;
    std::condition_variable compiledCondition_;  // a queued description's build ended, or it was discarded
    std::unordered_map<uint64_t, std::unique_ptr<RasterShader>> compiled_;
    std::unordered_set<uint64_t> failed_;
    // The hashes queued or being built, one entry per queued description.
    std::unordered_multiset<uint64_t> pending_;

    std::vector<std::unique_ptr<CompileThread>> threads_;
};

}  // namespace Kiln
