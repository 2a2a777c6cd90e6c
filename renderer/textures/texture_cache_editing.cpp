// Editing the replacement database of a pack loaded as a single folder: the
// defaults, single entries and new replacements change the editable copy and
// the first pack's resolved table, and queue checks so that the live textures
// show the result with the upload thread's next batch.
#include <algorithm>
#include <memory>
#include <vector>

#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"

namespace Kiln {
namespace {

// Values the database can hold and write back; anything else would be saved
// as another value. A default of Auto would resolve to Auto.
bool editingOperationValid(uint32_t operation, bool asDefault) {
    return operation < (asDefault ? 3u : 4u);
}

bool editingShiftValid(uint32_t shift, bool asDefault) { return shift < (asDefault ? 2u : 3u); }

}  // namespace

void TextureCache::setReplacementDefaultOperation(uint32_t operation) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacements = textureMap.replacementMap;
    if (!replacements.singleDirectory || !editingOperationValid(operation, true)) return;
    replacements.db.config.defaultOperation = static_cast<ReplacementOperation>(operation);
    if (!replacements.resolvedHashMaps.empty()) replacements.db.reapplyOperationFilters(replacements.resolvedHashMaps[0]);
    recheckReplacements(false, 0);
}

void TextureCache::setReplacementDefaultShift(uint32_t shift) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacements = textureMap.replacementMap;
    if (!replacements.singleDirectory || !editingShiftValid(shift, true)) return;
    replacements.db.config.defaultShift = static_cast<ReplacementShift>(shift);
    if (!replacements.resolvedHashMaps.empty()) replacements.db.reapplyShiftFilters(replacements.resolvedHashMaps[0]);
    recheckReplacements(false, 0);
}

void TextureCache::removeUnusedDatabaseEntries() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacements = textureMap.replacementMap;
    if (!replacements.singleDirectory) return;
    const ReplacementResolvedPathMap* resolved =
        replacements.resolvedHashMaps.empty() ? nullptr : &replacements.resolvedHashMaps[0];
    std::vector<ReplacementTexture>& textures = replacements.db.textures;
    // An entry without a path stays when its automatic path found a file.
    std::erase_if(textures, [resolved](const ReplacementTexture& texture) {
        if (!texture.path.empty()) return false;
        if (resolved == nullptr) return true;
        auto found = resolved->find(ReplacementDatabase::stringToHash(texture.hashes.kiln));
        return found == resolved->end() || found->second.relativePath.empty();
    });
    replacements.db.buildHashMaps();
}

bool TextureCache::addReplacement(uint64_t hash, const std::string& relativePath, uint32_t shift) {
    waitForAllStreamThreads(false);
    waitForUploadQueue();
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacements = textureMap.replacementMap;
    if (!replacements.singleDirectory || replacements.fileSystems.empty() || replacements.fileSystems[0] == nullptr ||
        !editingShiftValid(shift, false)) {
        return false;
    }
    std::string path = relativePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    // The database could not find a file outside the folder again once saved.
    if (path.empty() || ReplacementDatabase::leavesPack(path)) return false;
    const FileSystem& fileSystem = *replacements.fileSystems[0];
    // Read through the '/'-separated path: a backslash names no folder here.
    const uint64_t size = fileSystem.getSize(path);
    if (size == 0) return false;
    std::vector<uint8_t> fileBytes(size);
    if (!fileSystem.load(path, fileBytes.data(), fileBytes.size())) return false;

    Texture* texture = replacements.getFromRelativePath(0, path);
    const bool newTexture = texture == nullptr;
    if (newTexture) {
        if (copyWorker == nullptr || loaderCommandList == nullptr) return false;
        std::unique_ptr<rhi::RenderBuffer> uploadResource;
        loaderCommandList->begin();
        texture = loadTextureFromBytes(copyWorker->device, loaderCommandList.get(), fileBytes, uploadResource);
        loaderCommandList->end();
        if (texture == nullptr) return false;
        rhi::RenderCommandList* list = loaderCommandList.get();
        copyWorker->commandQueue->executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, loaderCommandFence.get());
        copyWorker->commandQueue->waitForCommandFence(loaderCommandFence.get());
    }

    ReplacementTexture entry;
    entry.path = ReplacementDatabase::removeKnownExtension(path);
    entry.hashes.kiln = ReplacementDatabase::hashToString(hash);
    entry.operation = ReplacementOperation::Auto;
    entry.shift = static_cast<ReplacementShift>(shift);
    replacements.db.addReplacement(entry);

    // Resolved against the file's own path, as a load of the saved database
    // resolves it, so that filters on the extension apply alike.
    ReplacementResolvedPath record;
    record.fileSystemIndex = 0;
    record.hash = hash;
    record.relativePath = path;
    record.operation = replacements.db.resolveOperation(path, ReplacementOperation::Auto);
    record.declaredOperation = ReplacementOperation::Auto;
    record.shift = replacements.db.resolveShift(path, entry.shift);
    record.declaredShift = entry.shift;
    replacements.resolvedHashMaps[0][hash] = record;

    {
        std::lock_guard<std::mutex> queueLock(uploadQueueMutex);
        if (newTexture) {
            // The upload thread registers the texture, then runs the check
            // waiting for it in the same batch.
            streamResultQueue.push_back({texture, 0, path, false});
            if (!replacements.fileSystemPendingChecks.empty()) {
                replacements.fileSystemPendingChecks[0].emplace(path, record);
            }
        } else {
            replacementCheckQueue.push_back(record);
        }
    }
    uploadQueueChanged.notify_all();
    return true;
}

void TextureCache::setReplacementOperation(uint64_t hash, uint32_t operation) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacements = textureMap.replacementMap;
    if (!replacements.singleDirectory || !editingOperationValid(operation, false)) return;
    ReplacementTexture entry = replacements.db.getReplacement(hash);
    if (entry.hashes.kiln.empty()) return;
    entry.operation = static_cast<ReplacementOperation>(operation);
    storeReplacement(hash, entry);
}

void TextureCache::setReplacementShift(uint64_t hash, uint32_t shift) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacements = textureMap.replacementMap;
    if (!replacements.singleDirectory || !editingShiftValid(shift, false)) return;
    ReplacementTexture entry = replacements.db.getReplacement(hash);
    if (entry.hashes.kiln.empty()) return;
    entry.shift = static_cast<ReplacementShift>(shift);
    storeReplacement(hash, entry);
}

void TextureCache::updateReplacement(uint64_t hash, const ReplacementTexture& texture) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    if (!textureMap.replacementMap.singleDirectory) return;
    storeReplacement(hash, texture);
}

void TextureCache::storeReplacement(uint64_t hash, const ReplacementTexture& texture) {
    ReplacementMap& replacements = textureMap.replacementMap;
    replacements.db.addReplacement(texture);
    if (replacements.resolvedHashMaps.empty()) return;
    auto found = replacements.resolvedHashMaps[0].find(hash);
    if (found == replacements.resolvedHashMaps[0].end()) return;
    ReplacementResolvedPath& record = found->second;
    record.declaredOperation = texture.operation;
    record.declaredShift = texture.shift;
    record.operation = replacements.db.resolveOperation(record.relativePath, record.declaredOperation);
    record.shift = replacements.db.resolveShift(record.relativePath, record.declaredShift);
    recheckReplacements(false, hash);
}

}  // namespace Kiln
