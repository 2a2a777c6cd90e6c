// The command tables of the two 2D microcode families, which draw full-screen
// backgrounds (copy mode, or one-cycle mode scaled and cut into strips that
// fit the texture memory) and load object textures from records in guest RAM
// with their status words. They draw no object sprites or rectangles.
#pragma once

#include "renderer/hle/gbi.h"

namespace Kiln {

// Install the family's entries over the RDP commands already in `gbi`. The
// entries they share with the 3D families (call, end, move word, other mode
// low and high, the half words, microcode load, the images and, for the
// second family, the whole other mode) and their flag values are taken from
// `shared`: a table the first 3D family with microcode loads set up (for
// `setupS2DEX`) or the second-generation 3D family (for `setupS2DEX2`).
void setupS2DEX(GBI& gbi, const GBI& shared);
void setupS2DEX2(GBI& gbi, const GBI& shared);

}  // namespace Kiln
