#include "runtime/runtime_callbacks.h"

#include "runtime/runtime_state.h"

namespace guestos {

void set_callbacks(const RspCallbacks& rsp, const RendererCallbacks& renderer, const AudioCallbacks& audio,
                   const InputCallbacks& input, const GraphicsCallbacks&, const EventsCallbacks& events,
                   const ErrorCallbacks& error, const ThreadCallbacks& threads) {
    Runtime& state = runtime();
    state.rsp = rsp;
    state.renderer = renderer;
    state.audio = audio;
    state.input = input;
    state.events = events;
    state.error = error;
    state.threads = threads;
}

}  // namespace guestos
