// Stand-ins for the display processor's setters and draw checks that the
// geometry processor calls and that are not built yet: they record their
// calls instead. A test that uses them reads and clears `rdp_fake_log()`.
// (They replace the weak bodies of renderer/hle/rdp.cpp in every test
// program that links this file's object; drop them when the real ones land.)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

struct RDPFakeLog {
    uint32_t framebufferChecks = 0;
    std::vector<std::pair<float, float>> tileBounds;  // extendTileBounds (s, t)
    std::vector<std::string> calls;                   // setters, as "name arg arg..." in hex
};

RDPFakeLog& rdp_fake_log();

}  // namespace qv::test
