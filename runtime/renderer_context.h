// The renderer interface the Gfx Thread drives, the window it draws into and
// the configuration record passed to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "runtime/gfx_actions.h"

namespace guestos {

// The host window and the id of the thread that created it.
struct NativeWindow {
    void* handle = nullptr;
    uint32_t thread_id = 0;
};

namespace renderer {

// A flag and ten option fields that the runtime passes along uninterpreted.
class GraphicsConfig {
public:
    virtual ~GraphicsConfig() = default;
    GraphicsConfig() = default;
    GraphicsConfig(const GraphicsConfig&) = default;
    GraphicsConfig& operator=(const GraphicsConfig&) = default;

    bool flag = false;
    std::array<int32_t, 10> options{};

    bool operator==(const GraphicsConfig& other) const { return flag == other.flag && options == other.options; }
};

// Set-up results as `setup_result` reports them.
enum SetupResult : int32_t {
    kSetupSuccess = 0,
    kSetupDynamicLibrariesNotFound = 1,
    kSetupGraphicsApiNotSupported = 2,
    kSetupGraphicsApiFailed = 3,
    kSetupNoCompatibleDevice = 4,
};

// Implemented by the port over its renderer; the Gfx Thread owns the only
// instance and is its only caller.
class RendererContext {
public:
    virtual ~RendererContext() = default;
    virtual bool valid() = 0;
    virtual int32_t setup_result() = 0;
    virtual int32_t chosen_graphics_api() = 0;
    virtual bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    virtual void enable_instant_present() = 0;  // never called by the runtime
    virtual void send_dl(const OSTask* task) = 0;
    virtual void send_dummy_workload(uint32_t framebuffer) = 0;
    virtual void update_screen() = 0;
    virtual void shutdown() = 0;
    virtual uint32_t get_display_framerate() = 0;
    virtual float get_resolution_scale() = 0;
};

}  // namespace renderer

// The context the port's factory returns. Without a factory the runtime
// reports the missing callback and takes its error exit with status 1.
std::unique_ptr<renderer::RendererContext> create_render_context(uint8_t* rdram, const NativeWindow& window, bool flag);

}  // namespace guestos
