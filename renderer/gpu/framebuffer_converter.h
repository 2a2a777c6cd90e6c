// Moves a framebuffer's image between guest RAM and the GPU. RAM to GPU: the
// big-endian bytes of its rows go through an upload ring into a GPU buffer
// and are decoded into a pooled texture with a change mask, optionally
// compared with the previous upload (the count of differing pixels is read
// back at once). GPU to RAM: rows of a render target are encoded into the
// console's pixels in the newest upload buffer and copied into a CPU-readable
// read-back entry, which is copied out once the command list has run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_types.h"

namespace Kiln {

class CommandWorker;
class RenderTarget;
class ShaderLibrary;
struct PooledTexture;

// Bytes of a row of `width` pixels of pixel size `siz` (0..3: 4 to 32 bits).
inline uint32_t imageRowBytes(uint32_t width, uint8_t siz) { return (width << siz) >> 1; }

// The typed view of a framebuffer's bytes: R8_UINT for 4- and 8-bit pixels,
// R16_UINT for 16, R32_UINT for 32; UNKNOWN (no view) above.
rhi::RenderFormat framebufferViewFormat(uint8_t siz);

// One converted RAM image (or the target of a GPU-to-RAM conversion).
struct FramebufferUploadEntry {
    std::unique_ptr<rhi::RenderBuffer> buffer;
    std::unique_ptr<rhi::RenderBuffer> uploadBuffer;
    std::unique_ptr<rhi::RenderBufferFormattedView> view;
    std::unique_ptr<rhi::RenderBufferFormattedView> compareView;
    std::unique_ptr<rhi::RenderBufferFormattedView> outputView;
    std::unique_ptr<FbReadDescriptorSet> set;
    uint32_t capacity = 0;
    uint8_t viewSiz = 0;
    uint8_t compareViewSiz = 0;
    uint8_t outputViewSiz = 0;

    void release();
};

struct FramebufferReadbackEntry {
    std::unique_ptr<FbWriteOutputDescriptorSet> set;
    std::unique_ptr<rhi::RenderBuffer> readbackBuffer;
    uint32_t capacity = 0;
};

class FramebufferConverter {
public:
    FramebufferConverter() = default;
    FramebufferConverter(FramebufferConverter&&) = default;
    FramebufferConverter& operator=(FramebufferConverter&&) = default;

    // Records the RAM-to-GPU conversion of rows x imageRowBytes(width)
    // big-endian bytes into the pooled texture; returns the pixels that differ
    // from the previous upload when compared (the command list is then
    // submitted and waited for, and begun again), else width x rows.
    uint32_t convertRAM(CommandWorker* worker, PooledTexture* texture, uint32_t width, uint32_t rows, uint8_t siz,
                        uint8_t fmt, const uint8_t* bytes, bool noCompare, const ShaderLibrary* library);
    // Records the GPU-to-RAM conversion of rows [firstRow, endRow) of the
    // target into the next read-back entry.
    void convertTarget(CommandWorker* worker, RenderTarget* target, uint32_t width, uint32_t firstRow,
                       uint32_t endRow, uint8_t siz, uint8_t fmt, uint32_t ditherPattern, uint32_t ditherRandomSeed,
                       const ShaderLibrary* library);
    // Copies rows [firstRow, endRow) of the next filled read-back entry to the
    // destination and moves on; false (nothing copied) when none is left.
    bool copyReadback(uint32_t firstRow, uint32_t endRow, uint32_t width, uint8_t siz, uint8_t* destination);
    // Start of a frame: keeps the newest image at position 0 for comparison.
    void resetUploadRing();

    std::unique_ptr<rhi::RenderBuffer> counterBuffer;
    std::unique_ptr<rhi::RenderBuffer> counterReadback;
    std::unique_ptr<FbCounterDescriptorSet> counterSet;
    std::vector<FramebufferUploadEntry> uploads;
    std::vector<FramebufferReadbackEntry> readbacks;
    uint32_t uploadCursor = 0;
    uint32_t readbackCount = 0;
    uint32_t readbackCursor = 0;
};

}  // namespace Kiln
