#include "renderer/base/fixed_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kiln {

namespace {

int32_t toPixels(int32_t edge, bool ceil) { return (edge + (ceil ? 3 : 0)) >> 2; }

}  // namespace

int32_t FixedRect::left(bool ceil) const { return toPixels(ulx, ceil); }
int32_t FixedRect::top(bool ceil) const { return toPixels(uly, ceil); }
int32_t FixedRect::right(bool ceil) const { return toPixels(lrx, ceil); }
int32_t FixedRect::bottom(bool ceil) const { return toPixels(lry, ceil); }

int32_t FixedRect::width(bool leftCeil, bool rightCeil) const { return right(rightCeil) - left(leftCeil); }

int32_t FixedRect::height(bool topCeil, bool bottomCeil) const { return bottom(bottomCeil) - top(topCeil); }

bool FixedRect::contains(int32_t x, int32_t y) const {
    if (isNull()) {
        return false;
    }
    return ulx <= x && x <= lrx && uly <= y && y <= lry;
}

bool FixedRect::fullyContains(const FixedRect& other) const {
    return other.ulx >= ulx && other.uly >= uly && other.lrx <= lrx && other.lry <= lry;
}

FixedRect FixedRect::scaled(float x, float y) const {
    const auto scaleDown = [](int32_t edge, float factor) {
        return static_cast<int32_t>(std::floor(static_cast<float>(edge >> 2) * factor)) * 4;
    };
    const auto scaleUp = [](int32_t edge, float factor) {
        return static_cast<int32_t>(std::ceil(static_cast<float>((edge + 3) >> 2) * factor)) * 4;
    };
    return FixedRect(scaleDown(ulx, x), scaleDown(uly, y), scaleUp(lrx, x), scaleUp(lry, y));
}

}  // namespace Kiln
