#include <gtest/gtest.h>

#include "renderer/frame/draw_hooks.h"

TEST(DrawHooks, StoreTheThreeHooks) {
    int calls = 0;
    Kiln::setDrawHooks([&](rhi::RenderInterface*, rhi::RenderDevice*) { calls += 1; },
                       [&](rhi::RenderCommandList*, rhi::RenderFramebuffer*) { calls += 10; }, [&] { calls += 100; });
    Kiln::getInitHook()(nullptr, nullptr);
    Kiln::getDrawHook()(nullptr, nullptr);
    Kiln::getDeinitHook()();
    EXPECT_EQ(calls, 111);
    Kiln::setDrawHooks(nullptr, nullptr, nullptr);
    EXPECT_FALSE(Kiln::getInitHook());
    EXPECT_FALSE(Kiln::getDrawHook());
    EXPECT_FALSE(Kiln::getDeinitHook());
}
