#include "tests/support/texture_rect_patch_recorder.h"

#include <cstdint>

namespace qv::test {

namespace {
TextureRectPatchRecorder* installed_recorder = nullptr;  // the game thread is the test's own thread
}  // namespace

TextureRectPatchRecorder::TextureRectPatchRecorder(CallRecorder& calls) : calls_(calls) { installed_recorder = this; }
TextureRectPatchRecorder::~TextureRectPatchRecorder() { installed_recorder = nullptr; }

void TextureRectPatchRecorder::note(uint32_t start, uint32_t end, bool enable) {
    calls_.note(call_line("patch_frontend_texture_rects", {start, end, enable ? 1u : 0u}));
}

}  // namespace qv::test

// The link-time wrap of qv::patch_frontend_texture_rects (its mangled name).
extern "C" {
bool __real__ZN2qv28patch_frontend_texture_rectsEPhjjb(uint8_t*, uint32_t, uint32_t, bool);

bool __wrap__ZN2qv28patch_frontend_texture_rectsEPhjjb(uint8_t* rdram, uint32_t start, uint32_t end, bool enable) {
    if (qv::test::installed_recorder != nullptr) qv::test::installed_recorder->note(start, end, enable);
    return __real__ZN2qv28patch_frontend_texture_rectsEPhjjb(rdram, start, end, enable);
}
}
