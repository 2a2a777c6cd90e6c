#include "renderer/gpu/shader_compiler.h"

#include <stdexcept>

namespace Kiln {

namespace {

[[noreturn]] void noRunTimeCompiler(const char* what, const std::string& entryPoint) {
    throw std::runtime_error(std::string("Shader compilation error: cannot ") + what + " '" + entryPoint +
                             "': this renderer has no run-time shader compiler");
}

}  // namespace

bool ShaderCompiler::loadLibrary() { return true; }

void ShaderCompiler::compile(const std::string&, const std::string& entryPoint, const std::string&,
                             rhi::RenderShaderFormat, std::vector<uint8_t>&) {
    noRunTimeCompiler("compile", entryPoint);
}

void ShaderCompiler::link(const std::string& entryPoint, const std::string&, const std::vector<const uint8_t*>&,
                          const std::vector<std::string>&, uint32_t, std::vector<uint8_t>&) {
    noRunTimeCompiler("link", entryPoint);
}

}  // namespace Kiln
