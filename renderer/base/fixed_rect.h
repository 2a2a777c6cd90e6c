#pragma once

// A rectangle in 10.2 fixed point (quarter pixels), as the console's screen
// coordinates of rectangles, scissors and bounds are given.

#include <cstdint>
#include <limits>

namespace Kiln {

struct FixedRect {
    int32_t ulx;  // left
    int32_t uly;  // top
    int32_t lrx;  // right
    int32_t lry;  // bottom

    // The empty rectangle: every merge replaces it.
    FixedRect()
        : ulx(std::numeric_limits<int32_t>::max()),
          uly(std::numeric_limits<int32_t>::max()),
          lrx(std::numeric_limits<int32_t>::min()),
          lry(std::numeric_limits<int32_t>::min()) {}
    FixedRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : ulx(left), uly(top), lrx(right), lry(bottom) {}

    // Whole pixels: (edge + (ceil ? 3 : 0)) >> 2, an arithmetic shift.
    int32_t left(bool ceil) const;
    int32_t top(bool ceil) const;
    int32_t right(bool ceil) const;
    int32_t bottom(bool ceil) const;
    int32_t width(bool leftCeil, bool rightCeil) const;
    int32_t height(bool topCeil, bool bottomCeil) const;

    // Defined here: every triangle's bounds pass through them.
    bool isNull() const { return lrx < ulx || lry < uly; }
    bool isEmpty() const { return isNull() || ulx == lrx || uly == lry; }
    bool contains(int32_t x, int32_t y) const;
    bool fullyContains(const FixedRect& other) const;
    void merge(const FixedRect& other) {
        ulx = ulx < other.ulx ? ulx : other.ulx;
        uly = uly < other.uly ? uly : other.uly;
        lrx = lrx > other.lrx ? lrx : other.lrx;
        lry = lry > other.lry ? lry : other.lry;
    }
    FixedRect intersection(const FixedRect& other) const {
        if (isNull() || other.isNull()) return FixedRect();
        return FixedRect(ulx > other.ulx ? ulx : other.ulx, uly > other.uly ? uly : other.uly,
                         lrx < other.lrx ? lrx : other.lrx, lry < other.lry ? lry : other.lry);
    }
    void reset() { *this = FixedRect(); }
    FixedRect scaled(float x, float y) const;

    bool operator==(const FixedRect&) const = default;
};

}  // namespace Kiln
