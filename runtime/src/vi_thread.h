// The VI Thread: retrace pacing, screen updates and the retrace messages.
#pragma once

namespace guestos {

// Starts the VI Thread (once the renderer came up).
void start_vi_thread();

}  // namespace guestos
