#include "renderer/gpu/shader_compiler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

void expectCompilationError(const std::function<void()>& call) {
    try {
        call();
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Shader compilation error: ", 0), 0u) << error.what();
    }
}

}  // namespace

TEST(ShaderCompilerTest, LoadsNothingAndRefusesToCompileOrLinkAtRunTime) {
    EXPECT_TRUE(Kiln::ShaderCompiler::loadLibrary());
    Kiln::ShaderCompiler compiler;
    std::vector<uint8_t> blob;
    expectCompilationError(
        [&] { compiler.compile("void VSMain() {}", "VSMain", "lib_6_3", rhi::RenderShaderFormat::DXIL, blob); });
    expectCompilationError([&] { compiler.link("PSMain", "ps_6_3", {}, {}, 0, blob); });
    EXPECT_TRUE(blob.empty());
}
