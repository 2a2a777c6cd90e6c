// A stand-in for the port's frame-setup list patch (core/hooks/screen_setup_patch.h)
// in the translated tests, so that a test can see game code submit a list the
// patch did not recognise.
//
// The translated test program is linked with the patch wrapped (see
// tests/CMakeLists.txt): while a ScreenSetupPatchRefusal lives, the patch
// returns the command count it is given and changes nothing; without one, the
// patch's own body runs.
#pragma once

namespace qv::test {

class ScreenSetupPatchRefusal {
public:
    ScreenSetupPatchRefusal();
    ~ScreenSetupPatchRefusal();
    ScreenSetupPatchRefusal(const ScreenSetupPatchRefusal&) = delete;
    ScreenSetupPatchRefusal& operator=(const ScreenSetupPatchRefusal&) = delete;
};

}  // namespace qv::test
