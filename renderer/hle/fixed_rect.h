#pragma once

// A rectangle in 10.2 fixed point (quarter pixels), as the console's screen
// coordinates of rectangles, scissors and bounds are given.

#include <cstdint>

namespace Kiln {

struct FixedRect {
    int32_t ulx;  // left
    int32_t uly;  // top
    int32_t lrx;  // right
    int32_t lry;  // bottom

    FixedRect();  // the empty rectangle
    FixedRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // Whole pixels: (edge + (ceil ? 3 : 0)) >> 2, an arithmetic shift.
    int32_t left(bool ceil) const;
    int32_t top(bool ceil) const;
    int32_t right(bool ceil) const;
    int32_t bottom(bool ceil) const;
    int32_t width(bool leftCeil, bool rightCeil) const;
    int32_t height(bool topCeil, bool bottomCeil) const;

    bool isNull() const;
    bool isEmpty() const;
    bool contains(int32_t x, int32_t y) const;
    bool fullyContains(const FixedRect& other) const;
    void merge(const FixedRect& other);
    FixedRect intersection(const FixedRect& other) const;
    void reset();
    FixedRect scaled(float x, float y) const;

    bool operator==(const FixedRect&) const = default;
};

}  // namespace Kiln
