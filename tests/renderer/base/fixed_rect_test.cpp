#include "renderer/base/fixed_rect.h"

#include <gtest/gtest.h>

#include <climits>

using Kiln::FixedRect;

TEST(FixedRect, EdgesInWholePixels) {
    struct Case {
        int32_t edge;
        bool ceil;
        int32_t pixels;
    };
    const Case cases[] = {
        {-1, false, -1}, {-1, true, 0}, {0, false, 0}, {1, true, 1},    {4, true, 1},
        {5, true, 2},    {7, false, 1}, {8, false, 2}, {-4, false, -1}, {-5, true, -1},
    };
    for (const Case& c : cases) {
        const FixedRect rect(c.edge, c.edge, c.edge, c.edge);
        EXPECT_EQ(rect.left(c.ceil), c.pixels) << c.edge << " ceil " << c.ceil;
        EXPECT_EQ(rect.top(c.ceil), c.pixels);
        EXPECT_EQ(rect.right(c.ceil), c.pixels);
        EXPECT_EQ(rect.bottom(c.ceil), c.pixels);
    }
    const FixedRect rect(2, 1, 41, 18);
    EXPECT_EQ(rect.width(false, false), 10 - 0);
    EXPECT_EQ(rect.width(true, true), 11 - 1);
    EXPECT_EQ(rect.height(false, true), 5 - 0);
}

TEST(FixedRect, NullEmptyAndContainment) {
    const FixedRect empty;
    EXPECT_EQ(empty.ulx, INT_MAX);
    EXPECT_EQ(empty.lrx, INT_MIN);
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.contains(0, 0));

    struct Case {
        FixedRect rect;
        bool null;
        bool isEmpty;
    };
    const Case cases[] = {
        {FixedRect(0, 0, 4, 4), false, false}, {FixedRect(0, 0, 0, 4), false, true},
        {FixedRect(0, 4, 4, 4), false, true},  {FixedRect(5, 0, 4, 4), true, true},
        {FixedRect(0, 5, 4, 4), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.isNull(), c.null) << c.rect.ulx << "," << c.rect.uly << "," << c.rect.lrx;
        EXPECT_EQ(c.rect.isEmpty(), c.isEmpty);
    }
    const FixedRect rect(4, 4, 40, 20);
    EXPECT_TRUE(rect.contains(4, 4));
    EXPECT_TRUE(rect.contains(40, 20));
    EXPECT_FALSE(rect.contains(41, 20));
    EXPECT_FALSE(rect.contains(3, 10));
    EXPECT_TRUE(rect.fullyContains(FixedRect(8, 8, 40, 20)));
    EXPECT_FALSE(rect.fullyContains(FixedRect(8, 8, 44, 20)));
    // No null test: the reset rectangle's reversed edges pass every comparison.
    EXPECT_TRUE(rect.fullyContains(FixedRect()));
}

TEST(FixedRect, MergeIntersectionAndReset) {
    FixedRect merged;
    merged.merge(FixedRect(8, 4, 12, 16));
    EXPECT_EQ(merged, FixedRect(8, 4, 12, 16));  // merging into the empty rectangle yields the other
    merged.merge(FixedRect(0, 8, 10, 20));
    EXPECT_EQ(merged, FixedRect(0, 4, 12, 20));

    EXPECT_EQ(FixedRect(0, 0, 20, 20).intersection(FixedRect(10, 5, 30, 15)), FixedRect(10, 5, 20, 15));
    // Disjoint rectangles intersect in a null rectangle, not the reset one.
    const FixedRect disjoint = FixedRect(0, 0, 4, 4).intersection(FixedRect(8, 0, 12, 4));
    EXPECT_EQ(disjoint, FixedRect(8, 0, 4, 4));
    EXPECT_TRUE(disjoint.isNull());
    EXPECT_EQ(FixedRect(0, 0, 4, 4).intersection(FixedRect(5, 0, 4, 4)), FixedRect());

    merged.reset();
    EXPECT_EQ(merged, FixedRect());
}

TEST(FixedRect, Scaled) {
    struct Case {
        FixedRect rect;
        float x, y;
        FixedRect expected;
    };
    const Case cases[] = {
        {FixedRect(1, 1, 5, 5), 2.0f, 2.0f, FixedRect(0, 0, 16, 16)},
        {FixedRect(4, 8, 12, 16), 1.0f, 1.0f, FixedRect(4, 8, 12, 16)},
        {FixedRect(4, 4, 8, 8), 1.5f, 3.0f, FixedRect(4, 12, 12, 24)},
        {FixedRect(12, 0, 13, 1), 0.5f, 0.5f, FixedRect(4, 0, 8, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.scaled(c.x, c.y), c.expected) << c.x << " " << c.y;
    }
}
