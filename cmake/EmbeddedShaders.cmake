# Compiles every GLSL shader in renderer/shaders/ to SPIR-V at build time and
# embeds the words in the kiln library: <name>.<stage> becomes the array
# Kiln::EmbeddedShaders::<name>_<stage>, declared in renderer/shaders/embedded_shaders.h.
file(GLOB KILN_SHADER_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/renderer/shaders/*.comp
     ${PROJECT_SOURCE_DIR}/renderer/shaders/*.vert
     ${PROJECT_SOURCE_DIR}/renderer/shaders/*.frag)
set(KILN_SHADER_DIR ${CMAKE_BINARY_DIR}/generated/shaders)
file(MAKE_DIRECTORY ${KILN_SHADER_DIR})
foreach(source ${KILN_SHADER_SOURCES})
  get_filename_component(file_name ${source} NAME)
  string(REPLACE "." "_" symbol ${file_name})
  set(words_header ${KILN_SHADER_DIR}/${file_name}.spv.h)
  set(embedding ${KILN_SHADER_DIR}/${file_name}.cpp)
  add_custom_command(
    OUTPUT ${words_header}
    COMMAND ${GLSLANG_VALIDATOR} -V --quiet --target-env vulkan1.3 --vn ${symbol}_words -o ${words_header} ${source}
    DEPENDS ${source}
    COMMENT "Compiling shader ${file_name}"
    VERBATIM)
  file(CONFIGURE OUTPUT ${embedding} CONTENT
"#include \"renderer/shaders/embedded_shaders.h\"

namespace Kiln::EmbeddedShaders {
namespace {
#include \"${file_name}.spv.h\"
}  // namespace
const EmbeddedShader ${symbol} = {${symbol}_words, sizeof(${symbol}_words)};
}  // namespace Kiln::EmbeddedShaders
")
  target_sources(kiln PRIVATE ${words_header} ${embedding})
endforeach()
target_include_directories(kiln PRIVATE ${KILN_SHADER_DIR})
