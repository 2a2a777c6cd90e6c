// The command handlers of the 3D microcode families and the setups that
// install them: the F3D base table and the families built on it (four-triangle,
// packed-vertex and divide-by-five variants), F3DEX, and the F3DEX2 table with
// its two variants. Each setup runs after the RDP commands are installed and
// writes its own entries over them.
#pragma once

#include "renderer/hle/gbi.h"

namespace Kiln {

// Setups, one per family (the GBI manager runs them once per table).
void setupF3D(GBI& gbi);
void setupF3DTri4(GBI& gbi);
void setupF3DPackedVtx(GBI& gbi);
void setupF3DDiv5(GBI& gbi);
void setupF3DEX(GBI& gbi);
void setupF3DEX2(GBI& gbi);
void setupF3DZEX(GBI& gbi);
void setupL3DEX2(GBI& gbi);

// The flag values of the two encodings (F3D: families 2-6 and 9; F3DEX2:
// families 7, 8, 10 and 11).
void setF3DFlagValues(GBI& gbi);
void setF3DEX2FlagValues(GBI& gbi);

// The task resets: look-at vectors and fog (F3D), clip ratio 2 (F3DEX2).
void resetF3D(State* state);
void resetF3DEX2(State* state);

// Handlers shared with the 2D families.
namespace F3DCommands {
// Nothing, unless the low 24 bits of word 0 are 0x525464: the extended GBI's control command.
void noOperation(State* state, CommandPointer& pointer);
void matrix(State* state, CommandPointer& pointer);
void call(State* state, CommandPointer& pointer);
void end(State* state, CommandPointer& pointer);
void rdpHalf1(State* state, CommandPointer& pointer);
void rdpHalf2(State* state, CommandPointer& pointer);
void clearGeometryMode(State* state, CommandPointer& pointer);
void setGeometryMode(State* state, CommandPointer& pointer);
void setOtherModeL(State* state, CommandPointer& pointer);  // F3D encoding
void setOtherModeH(State* state, CommandPointer& pointer);
void texture(State* state, CommandPointer& pointer);
void moveWord(State* state, CommandPointer& pointer);    // F3D encoding
void moveMemory(State* state, CommandPointer& pointer);  // F3D encoding
void vertex(State* state, CommandPointer& pointer);
void triangle(State* state, CommandPointer& pointer);  // indices x 10
void colorImage(State* state, CommandPointer& pointer);
void depthImage(State* state, CommandPointer& pointer);
void textureImage(State* state, CommandPointer& pointer);
void loadMicrocode(State* state, CommandPointer& pointer);
void branchZ(State* state, CommandPointer& pointer);
void modifyVertex(State* state, CommandPointer& pointer);  // EX encoding
}  // namespace F3DCommands

}  // namespace Kiln
