#include "host/menus/pc_settings_renderer.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "host/menus/menu_pages.h"
#include "host/menus/menu_snapshot.h"
#include "host/menus/menu_texture.h"
#include "host/render/menu_hooks.h"
#include "renderer/base/log.h"
#include "renderer/frame/draw_hooks.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_interface.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_sampler.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/rhi/render_sync.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/shaders/embedded_shaders.h"

namespace qv {
namespace {

using namespace rhi;

constexpr RenderFormat kTextureFormat = RenderFormat::R8G8B8A8_UNORM;
constexpr RenderFormat kPresentFormat = RenderFormat::B8G8R8A8_UNORM;  // made with the other objects
constexpr uint32_t kVertexStride = sizeof(MenuVertex);
constexpr uint32_t kScreenPushBytes = 8;  // float2 extent
constexpr const char* kShaderEntry = "main";

std::unique_ptr<PcSettingsRenderer> instance;

template <class Object>
std::unique_ptr<Object> required(std::unique_ptr<Object> object, const char* what) {
    if (object == nullptr) throw std::runtime_error(std::string("Cannot create the PC settings ") + what);
    return object;
}

const RenderDescriptorRange kSetRanges[] = {
    {RenderDescriptorRangeType::TEXTURE, 1, 0, nullptr},
    {RenderDescriptorRangeType::SAMPLER, 1, 1, nullptr},
};
const RenderDescriptorSetDesc kSetDesc{kSetRanges, 2, false, 0};

void upload_texture(PcSettingsRenderer& renderer, RenderDevice* device) {
    const std::vector<uint8_t> image = build_menu_texture_image(renderer.assets);
    RenderTextureDesc desc;
    desc.width = kMenuTextureWidth;
    desc.height = kMenuTextureHeight;
    desc.format = kTextureFormat;
    renderer.texture = required(device->createTexture(desc), "texture");

    auto upload = required(device->createBuffer({image.size(), RenderHeapType::UPLOAD, RenderBufferFlag::NONE}),
                           "upload buffer");
    std::memcpy(upload->map(), image.data(), image.size());
    upload->unmap();
    auto queue = required(device->createCommandQueue(RenderCommandListType::DIRECT), "command queue");
    auto list = required(queue->createCommandList(), "command list");
    auto fence = required(device->createCommandFence(), "fence");
    RenderTexture* texture = renderer.texture.get();
    list->begin();
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier{texture, RenderTextureLayout::COPY_DEST});
    list->copyTextureRegion(RenderTextureCopyLocation::Subresource(texture),
                            RenderTextureCopyLocation::PlacedFootprint(upload.get(), kTextureFormat, kMenuTextureWidth,
                                                                       kMenuTextureHeight, 1, kMenuTextureWidth));
    list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier{texture, RenderTextureLayout::SHADER_READ});
    list->end();
    RenderCommandList* lists[] = {list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
}

std::unique_ptr<RenderPipeline> create_pipeline(const PcSettingsRenderer& renderer, RenderFormat format) {
    static const RenderInputSlot kSlot{0, kVertexStride, RenderInputSlotClassification::PER_VERTEX_DATA};
    static const RenderInputElement kElements[] = {
        {0, RenderFormat::R32G32_FLOAT, 0, offsetof(MenuVertex, x)},
        {1, RenderFormat::R32G32_FLOAT, 0, offsetof(MenuVertex, u)},
        {2, RenderFormat::R32G32B32A32_FLOAT, 0, offsetof(MenuVertex, color)},
    };
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = renderer.pipeline_layout.get();
    desc.vertexShader = renderer.vertex_shader.get();
    desc.pixelShader = renderer.pixel_shader.get();
    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.depthEnabled = false;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = format;
    RenderBlendDesc& blend = desc.renderTargetBlend[0];
    blend.blendEnabled = true;
    blend.srcBlend = RenderBlend::SRC_ALPHA;
    blend.dstBlend = RenderBlend::INV_SRC_ALPHA;
    blend.blendOp = RenderBlendOperation::ADD;
    blend.srcBlendAlpha = RenderBlend::ONE;
    blend.dstBlendAlpha = RenderBlend::INV_SRC_ALPHA;
    blend.blendOpAlpha = RenderBlendOperation::ADD;
    blend.renderTargetWriteMask = RenderColorWriteEnable::ALL;
    desc.inputSlots = &kSlot;
    desc.inputSlotsCount = 1;
    desc.inputElements = kElements;
    desc.inputElementsCount = 3;
    return renderer.device->createGraphicsPipeline(desc);
}

// The pipeline for the target's format, made the first time the format is
// met; null (reported once) when the device cannot make it.
const RenderPipeline* pipeline_for(PcSettingsRenderer& renderer, RenderFormat format) {
    auto [entry, made] = renderer.pipelines.try_emplace(format);
    if (made) {
        entry->second = create_pipeline(renderer, format);
        if (entry->second == nullptr) {
            Kiln::logMessage("PC settings overlay: no pipeline for target format %u.\n",
                             static_cast<unsigned>(format));
        }
    }
    return entry->second.get();
}

RenderFormat target_format(const RenderFramebuffer* framebuffer) {
    const std::vector<RenderTexture*>& colors = framebuffer->desc().colorAttachments;
    return colors.empty() || colors[0] == nullptr ? RenderFormat::UNKNOWN : colors[0]->desc().format;
}

// This frame's vertex buffer holding the batch; null (reported) when the
// device cannot make a bigger one.
RenderBuffer* fill_vertex_buffer(PcSettingsRenderer& renderer, const MenuBatch& batch) {
    const uint64_t frame = renderer.frame++;
    std::erase_if(renderer.retired_vertex_buffers,
                  [frame](const PcSettingsRenderer::RetiredBuffer& retired) { return retired.release_frame <= frame; });
    PcSettingsRenderer::VertexBuffer& slot = renderer.vertex_buffers[frame % kMenuFramesInFlight];
    const uint64_t bytes = uint64_t{kVertexStride} * batch.vertices.size();
    if (slot.capacity < bytes) {
        auto bigger = renderer.device->createBuffer({2 * bytes, RenderHeapType::UPLOAD, RenderBufferFlag::VERTEX});
        if (bigger == nullptr) {
            Kiln::logMessage("PC settings overlay: no vertex buffer of %llu bytes.\n",
                             static_cast<unsigned long long>(2 * bytes));
            return nullptr;
        }
        // Frames still in flight may read the old one.
        if (slot.buffer != nullptr) {
            renderer.retired_vertex_buffers.push_back({std::move(slot.buffer), frame + kMenuFramesInFlight});
        }
        slot.buffer = std::move(bigger);
        slot.capacity = 2 * bytes;
    }
    std::memcpy(slot.buffer->map(), batch.vertices.data(), bytes);
    slot.buffer->unmap({0, bytes});
    return slot.buffer.get();
}

}  // namespace

PcSettingsRenderer::PcSettingsRenderer() = default;
PcSettingsRenderer::~PcSettingsRenderer() = default;

void init_pc_settings_renderer(const PcSettingsAssets& assets) {
    if (instance != nullptr) throw std::logic_error("PC settings renderer already initialized");
    if (assets.atlas.size() != kMenuFontAtlasBytes) {
        throw std::invalid_argument("PC settings font atlas is incomplete");
    }
    auto renderer = std::make_unique<PcSettingsRenderer>();
    renderer->assets = assets;
    instance = std::move(renderer);
    Kiln::setDrawHooks(create_pc_settings_gpu_resources, draw_pc_settings_overlay, destroy_pc_settings_renderer);
}

void init_original_pc_settings_overlay(std::span<const uint8_t> rom, std::span<const uint8_t> code) {
    init_pc_settings_renderer(build_original_pc_settings_assets(rom, code));
}

void install_pc_settings_overlay() {
    MenuHooks hooks = menu_hooks();
    hooks.init_pc_settings_overlay = init_original_pc_settings_overlay;
    hooks.publish_main_menu_snapshot = publish_main_menu_snapshot;
    hooks.publish_pc_settings_snapshot = publish_pc_settings_snapshot;
    set_menu_hooks(hooks);
}

void create_pc_settings_gpu_resources(RenderInterface* render_interface, RenderDevice* device) {
    PcSettingsRenderer* renderer = instance.get();
    if (renderer == nullptr || device == nullptr) return;
    upload_texture(*renderer, device);

    RenderSamplerDesc sampler;
    sampler.minFilter = RenderFilter::LINEAR;
    sampler.magFilter = RenderFilter::LINEAR;
    sampler.mipmapMode = RenderMipmapMode::LINEAR;
    sampler.addressU = sampler.addressV = sampler.addressW = RenderTextureAddressMode::CLAMP;
    sampler.anisotropyEnabled = false;
    sampler.minLOD = 0.0f;
    sampler.maxLOD = std::numeric_limits<float>::max();
    renderer->sampler = required(device->createSampler(sampler), "sampler");

    renderer->descriptor_set = required(device->createDescriptorSet(kSetDesc), "descriptor set");
    renderer->descriptor_set->setTexture(0, renderer->texture.get(), RenderTextureLayout::SHADER_READ);
    renderer->descriptor_set->setSampler(1, renderer->sampler.get());

    const RenderPushConstantRange push{0, kScreenPushBytes, RenderShaderStageFlag::VERTEX};
    renderer->pipeline_layout = required(device->createPipelineLayout({&push, 1, &kSetDesc, 1}), "pipeline layout");

    const RenderShaderFormat format =
        render_interface != nullptr ? render_interface->getCapabilities().shaderFormat : RenderShaderFormat::UNKNOWN;
    if (format != RenderShaderFormat::SPIRV) throw std::runtime_error("Unsupported PC settings shader format");
    const Kiln::EmbeddedShader& vertex = Kiln::EmbeddedShaders::pc_settings_overlay_vert;
    const Kiln::EmbeddedShader& pixel = Kiln::EmbeddedShaders::pc_settings_overlay_frag;
    renderer->vertex_shader =
        required(device->createShader(vertex.words, vertex.size, kShaderEntry, format), "vertex shader");
    renderer->pixel_shader = required(device->createShader(pixel.words, pixel.size, kShaderEntry, format), "pixel shader");

    renderer->device = device;
    if (pipeline_for(*renderer, kPresentFormat) == nullptr) {
        renderer->device = nullptr;
        throw std::runtime_error("Cannot create the PC settings pipeline");
    }
}

void draw_pc_settings_overlay(RenderCommandList* list, RenderFramebuffer* framebuffer) {
    PcSettingsRenderer* renderer = instance.get();
    if (renderer == nullptr || renderer->device == nullptr || framebuffer == nullptr) return;
    const std::shared_ptr<const MenuSnapshot> snapshot = load_menu_snapshot();
    if (snapshot == nullptr) return;
    const auto width = static_cast<int32_t>(framebuffer->width());
    const auto height = static_cast<int32_t>(framebuffer->height());
    const MenuBatch batch = std::visit(
        [&](const auto& page) {
            using Snapshot = typename std::decay_t<decltype(page)>::element_type;
            if (page == nullptr) return MenuBatch{};
            if constexpr (std::is_same_v<Snapshot, const MainMenuSnapshot>) {
                return build_main_menu_page(*page, renderer->assets, width, height);
            } else {
                return build_pc_settings_page(*page, renderer->assets, width, height);
            }
        },
        *snapshot);
    record_menu_batch(*renderer, list, framebuffer, batch);
}

void record_menu_batch(PcSettingsRenderer& renderer, RenderCommandList* list, RenderFramebuffer* framebuffer,
                       const MenuBatch& batch) {
    if (batch.vertices.empty() || renderer.device == nullptr) return;
    const RenderPipeline* pipeline = pipeline_for(renderer, target_format(framebuffer));
    if (pipeline == nullptr) return;
    RenderBuffer* vertices = fill_vertex_buffer(renderer, batch);
    if (vertices == nullptr) return;

    const uint32_t width = framebuffer->width();
    const uint32_t height = framebuffer->height();
    list->setFramebuffer(framebuffer);
    list->setViewports(RenderViewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
    list->setScissors(RenderRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
    list->setGraphicsPipelineLayout(renderer.pipeline_layout.get());
    list->setPipeline(pipeline);
    const float extent[2] = {static_cast<float>(width), static_cast<float>(height)};
    list->setGraphicsPushConstants(0, extent);
    list->setGraphicsDescriptorSet(renderer.descriptor_set.get(), 0);
    RenderBuffer* buffers[] = {vertices};
    const uint64_t offsets[] = {0};
    list->setVertexBuffers(0, buffers, offsets, 1);
    list->drawInstanced(static_cast<uint32_t>(batch.vertices.size()), 1, 0, 0);
}

void destroy_pc_settings_renderer() {
    // The presentation thread has stopped; the GPU may still read the last frames.
    if (instance != nullptr && instance->device != nullptr) instance->device->waitIdle();
    std::unique_ptr<PcSettingsRenderer> renderer = std::move(instance);
    if (renderer == nullptr) return;
    for (PcSettingsRenderer::VertexBuffer& slot : renderer->vertex_buffers) slot = {};
    renderer->retired_vertex_buffers.clear();
    renderer->pipelines.clear();
    renderer->pixel_shader.reset();
    renderer->vertex_shader.reset();
    renderer->pipeline_layout.reset();
    renderer->descriptor_set.reset();
    renderer->sampler.reset();
    renderer->texture.reset();
    renderer.reset();
}

PcSettingsRenderer* pc_settings_renderer() { return instance.get(); }

}  // namespace qv
