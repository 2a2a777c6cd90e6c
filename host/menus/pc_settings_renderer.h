// The menu overlay renderer: draws the published menu snapshot over every
// presented frame, as one batch of textured triangles in one draw call with
// one pipeline, one texture and one vertex buffer.
//
// It lives inside the renderer application through three hooks: init (the
// application's set-up, once the device exists) makes the GPU objects; draw
// (the presentation thread, once per presented frame, after the frame is
// composed into the swap-chain framebuffer) records the overlay; deinit (the
// application's end) waits for the device to idle and releases everything.
// The one instance is created on the thread that builds the renderer context,
// and is then touched only by the presentation thread until deinit.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "host/menus/menu_batch.h"
#include "host/menus/pc_settings_assets.h"
#include "renderer/rhi/render_types.h"

namespace rhi {
class RenderBuffer;
class RenderCommandList;
class RenderDescriptorSet;
class RenderDevice;
class RenderFramebuffer;
class RenderInterface;
class RenderPipeline;
class RenderPipelineLayout;
class RenderSampler;
class RenderShader;
class RenderTexture;
}  // namespace rhi

namespace qv {

// Frames that may still read a vertex buffer after it was written: the draw
// hook rotates through this many buffers, and a buffer it replaces is kept
// for this many later frames.
inline constexpr size_t kMenuFramesInFlight = 3;

struct PcSettingsRenderer {
    PcSettingsRenderer();
    ~PcSettingsRenderer();

    struct VertexBuffer {
        std::unique_ptr<rhi::RenderBuffer> buffer;
        uint64_t capacity = 0;  // bytes
    };
    // A buffer replaced by a bigger one, released once `release_frame` is reached.
    struct RetiredBuffer {
        std::unique_ptr<rhi::RenderBuffer> buffer;
        uint64_t release_frame = 0;
    };

    PcSettingsAssets assets;
    rhi::RenderDevice* device = nullptr;  // set by the init hook
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderSampler> sampler;
    std::unique_ptr<rhi::RenderDescriptorSet> descriptor_set;
    std::unique_ptr<rhi::RenderPipelineLayout> pipeline_layout;
    std::unique_ptr<rhi::RenderShader> vertex_shader;
    std::unique_ptr<rhi::RenderShader> pixel_shader;
    // One pipeline per target format, made on first use.
    std::map<rhi::RenderFormat, std::unique_ptr<rhi::RenderPipeline>> pipelines;
    std::array<VertexBuffer, kMenuFramesInFlight> vertex_buffers;
    std::vector<RetiredBuffer> retired_vertex_buffers;
    uint64_t frame = 0;  // presented frames drawn through the hook
};

// Makes the one renderer with a copy of the assets and registers its hooks
// with the renderer application. Throws std::logic_error "PC settings renderer
// already initialized" while one exists and std::invalid_argument "PC settings
// font atlas is incomplete" when the atlas is not exactly 0x38000 bytes.
void init_pc_settings_renderer(const PcSettingsAssets& assets);

// The renderer context's overlay step: the assets from the ROM and the code
// segment (guest byte order), then the renderer.
void init_original_pc_settings_overlay(std::span<const uint8_t> rom, std::span<const uint8_t> code);

// Hands the overlay to the renderer context (built before the renderer's
// set-up) and the main loop (which publishes through it), keeping the other
// menu hooks as installed.
void install_pc_settings_overlay();

// The three hooks. The init hook throws std::runtime_error "Unsupported PC
// settings shader format" for a device that does not take SPIR-V, and names
// any GPU object it cannot make. Draw and deinit do nothing without a renderer.
void create_pc_settings_gpu_resources(rhi::RenderInterface* render_interface, rhi::RenderDevice* device);
void draw_pc_settings_overlay(rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer);
void destroy_pc_settings_renderer();

// The one renderer, or null.
PcSettingsRenderer* pc_settings_renderer();

// Records one batch into the framebuffer (one frame of the draw hook once the
// page is built): a vertex buffer of this frame's slot, grown to twice the
// need when too small, then one draw. Nothing for an empty batch.
void record_menu_batch(PcSettingsRenderer& renderer, rhi::RenderCommandList* list,
                       rhi::RenderFramebuffer* framebuffer, const MenuBatch& batch);

}  // namespace qv
