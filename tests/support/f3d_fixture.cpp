#include "tests/support/f3d_fixture.h"

#include "renderer/hle/gbi_family_setups.h"

namespace qv::test {

F3DTest::F3DTest() {
    interpreter.state = &state;
    state.ext.interpreter = &interpreter;
    state.ext.emulatorConfig = &emulator;
    state.ext.userConfig = &user;
    emulator.copyWithGPU = false;
}

void F3DTest::select(Kiln::UcodeFamily family) {
    const Kiln::GBISetups setups = Kiln::GBISetups::defaults();
    table = Kiln::GBI{};
    table.family = family;
    setups.rdpCommands(table);
    setups.families[static_cast<uint32_t>(family)](table);
    interpreter.hleGBI = &table;
    state.rsp->setGBIFlags(table);
    if (table.resetFromTask != nullptr) table.resetFromTask(&state);
}

void F3DTest::list(uint32_t offset, std::initializer_list<std::pair<uint32_t, uint32_t>> commands) {
    GfxCursor writer = cursor(offset);
    for (auto [w0, w1] : commands) writer.push(w0, w1);
}

}  // namespace qv::test
