#include "renderer/gpu/raster_shader_cache.h"

#include <exception>
#include <stdexcept>

#include "renderer/base/log.h"
#include "renderer/base/thread_utilities.h"
#include "renderer/pipelines/shader_library.h"

namespace Kiln {

namespace {

namespace Shaders = EmbeddedShaders;

const std::array<EmbeddedShader, RasterSpecializers::Count>& embeddedRasterModules() {
    static const std::array<EmbeddedShader, RasterSpecializers::Count> modules = {
        Shaders::raster_vs_vert,      Shaders::raster_vs_flat_vert,      Shaders::raster_ps_frag,
        Shaders::raster_ps_ms_frag,   Shaders::raster_ps_flat_frag,      Shaders::raster_ps_flat_ms_frag};
    return modules;
}

}  // namespace

RasterShaderCache::RasterShaderCache(uint32_t compileThreadCount, uint32_t uberThreadCount, SpecializedDraws draws)
    : compileThreadCount(compileThreadCount),
      uberThreadCount(uberThreadCount),
      compiler_(std::make_unique<ShaderCompiler>()),
      notWaitingCount_(static_cast<int32_t>(compileThreadCount)),
      draws_(draws) {
    for (uint32_t i = 0; i < compileThreadCount; ++i) {
        threads_.push_back(std::make_unique<CompileThread>());
        CompileThread* thread = threads_.back().get();
        thread->thread = std::thread(&RasterShaderCache::compileThreadLoop, this, thread);
    }
}

RasterShaderCache::~RasterShaderCache() {
    for (const std::unique_ptr<CompileThread>& thread : threads_) {
        thread->running.exchange(false);
        {
            // Under the lock, so that a thread between its check and its wait
            // cannot miss the wake-up.
            std::lock_guard lock(queueMutex_);
        }
        queueCondition_.notify_all();
        thread->thread.join();
    }
    threads_.clear();
    compiler_.reset();
    compiled_.clear();
    submitted_.clear();
    queue_.clear();
    specializers_.reset();
    uber_.reset();
}

void RasterShaderCache::setup(rhi::RenderDevice* renderDevice, rhi::RenderShaderFormat format,
                              const ShaderLibrary* shaderLibrary, const rhi::RenderMultisampling& description) {
    device = renderDevice;
    shaderFormat = format;
    multisampling = description;
    auto previous = std::move(uber_);
    uber_ = std::make_unique<RasterShaderUber>(device, shaderFormat, multisampling, shaderLibrary, uberThreadCount,
                                               rasterTextureArraySize(device));
    previous.reset();
    usesHDR = shaderLibrary->usesHDR;
    if (shaderFormat == rhi::RenderShaderFormat::SPIRV) loadSpecializers();
}

void RasterShaderCache::loadSpecializers() { loadSpecializers(embeddedRasterModules()); }

void RasterShaderCache::loadSpecializers(std::span<const EmbeddedShader, RasterSpecializers::Count> modules) {
    auto specializers = std::make_unique<RasterSpecializers>();
    for (uint32_t i = 0; i < RasterSpecializers::Count; ++i) {
        // A module that cannot be prepared fails each build that uses it.
        specializers->modules[i].parse(modules[i].words, modules[i].size);
    }
    specializers_ = std::move(specializers);
}

RasterShaderUber* RasterShaderCache::getUber() { return uber_.get(); }

void RasterShaderCache::submit(const ShaderDescription& description) {
    const uint64_t hash = shaderDescriptionHash(description);
    {
        std::lock_guard lock(submittedMutex_);
        if (!submitted_.insert(hash).second) return;
    }
    {
        std::lock_guard lock(compiledMutex_);
        pending_.insert(hash);
    }
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(description);
    }
    queueCondition_.notify_all();
}

RasterShader* RasterShaderCache::getSpecialized(const ShaderDescription& description) {
    const uint64_t hash = shaderDescriptionHash(description);
    std::lock_guard lock(compiledMutex_);
    auto it = compiled_.find(hash);
    return it == compiled_.end() ? nullptr : it->second.get();
}

RasterShader* RasterShaderCache::shaderForDraw(const ShaderDescription& description) {
    if (draws_ == SpecializedDraws::uberUntilBuilt) return getSpecialized(description);
    const uint64_t hash = shaderDescriptionHash(description);
    std::unique_lock lock(compiledMutex_);
    compiledCondition_.wait(lock, [&] { return compiled_.count(hash) != 0 || pending_.count(hash) == 0; });
    auto it = compiled_.find(hash);
    return it == compiled_.end() ? nullptr : it->second.get();
}

uint32_t RasterShaderCache::specializedShaderCount() {
    std::lock_guard lock(compiledMutex_);
    return static_cast<uint32_t>(compiled_.size());
}

bool RasterShaderCache::failed(const ShaderDescription& description) {
    const uint64_t hash = shaderDescriptionHash(description);
    std::lock_guard lock(compiledMutex_);
    return failed_.count(hash) != 0;
}

void RasterShaderCache::clear() {
    {
        std::lock_guard lock(compiledMutex_);
        compiled_.clear();
        failed_.clear();
    }
    std::lock_guard lock(submittedMutex_);
    submitted_.clear();
}

void RasterShaderCache::discardPendingAndWait() {
    std::deque<ShaderDescription> discarded;
    {
        std::unique_lock lock(queueMutex_);
        discarded.swap(queue_);
        idleCondition_.wait(lock, [this] { return notWaitingCount_ <= 0; });
    }
    forgetPending(discarded);
}

void RasterShaderCache::forgetPending(const std::deque<ShaderDescription>& descriptions) {
    if (descriptions.empty()) return;
    {
        std::lock_guard lock(compiledMutex_);
        for (const ShaderDescription& description : descriptions) {
            const auto it = pending_.find(shaderDescriptionHash(description));
            if (it != pending_.end()) pending_.erase(it);
        }
    }
    compiledCondition_.notify_all();
}

void RasterShaderCache::waitUntilIdle() {
    std::unique_lock lock(queueMutex_);
    idleCondition_.wait(lock, [this] { return queue_.empty() && notWaitingCount_ <= 0; });
}

uint32_t RasterShaderCache::pendingShaderCount() {
    std::lock_guard lock(queueMutex_);
    return static_cast<uint32_t>(queue_.size());
}

void RasterShaderCache::compileThreadLoop(CompileThread* self) {
    applyThreadName("Kiln Shader");
    applyThreadPriority(draws_ == SpecializedDraws::waitForBuild ? ThreadPriority::Normal : ThreadPriority::Idle);
    while (self->running) {
        ShaderDescription description;
        bool haveDescription = false;
        {
            std::unique_lock lock(queueMutex_);
            notWaitingCount_ -= 1;
            idleCondition_.notify_all();
            queueCondition_.wait(lock, [&] { return !self->running || !queue_.empty(); });
            notWaitingCount_ += 1;
            if (!queue_.empty()) {
                description = queue_.front();
                queue_.pop_front();
                haveDescription = true;
            }
        }
        if (haveDescription) {
            build(description);
            forgetPending({description});
        }
    }
}

void RasterShaderCache::build(const ShaderDescription& description) {
    const uint64_t hash = shaderDescriptionHash(description);
    try {
        if (uber_ == nullptr) throw std::runtime_error("the cache is not set up");
        auto shader = std::make_unique<RasterShader>(device, description, uber_->pipelineLayout.get(), shaderFormat,
                                                     multisampling, compiler_.get(), specializers_.get(),
                                                     uber_->textureArraySize);
        std::lock_guard lock(compiledMutex_);
        compiled_[hash] = std::move(shader);
    } catch (const std::exception& error) {
        logMessage("Raster shader %016llX was not built and keeps the uber shader: %s\n",
                   static_cast<unsigned long long>(hash), error.what());
        std::lock_guard lock(compiledMutex_);
        failed_.insert(hash);
    }
}

}  // namespace Kiln
