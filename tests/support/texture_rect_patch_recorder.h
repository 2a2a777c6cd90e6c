// The calls of the port's texture-rectangle patch of the level select
// (core/hooks/frontend_texture_rects.h) in a golden call list of the
// translated tests.
//
// The translated test program is linked with the patch wrapped (see
// tests/CMakeLists.txt): while a TextureRectPatchRecorder lives, each call
// records one line in the test's CallRecorder,
// "patch_frontend_texture_rects(start, end, enable)", and then runs the
// patch's own body, so a test sees both the call and what it did.
#pragma once

#include "tests/support/call_recorder.h"

namespace qv::test {

class TextureRectPatchRecorder {
public:
    explicit TextureRectPatchRecorder(CallRecorder& calls);
    ~TextureRectPatchRecorder();
    TextureRectPatchRecorder(const TextureRectPatchRecorder&) = delete;
    TextureRectPatchRecorder& operator=(const TextureRectPatchRecorder&) = delete;

    void note(uint32_t start, uint32_t end, bool enable);

private:
    CallRecorder& calls_;
};

}  // namespace qv::test
