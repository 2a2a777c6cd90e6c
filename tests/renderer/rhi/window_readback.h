// Reads a window's pixels back from the X server (tests run under Xvfb).
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

// The window's pixel at (x, y) as 0xRRGGBB; a test failure and 0 when it
// cannot be read.
uint32_t windowPixel(SDL_Window* window, int x, int y);
