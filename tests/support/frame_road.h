// One frame's whole road through the renderer application, for the
// end-to-end test and the frame-cost benchmarks: a synthetic microcode the
// application identifies as the 3D one, display lists written on guest RAM
// (a fill over a 320x240 16-bit image, then shaded or textured triangles),
// the renderer context's steps for a graphics task and the NTSC VI registers
// that show the image.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "renderer/app/application.h"
#include "renderer/gpu/vi.h"
#include "renderer/hle/gbi_database.h"
#include "tests/support/renderer_console.h"

namespace qv::test {

inline constexpr uint32_t kRoadFramebuffers[2] = {0x200000, 0x280000};
inline constexpr uint32_t kRoadFillColor = 0x07C107C1;  // green, RGBA 5551 twice
inline constexpr uint32_t kRoadFillRgb = 0x00FF00;      // the fill on the window, 0xRRGGBB

// A 320x240 16-bit picture of the framebuffer at `framebuffer` with the NTSC
// timing the game sets (the origin is one line in).
Kiln::VI ntsc_picture(uint32_t framebuffer);

class FrameRoad {
public:
    // Seeds the microcode's segments, the camera, the triangles' vertices
    // (`seed` varies the benchmark's) and the texture on this guest RAM.
    explicit FrameRoad(uint8_t* rdram, uint32_t seed = 1);

    // An application on this RAM and window at scale 1, original aspect, no
    // multisampling, nearest VI filtering and the idle work off; `refreshRate`
    // 0 keeps the game's rate. Not set up.
    std::unique_ptr<Kiln::Application> makeApplication(Kiln::FakeConsole& console, SDL_Window* window,
                                                       const std::filesystem::path& folder,
                                                       int32_t refreshRate) const;
    // Makes the application identify the synthetic microcode (after set-up).
    void install(Kiln::Application& app) const;

    // The fill and one red shaded triangle at the centre, covering pixels
    // (120..200, 80..160) of the image.
    void writeTriangleFrame(uint32_t framebuffer);
    // The fill and `triangles` textured triangles in loads of 16 vertices
    // (the classic microcode's most), with a state change every 500.
    void writeTexturedFrame(uint32_t framebuffer, uint32_t triangles);
    // The fill, then a call of the display list at the guest address `list`
    // (the prologue's matrices and viewport loaded), then the frame's end.
    void writeCallFrame(uint32_t framebuffer, uint32_t list);
    // What the renderer context does with a graphics task for the list.
    void sendTask(Kiln::Application& app) const;

    static void showFramebuffer(Kiln::FakeConsole& console, uint32_t framebuffer);
    // Until the present thread has shown every queued request (at most 5 s)
    // and the workload thread is idle.
    static void waitForPresents(Kiln::Application& app);

private:
    void writePrologue(uint32_t framebuffer);

    uint8_t* rdram_;
    Kiln::GBIDatabase database_;
    uint32_t listEnd_ = 0;
};

}  // namespace qv::test
