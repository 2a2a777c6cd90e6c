// The port's renderer context: the one place where the runtime's Gfx Thread
// meets the renderer. The context owns the renderer application, configures
// it from the effective settings, hands it every graphics task and screen
// update, reports start-up facts and periodic metrics as event lines, and
// turns set-up failures and unsupported microcode into fatal events (the
// cell visibility's box test aside, which never reaches the screen).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/settings/settings.h"
#include "renderer/base/application_configuration.h"
#include "renderer/base/user_configuration.h"
#include "runtime/renderer_context.h"

namespace Kiln {
class RenderTargetManager;
struct GBI;
}  // namespace Kiln

namespace qv {

// The runtime's renderer-context factory (Gfx Thread, once). The window's
// handle is the program's SDL window; the flag is not used. A renderer that
// cannot be set up ends the program with the fatal event "kiln_setup".
std::unique_ptr<guestos::renderer::RendererContext> create_render_context(uint8_t* rdram,
                                                                          const guestos::NativeWindow& window,
                                                                          bool flag);

// The renderer configuration the port's settings give: scale, wide and
// refresh as published at start-up, msaa, presentation and texture from the
// settings record.
void apply_render_settings(const Settings& settings, double scale, bool wide, int32_t refresh,
                           Kiln::UserConfiguration& config, Kiln::EnhancementConfiguration& enhancement);
// Only the filters (presentation and texture), as the PC settings menu changes them.
void apply_render_filters(const Settings& settings, Kiln::UserConfiguration& config);

struct SampleStatistics {
    double count = 0;
    double mean = 0;
    double p95 = 0;  // nearest rank
    double max = 0;

    bool operator==(const SampleStatistics&) const = default;
};

// Over the finite samples above zero; all zero when there is none.
SampleStatistics sample_statistics(std::vector<double> samples);

// Width and height of the manager's largest target by area (the first one
// walked among equals); (0, 0) without targets.
std::pair<uint32_t, uint32_t> largest_render_target(const Kiln::RenderTargetManager& manager);

// The start-up traces of the first twelve graphics tasks: the plain line
// before the task runs and the event once its microcode is known.
void report_task_start(uint64_t seq, uint32_t ucode, uint32_t display_list);
void report_task_ucode(uint64_t seq, uint32_t ucode, uint32_t display_list);

// Ends the program with "unsupported_graphics_ucode" (the task's unmasked
// microcode address) when the task has no table or only RDP commands.
void require_supported_ucode(const Kiln::GBI* gbi, uint32_t ucode);

}  // namespace qv
