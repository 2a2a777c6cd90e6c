// The 3D microcode's walk on the fixture's guest RAM: the geometry processor
// of RSPTest with an interpreter over its State and a table of the family a
// test selects. Lists are written with the display-list writer at guest RAM
// offsets; segment 0 stays 0, so a segmented address is a RAM offset.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/guest/f3d_commands.h"
#include "renderer/base/user_configuration.h"
#include "renderer/hle/gbi.h"
#include "renderer/hle/interpreter.h"
#include "renderer/hle/ucode_family.h"
#include "tests/support/rsp_fixture.h"

namespace qv::test {

class F3DTest : public RSPTest {
protected:
    F3DTest();

    // Builds the family's table as the GBI manager would (RDP commands, then
    // the family's setup) and makes it current with its task reset.
    void select(Kiln::UcodeFamily family);
    // A cursor writing commands at a guest RAM offset.
    GfxCursor cursor(uint32_t offset) { return GfxCursor(rdram(), guest(offset)); }
    void list(uint32_t offset, std::initializer_list<std::pair<uint32_t, uint32_t>> commands);
    // Walks the list at this offset.
    void run(uint32_t offset) { interpreter.runHLE(offset); }

    // The face indices drawn so far (global vertex indices).
    std::vector<uint32_t>& faces() { return workload().faceIndices; }

    Kiln::EmulatorConfiguration emulator;
    Kiln::UserConfiguration user;
    Kiln::Interpreter interpreter;
    Kiln::GBI table;
};

}  // namespace qv::test
