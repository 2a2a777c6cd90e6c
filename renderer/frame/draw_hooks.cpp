#include "renderer/frame/draw_hooks.h"

#include <utility>

namespace Kiln {

namespace {

struct DrawHooks {
    InitHook init;
    DrawHook draw;
    DeinitHook deinit;
};

DrawHooks& hooks() {
    static DrawHooks instance;
    return instance;
}

}  // namespace

void setDrawHooks(InitHook init, DrawHook draw, DeinitHook deinit) {
    hooks().init = std::move(init);
    hooks().draw = std::move(draw);
    hooks().deinit = std::move(deinit);
}

const InitHook& getInitHook() { return hooks().init; }
const DrawHook& getDrawHook() { return hooks().draw; }
const DeinitHook& getDeinitHook() { return hooks().deinit; }

}  // namespace Kiln
