// The wide setting as the port's patches of guest drawing read it: copied once
// from the effective settings at start-up, before the game thread runs, and
// never changed while the program runs. Tests set it directly. Off until set.
#pragma once

namespace qv {

bool widescreen();
void set_widescreen(bool on);

}  // namespace qv
