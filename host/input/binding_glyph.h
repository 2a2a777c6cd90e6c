// Which glyph sprite pictures a binding label on a controller family.
#pragma once

#include <cstdint>
#include <optional>

#include "host/input/input_labels.h"

namespace qv {

// The sprite for the label on the family (2 xbox, 3 playstation, 4 switch, anything
// else generic). A controller label without a sprite of its own (a PlayStation
// guide button, a paddle) and "UNBOUND" have none; a key without a picture of
// its own (a function key) gets "key_blank".
std::optional<uint16_t> find_binding_glyph(const BindingLabel& label, int family);

}  // namespace qv
