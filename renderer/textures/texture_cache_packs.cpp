// Loading texture packs into the replacement map, saving the database of a
// pack loaded as a single folder, and making a texture from an image file.
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "renderer/base/log.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/textures/file_system_directory.h"
#include "renderer/textures/file_system_zip.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/textures/tmem_hash.h"

namespace Kiln {
namespace {

// Flushes a written file's data to the disk.
bool packSyncFileToDisk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

}  // namespace

bool TextureCache::loadReplacementDirectory(const ReplacementDirectory& directory) {
    return loadReplacementDirectories({directory});
}

bool TextureCache::loadReplacementDirectories(const std::vector<ReplacementDirectory>& list) {
    unloadReplacements();
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacements = textureMap.replacementMap;
    replacements.directories = list;

    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    std::vector<ReplacementResolvedPathMap> resolvedMaps;
    std::vector<uint32_t> hashVersionsOfPacks;
    std::vector<ReplacementStreamSet> streamSets;
    bool singleDirectory = false;
    for (const ReplacementDirectory& entry : list) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(entry.path, error);
        std::unique_ptr<FileSystem> fileSystem;
        if (std::filesystem::is_regular_file(status)) {
            fileSystem = FileSystemZip::create(entry.path, entry.zipBasePath);
            if (fileSystem == nullptr) {
                logMessage("Failed to load file system as a pack for replacements.\n");
                return false;
            }
        } else if (std::filesystem::is_directory(status)) {
            if (!std::filesystem::exists(entry.path, error)) {
                logMessage("Failed to load file system as a directory for replacements.\n");
                return false;
            }
            fileSystem = std::make_unique<FileSystemDirectory>(entry.path);
            singleDirectory = list.size() == 1;
        } else {
            logMessage("Failed to identify what type of filesystem the path is.\n");
            return false;
        }
        fileSystems.push_back(std::move(fileSystem));
        resolvedMaps.emplace_back();
        hashVersionsOfPacks.push_back(0);
        streamSets.emplace_back();
    }
    replacements.singleDirectory = singleDirectory;

    const bool withDevice = copyWorker != nullptr && loaderCommandList != nullptr;
    if (withDevice) loaderCommandList->begin();
    std::vector<uint8_t> fileBytes;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> lowMipUploads;
    std::set<uint32_t> versions;
    uint64_t lowMipBytes = 0;
    for (size_t i = fileSystems.size(); i-- > 0;) {
        const FileSystem& fileSystem = *fileSystems[i];
        const uint32_t packIndex = static_cast<uint32_t>(i);
        uint64_t size = fileSystem.getSize("kiln.json");
        if (size > 0) {
            fileBytes.resize(size);
            if (fileSystem.load("kiln.json", fileBytes.data(), fileBytes.size())) {
                try {
                    const nlohmann::json document = nlohmann::json::parse(fileBytes.begin(), fileBytes.end());
                    ReplacementDatabase database;
                    database.read(document);
                    if (database.config.hashVersion <= kCurrentTMEMHashVersion) {
                        hashVersionsOfPacks[i] = database.config.hashVersion;
                        versions.insert(database.config.hashVersion);
                        database.resolvePaths(fileSystem, packIndex, resolvedMaps[i], streamSets[i]);
                        if (singleDirectory) replacements.db = database;
                    }
                } catch (const std::exception& exception) {
                    logMessage("JSON parsing error: %s\n", exception.what());
                }
            }
        }
        size = fileSystem.getSize("kiln-low-mip-cache.bin");
        if (size > 0 && withDevice) {
            fileBytes.resize(size);
            if (fileSystem.load("kiln-low-mip-cache.bin", fileBytes.data(), fileBytes.size())) {
                lowMipUploads.emplace_back();
                if (!loadLowMipCache(copyWorker->device, loaderCommandList.get(), fileBytes.data(), size,
                                     lowMipUploads.back(), replacements.lowMipCacheTextures, lowMipBytes)) {
                    logMessage("Failed to load low mip cache.\n");
                }
            }
        }
    }
    if (withDevice) {
        loaderCommandList->end();
        if (!replacements.lowMipCacheTextures.empty()) {
            rhi::RenderCommandList* list = loaderCommandList.get();
            copyWorker->commandQueue->executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, loaderCommandFence.get());
            copyWorker->commandQueue->waitForCommandFence(loaderCommandFence.get());
            replacements.usedMemory += lowMipBytes;
            replacements.cachedMemory += lowMipBytes;
        }
    }
    replacements.hashVersions.assign(versions.begin(), versions.end());
    replacements.fileSystems = std::move(fileSystems);
    replacements.resolvedHashMaps = std::move(resolvedMaps);
    replacements.fileSystemHashVersions = std::move(hashVersionsOfPacks);
    replacements.fileSystemStreamSets = std::move(streamSets);
    replacements.fileSystemPendingChecks.clear();
    replacements.fileSystemPendingChecks.resize(replacements.fileSystems.size());

    bool pushed = false;
    {
        std::lock_guard<std::mutex> stackLock(streamDescStackMutex);
        if (!streamThreads.empty()) {
            for (size_t i = 0; i < replacements.fileSystemStreamSets.size(); ++i) {
                for (const std::string& path : replacements.fileSystemStreamSets[i]) {
                    streamDescStack.push_back({static_cast<uint32_t>(i), path, true});
                    pushed = true;
                }
            }
        }
    }
    if (pushed) {
        streamDescStackChanged.notify_all();
        waitForAllStreamThreads(false);
    }
    recheckReplacements(true, 0);
    return true;
}

bool TextureCache::saveReplacementDatabase() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    const ReplacementMap& replacements = textureMap.replacementMap;
    if (!replacements.singleDirectory || replacements.directories.empty()) return false;
    const std::filesystem::path& directory = replacements.directories.front().path;
    const std::filesystem::path target = directory / "kiln.json";
    const std::filesystem::path temporary = directory / "kiln.json.new";
    const std::filesystem::path backup = directory / "kiln.json.old";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.is_open() || !writeReplacementDatabase(replacements.db, file)) return false;
        file.flush();
        if (!file) return false;
    }
    // The new file reaches the disk before it replaces the old one, and the
    // old one is copied (not moved) aside, so kiln.json exists at every instant.
    if (!packSyncFileToDisk(temporary)) return false;
    std::error_code error;
    if (std::filesystem::exists(target, error)) {
        std::filesystem::copy_file(target, backup, std::filesystem::copy_options::overwrite_existing, error);
        if (error) return false;
    }
    std::filesystem::rename(temporary, target, error);
    return !error;
}

bool TextureCache::writeReplacementDatabase(const ReplacementDatabase& database, std::ostream& stream) {
    return Kiln::writeReplacementDatabase(database, stream);
}

}  // namespace Kiln
