// The run-time shader compiler of the raster shaders. The renderer runs on
// Vulkan only, where specialised raster shaders come from the SPIR-V
// specializer and every other shader is compiled to SPIR-V when the program is
// built: nothing is compiled at run time, so there is no library to load and
// compiling or linking is an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/rhi/render_types.h"

namespace Kiln {

class ShaderCompiler {
public:
    // Nothing to load: true.
    static bool loadLibrary();

    // Both throw std::runtime_error "Shader compilation error: ..." naming
    // the entry point; neither is reached on the Vulkan path.
    void compile(const std::string& source, const std::string& entryPoint, const std::string& target,
                 rhi::RenderShaderFormat format, std::vector<uint8_t>& blob);
    void link(const std::string& entryPoint, const std::string& target, const std::vector<const uint8_t*>& libraries,
              const std::vector<std::string>& libraryNames, uint32_t count, std::vector<uint8_t>& blob);
};

}  // namespace Kiln
