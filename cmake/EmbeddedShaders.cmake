# Compiles every GLSL shader in renderer/shaders/ to SPIR-V at build time and
# embeds the words in the shaders' library (kiln_shaders): <name>.<stage> becomes the array
# Kiln::EmbeddedShaders::<name>_<stage>, declared in renderer/shaders/embedded_shaders.h.
# Shaders include the shared layouts from renderer/shaders/include/ (tracked
# through a depfile, so editing an include rebuilds the shaders that use it),
# are built without debug information and are checked by spirv-val.
find_program(SPIRV_VAL spirv-val REQUIRED)
file(GLOB KILN_SHADER_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/renderer/shaders/*.comp
     ${PROJECT_SOURCE_DIR}/renderer/shaders/*.vert
     ${PROJECT_SOURCE_DIR}/renderer/shaders/*.frag)
set(KILN_SHADER_DIR ${CMAKE_BINARY_DIR}/generated/shaders)
set(KILN_SHADER_INCLUDE_DIR ${PROJECT_SOURCE_DIR}/renderer/shaders/include)
file(MAKE_DIRECTORY ${KILN_SHADER_DIR})

# Variants: one source built several times with its own -D set, each an
# embedded module of its own. An entry is "source|module name|defines" (defines
# separated by spaces); the module <name>.<stage> embeds as <name>_<stage>. A
# source with variants is built only as its variants.
set(KILN_SHADER_VARIANTS
    "fb_read.comp|fb_read_full.comp|"
    "fb_read.comp|fb_read_changes.comp|COMPARE=1"
    "fb_write_depth.comp|fb_write_depth.comp|"
    "fb_write_depth.comp|fb_write_depth_ms.comp|MULTISAMPLED=1"
    "rsp_vertex_test_z.comp|rsp_vertex_test_z.comp|"
    "rsp_vertex_test_z.comp|rsp_vertex_test_z_ms.comp|MULTISAMPLED=1"
    "render_target_copy_depth_to_color.frag|render_target_copy_depth_to_color.frag|"
    "render_target_copy_depth_to_color.frag|render_target_copy_depth_to_color_ms2.frag|SAMPLE_COUNT=2"
    "render_target_copy_depth_to_color.frag|render_target_copy_depth_to_color_ms4.frag|SAMPLE_COUNT=4"
    "render_target_copy_depth_to_color.frag|render_target_copy_depth_to_color_ms8.frag|SAMPLE_COUNT=8"
    "render_target_copy_color_to_depth.frag|render_target_copy_color_to_depth.frag|"
    "render_target_copy_color_to_depth.frag|render_target_copy_color_to_depth_ms2.frag|SAMPLE_COUNT=2"
    "render_target_copy_color_to_depth.frag|render_target_copy_color_to_depth_ms4.frag|SAMPLE_COUNT=4"
    "render_target_copy_color_to_depth.frag|render_target_copy_color_to_depth_ms8.frag|SAMPLE_COUNT=8"
    "texture_resolve.frag|texture_resolve_ms2.frag|SAMPLE_COUNT=2"
    "texture_resolve.frag|texture_resolve_ms4.frag|SAMPLE_COUNT=4"
    "texture_resolve.frag|texture_resolve_ms8.frag|SAMPLE_COUNT=8"
    "raster.vert|raster_vs.vert|"
    "raster.vert|raster_vs_flat.vert|RASTER_FLAT_OUTPUT=1"
    "raster.vert|raster_uber_vs.vert|RASTER_UBER=1 RASTER_FLAT_OUTPUT=1"
    "raster.frag|raster_ps.frag|"
    "raster.frag|raster_ps_ms.frag|RASTER_MULTISAMPLE=1"
    "raster.frag|raster_ps_flat.frag|RASTER_FLAT_INPUT=1"
    "raster.frag|raster_ps_flat_ms.frag|RASTER_FLAT_INPUT=1 RASTER_MULTISAMPLE=1"
    "raster.frag|raster_uber_ps.frag|RASTER_UBER=1 RASTER_FLAT_INPUT=1"
    "raster.frag|raster_uber_ps_ms.frag|RASTER_UBER=1 RASTER_FLAT_INPUT=1 RASTER_MULTISAMPLE=1"
    "raster_dither_noise.frag|raster_dither_noise_add.frag|DITHER_NOISE_ADD=1"
    "raster_dither_noise.frag|raster_dither_noise_sub.frag|DITHER_NOISE_SUB=1"
    "raster_dither_noise.frag|raster_dither_noise_sub_negative.frag|DITHER_NOISE_SUB_NEGATIVE=1")

set(kiln_shader_builds "")
set(kiln_varied_sources "")
foreach(variant ${KILN_SHADER_VARIANTS})
  string(REPLACE "|" ";" fields "${variant}|")
  list(GET fields 0 variant_source)
  list(APPEND kiln_varied_sources ${PROJECT_SOURCE_DIR}/renderer/shaders/${variant_source})
  list(APPEND kiln_shader_builds "${variant}")
endforeach()
foreach(source ${KILN_SHADER_SOURCES})
  if(NOT source IN_LIST kiln_varied_sources)
    get_filename_component(file_name ${source} NAME)
    list(APPEND kiln_shader_builds "${file_name}|${file_name}|")
  endif()
endforeach()

foreach(build ${kiln_shader_builds})
  string(REPLACE "|" ";" fields "${build}|")
  list(GET fields 0 source_name)
  list(GET fields 1 file_name)
  list(GET fields 2 defines)
  set(source ${PROJECT_SOURCE_DIR}/renderer/shaders/${source_name})
  set(define_flags "")
  if(defines)
    string(REPLACE " " ";" define_list "${defines}")
    foreach(define ${define_list})
      list(APPEND define_flags -D${define})
    endforeach()
  endif()
  # The raster shaders are specialised at run time: built as SPIR-V 1.5, their
  # discard is the OpKill the specializer knows.
  set(target_env vulkan1.3)
  if(source_name MATCHES "^raster")
    set(target_env vulkan1.2)
  endif()
  string(REPLACE "." "_" symbol ${file_name})
  set(words_header ${KILN_SHADER_DIR}/${file_name}.spv.h)
  set(module ${KILN_SHADER_DIR}/${file_name}.spv)
  set(embedding ${KILN_SHADER_DIR}/${file_name}.cpp)
  add_custom_command(
    OUTPUT ${words_header}
    COMMAND ${GLSLANG_VALIDATOR} -V --quiet -g0 --target-env ${target_env} -I${KILN_SHADER_INCLUDE_DIR}
            ${define_flags} -o ${module} ${source}
    COMMAND ${SPIRV_VAL} --target-env vulkan1.3 --scalar-block-layout ${module}
    COMMAND ${GLSLANG_VALIDATOR} -V --quiet -g0 --target-env ${target_env} -I${KILN_SHADER_INCLUDE_DIR}
            ${define_flags} --depfile ${words_header}.d --vn ${symbol}_words -o ${words_header} ${source}
    DEPENDS ${source}
    DEPFILE ${words_header}.d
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
  target_sources(kiln_shaders PRIVATE ${words_header} ${embedding})
endforeach()
target_include_directories(kiln_shaders PRIVATE ${KILN_SHADER_DIR})

# The SPIR-V opcode names, for the specializer's messages, from SPIRV-Headers.
get_target_property(SPIRV_HEADERS_INCLUDE SPIRV-Headers::SPIRV-Headers INTERFACE_INCLUDE_DIRECTORIES)
find_file(SPIRV_HPP11 spirv/unified1/spirv.hpp11 PATHS ${SPIRV_HEADERS_INCLUDE} /usr/include REQUIRED)
file(STRINGS ${SPIRV_HPP11} spirv_op_lines REGEX "^    Op[A-Za-z0-9]+ = [0-9]+,$")
set(spirv_op_cases "")
foreach(line ${spirv_op_lines})
  string(REGEX MATCH "Op[A-Za-z0-9]+ = [0-9]+" pair "${line}")
  string(REPLACE " = " ";" pair "${pair}")
  list(GET pair 0 op_name)
  list(GET pair 1 op_value)
  if(NOT op_value IN_LIST spirv_op_values)
    list(APPEND spirv_op_values ${op_value})
    string(APPEND spirv_op_cases "    case ${op_value}: return \"${op_name}\";\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${KILN_SHADER_DIR}/spirv_opcode_names.cpp CONTENT
"#include \"renderer/pipelines/spirv_opcode_names.h\"

namespace Kiln {

const char *spirvOpcodeName(uint32_t opcode) {
    switch (opcode) {
${spirv_op_cases}    default: return \"OpUnknown\";
    }
}

}  // namespace Kiln
")
target_sources(kiln_pipelines PRIVATE ${KILN_SHADER_DIR}/spirv_opcode_names.cpp)
