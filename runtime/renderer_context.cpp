#include "runtime/renderer_context.h"

#include "runtime/error_report.h"
#include "runtime/runtime_state.h"

namespace guestos {

std::unique_ptr<renderer::RendererContext> create_render_context(uint8_t* rdram, const NativeWindow& window,
                                                                 bool flag) {
    auto factory = runtime().renderer.create_render_context;
    if (factory == nullptr) {
        report_error("[Error] The mandatory render callback `create_render_context` was not registered");
        error_exit("runtime/src/renderer_context", 17, "create_render_context", 1);
    }
    return factory(rdram, window, flag);
}

}  // namespace guestos
