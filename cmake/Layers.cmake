# One static library per layer. A layer's headers are reached through an
# include root of its own, made at configure time under the build directory:
# include/<layer>/<layer> links to the layer's folder, so every header is spelled
# with its folder ("core/guest/guest_memory.h") and a library sees only its own
# root and the roots of the layers it links. An include of a layer above does
# not compile.
#
#   host        -> runtime, renderer, core   (the game's globals and records headers;
#                                             everything, for the program)
#   runtime     -> core
#   renderer    -> core                      (itself a stack of one library per folder, below)
#   translated  -> core
#   core
#
# Game code calls the host functions declared in core/hooks/ and defined in
# host/hooks/; the link closes that seam. The generated guest-function registry
# names every guest function of every layer and is linked into each program,
# test and benchmark as objects, so no library needs another one twice.

set(OSTRIVEL_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)

# include/<root>/<name> -> ${PROJECT_SOURCE_DIR}/<name>; the root is include/<root>, by default
# include/<name>. A folder below the top ("renderer/gpu") gets a root named after its path
# ("renderer_gpu").
function(ostrivel_include_root name)
  string(REPLACE "/" "_" root ${name})
  set(link ${OSTRIVEL_INCLUDE_DIR}/${root}/${name})
  set(source ${PROJECT_SOURCE_DIR}/${name})
  get_filename_component(link_parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  set(current "")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL source)
    file(REMOVE ${link})
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
  endif()
endfunction()

# A layer's library: every source below its folder, and its include root.
function(ostrivel_layer target folder)
  cmake_parse_arguments(LAYER "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(pattern IN LISTS LAYER_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX ${pattern})
  endforeach()
  ostrivel_include_root(${folder})
  string(REPLACE "/" "_" root ${folder})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${OSTRIVEL_INCLUDE_DIR}/${root})
  add_dependencies(${target} guest_registry_generated)
  target_link_libraries(${target} PUBLIC Threads::Threads)
endfunction()

# The guest toolkit, the event stream, the hooks' declarations, the shared checksums and ZIP reading.
ostrivel_layer(qv_core core)
target_include_directories(qv_core PUBLIC ${GUEST_REGISTRY_INCLUDE_DIR})
target_link_libraries(qv_core PUBLIC PkgConfig::MINIZIP ZLIB::ZLIB)

# The OS runtime.
ostrivel_layer(guestos runtime)
target_link_libraries(guestos PUBLIC qv_core ostrivel_concurrentqueue)

# Translated game code. The guest toolkit is its one shared header, precompiled.
ostrivel_layer(qv_translated translated)
target_link_libraries(qv_translated PUBLIC qv_core INTERFACE "$<LINK_ONLY:qv_host>")
target_precompile_headers(qv_translated PRIVATE [["core/guest/guest_toolkit.h"]])
# Its 262 files compile in unity batches: each file's own cost is small beside the precompiled header's
# load and the inline helpers every file instantiates, which a batch pays once (half the library's
# compile time in either build). A file-local name that another file of its batch has too is a
# redefinition error naming both: a value both mean goes into the shared record header, else the newer
# file names its own after what it is (kGameLoopFrameSize).
ostrivel_unity_batches(qv_translated 16)
# In Release, GCC's jump threading takes up to 40% of a translated file's compile time on the long
# branchy routines (-ftime-report: "backwards jump threading"), a seventh of the library's; the game
# code takes well under 1% of a run's processor time, so the Release programs build it without it.
target_compile_options(qv_translated PRIVATE $<$<CONFIG:Release>:-fno-thread-jumps>)
# The inflate routines keep it: without it GCC no longer sees that a decoded table entry is always
# set before it is read, and warns.
set_source_files_properties(${PROJECT_SOURCE_DIR}/translated/decompress/inflate.cpp PROPERTIES
                            COMPILE_OPTIONS $<$<CONFIG:Release>:-fthread-jumps>)

# The renderer: one library per folder of renderer/, each linking the one below it, so that a folder
# sees its own headers and those of the folders below and nothing above (README, "The renderer's
# layers"). The top one is `kiln`, which the host, the tests and the benchmarks link.
set(KILN_LAYERS base rhi shaders frame pipelines textures tools gpu debugger hle app)
set(kiln_below "")
foreach(folder IN LISTS KILN_LAYERS)
  if(folder STREQUAL "app")
    set(target kiln)
  else()
    set(target kiln_${folder})
  endif()
  ostrivel_layer(${target} renderer/${folder})
  target_link_libraries(${target} PUBLIC ${kiln_below})
  set(kiln_below ${target})
endforeach()
# The folders of a dozen files or more, and the OS runtime, compile in unity batches too. A `using` at a
# source's file scope reaches the files after it in its batch: where one made a name ambiguous there,
# the source spells the name out instead.
foreach(target kiln_rhi kiln_textures kiln_gpu kiln_hle)
  ostrivel_unity_batches(${target} 4)
endforeach()
foreach(target kiln_base kiln_pipelines kiln_tools kiln_debugger)
  ostrivel_unity_batches(${target} 2)
endforeach()
ostrivel_unity_batches(guestos 4)
# The outside libraries every folder may use come in at the bottom.
target_link_libraries(kiln_base PUBLIC qv_core ostrivel_volk Vulkan::Headers SPIRV-Headers::SPIRV-Headers SDL2::SDL2
                      nlohmann_json::nlohmann_json PkgConfig::XXHASH PkgConfig::ZSTD PkgConfig::MINIZIP
                      ZLIB::ZLIB ostrivel_stb PkgConfig::IMGUI ostrivel_imgui_backends ostrivel_concurrentqueue)
include(${PROJECT_SOURCE_DIR}/cmake/EmbeddedShaders.cmake)

# The standard headers most library sources include, precompiled once per library (with the Vulkan
# loader's for the renderer and the port): the compiler parses them once a library, not once a file.
# Only where that pays for the header's own compile: not for the embedded shaders, the frame and app
# folders and core (few or small files), nor for the base folder, whose time goes into JSON code. Not
# for the display-list folder either: with it, GCC 12's Release build of hle/state.cpp reports a
# -Warray-bounds false positive in std::vector's inlined copy.
set(OSTRIVEL_LIBRARY_PCH <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstring>
    <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <span> <stdexcept> <string>
    <string_view> <thread> <unordered_map> <utility> <vector>)
target_precompile_headers(guestos PRIVATE ${OSTRIVEL_LIBRARY_PCH})
foreach(target kiln_rhi kiln_textures kiln_tools kiln_gpu kiln_debugger)
  target_precompile_headers(${target} PRIVATE ${OSTRIVEL_LIBRARY_PCH} <volk.h>)
endforeach()

# The port's own code (bridges, hooks, ROM, saves, input, audio output, glue);
# the entry's main and the ROM digest belong to each executable.
ostrivel_layer(qv_host host EXCLUDE "/host/entry/main\\.cpp$" "/host/rom/expected_rom_digest\\.cpp$")
target_link_libraries(qv_host PUBLIC guestos kiln qv_core SDL2::SDL2 nlohmann_json::nlohmann_json ZLIB::ZLIB
                      PkgConfig::MINIZIP ostrivel_concurrentqueue)
# The port's hooks read the game's globals and records: of translated/ it sees
# those two header-only files and nothing else.
set(game_shared_root ${OSTRIVEL_INCLUDE_DIR}/game_shared)
file(MAKE_DIRECTORY ${game_shared_root}/translated/game)
foreach(header game_globals.h game_records.h)
  file(REMOVE ${game_shared_root}/translated/game/${header})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/translated/game/${header} ${game_shared_root}/translated/game/${header}
       SYMBOLIC)
endforeach()
target_include_directories(qv_host PRIVATE ${game_shared_root})
include(${PROJECT_SOURCE_DIR}/cmake/GlyphSprites.cmake)
target_precompile_headers(qv_host PRIVATE ${OSTRIVEL_LIBRARY_PCH} <volk.h>)
ostrivel_unity_batches(qv_host 8)

# The registry, linked as objects into whatever links ostrivel_game.
add_library(guest_registry OBJECT ${GUEST_REGISTRY_DIR}/guest_registry.cpp)
set_source_files_properties(${GUEST_REGISTRY_DIR}/guest_registry.cpp PROPERTIES GENERATED TRUE)
add_dependencies(guest_registry guest_registry_generated)
target_link_libraries(guest_registry PUBLIC qv_core)

# Everything the program is made of, for the executable, tests and benchmarks.
add_library(ostrivel_game INTERFACE)
target_link_libraries(ostrivel_game INTERFACE guest_registry $<TARGET_OBJECTS:guest_registry> qv_translated qv_host
                      kiln guestos qv_core)

# The accepted ROM digest is a constant of each executable: the program gets
# the configured one, the tests a synthetic fixture's.
set(OSTRIVEL_ROM_SHA1 "" CACHE STRING "SHA-1 (40 lower-case hex digits) of the one cartridge image the program accepts")
if(NOT OSTRIVEL_ROM_SHA1 STREQUAL "" AND NOT OSTRIVEL_ROM_SHA1 MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "OSTRIVEL_ROM_SHA1 must be 40 lower-case hexadecimal digits")
endif()
string(LENGTH "${OSTRIVEL_ROM_SHA1}" rom_sha1_length)
if(NOT rom_sha1_length EQUAL 0 AND NOT rom_sha1_length EQUAL 40)
  message(FATAL_ERROR "OSTRIVEL_ROM_SHA1 must be 40 lower-case hexadecimal digits")
endif()
function(ostrivel_rom_digest target digest)
  add_library(${target} OBJECT ${PROJECT_SOURCE_DIR}/host/rom/expected_rom_digest.cpp)
  target_link_libraries(${target} PRIVATE qv_host)
  target_compile_definitions(${target} PRIVATE OSTRIVEL_EXPECTED_ROM_SHA1="${digest}")
endfunction()
ostrivel_rom_digest(rom_digest_configured "${OSTRIVEL_ROM_SHA1}")

add_executable(ostrivel ${PROJECT_SOURCE_DIR}/host/entry/main.cpp)
target_link_libraries(ostrivel PRIVATE rom_digest_configured ostrivel_game)
set_target_properties(ostrivel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
