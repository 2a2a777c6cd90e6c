# Every third-party package the program uses, from Debian's packages
# (scripts/setup.sh installs them), as imported targets.
find_package(PkgConfig REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(VulkanHeaders CONFIG REQUIRED)
find_package(SPIRV-Headers CONFIG REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# Header-only packages.
add_library(ostrivel_concurrentqueue INTERFACE)
target_include_directories(ostrivel_concurrentqueue SYSTEM INTERFACE /usr/include/concurrentqueue)
add_library(ostrivel_stb INTERFACE)
target_include_directories(ostrivel_stb SYSTEM INTERFACE /usr/include/stb)

# volk ships as a source; the Vulkan entry points are loaded through it.
add_library(ostrivel_volk STATIC /usr/include/volk.c)
target_compile_definitions(ostrivel_volk PUBLIC VK_NO_PROTOTYPES)
target_include_directories(ostrivel_volk SYSTEM PUBLIC /usr/include)
target_link_libraries(ostrivel_volk PUBLIC Vulkan::Headers ${CMAKE_DL_LIBS})
set_target_properties(ostrivel_volk PROPERTIES COMPILE_OPTIONS "-w")

# The shader compiler used at build time.
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)

# Dear ImGui's SDL and Vulkan backends ship as sources with the package. The
# Vulkan one loads its entry points through the loader it is given.
set(IMGUI_BACKEND_DIR /usr/share/doc/libimgui-dev/examples/backends)
add_library(ostrivel_imgui_backends STATIC ${IMGUI_BACKEND_DIR}/imgui_impl_sdl.cpp
                                           ${IMGUI_BACKEND_DIR}/imgui_impl_vulkan.cpp)
target_include_directories(ostrivel_imgui_backends SYSTEM PUBLIC /usr/include/imgui/backends)
target_compile_definitions(ostrivel_imgui_backends PUBLIC IMGUI_IMPL_VULKAN_NO_PROTOTYPES)
target_link_libraries(ostrivel_imgui_backends PUBLIC PkgConfig::IMGUI SDL2::SDL2 Vulkan::Headers)
set_target_properties(ostrivel_imgui_backends PROPERTIES COMPILE_OPTIONS "-w")
