// Tests that draw into a real SDL window (under Xvfb) on the software Vulkan
// device, and read the window's pixels back from the X server.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "tests/renderer/rhi/vulkan_device_fixture.h"

class VulkanWindowTest : public VulkanDeviceTest {
protected:
    // Skips the test without an X display; otherwise makes the device and a
    // shown Vulkan window of the given size.
    void openWindow(const char* title, int width, int height);
    void TearDown() override;

    SDL_Window* window = nullptr;
};

// Makes the X server keep the window's own contents where other windows cover
// it (backing store "Always"): tests running beside each other share one X
// server, and their windows, most of them centred, overlap. Without it the
// covered part of a window reads back as the window on top. openWindow does
// it; a test that creates its window itself calls it before drawing.
void keepWindowContents(SDL_Window* window);

// The window's pixel at (x, y) as 0xRRGGBB; a test failure and 0 when it
// cannot be read.
uint32_t windowPixel(SDL_Window* window, int x, int y);
// The window's pixel at (x, y) once it is `rgb` (0xRRGGBB), or the last value
// read when it still is not after `limit`. An image reaches the X server a
// moment after the swap chain took it: a test that knows a pixel of the image
// waits for it before it reads the rest.
uint32_t waitForWindowPixel(SDL_Window* window, int x, int y, uint32_t rgb, std::chrono::milliseconds limit);
// The window's pixels, rows top down, each 0xRRGGBB; empty (and a test
// failure) when they cannot be read.
std::vector<uint32_t> windowPixels(SDL_Window* window, int width, int height);

// What drawCallFrame read of its window.
struct CallFramePicture {
    std::vector<uint32_t> pixels;  // rows top down, each 0xRRGGBB; empty when nothing could be drawn
    uint32_t validationErrors = 0;
};
// The frame road's frame that calls the display list at guest address
// `list` of `rdram`, drawn by the renderer application in a new window of
// width x height (scale 1: one window pixel per image pixel); the window is
// read once the road's fill shows in its corner. Needs SDL's video subsystem
// and the software device; a failure to draw is a test failure.
CallFramePicture drawCallFrame(uint8_t* rdram, uint32_t list, const char* title, int width, int height);
