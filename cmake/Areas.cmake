# One library per area of the program. Guest functions call across areas in
# both directions (translated code calls bridges, bridges and the runtime call
# translated code through the lookup), so the static libraries link each other
# and CMake repeats them on the link line.

set(OSTRIVEL_INCLUDE_DIRS
    ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/host
    ${PROJECT_SOURCE_DIR}/runtime
    ${PROJECT_SOURCE_DIR}/translated
    ${GUEST_REGISTRY_DIR})

function(ostrivel_area target)
  cmake_parse_arguments(AREA "" "" "SOURCES" ${ARGN})
  add_library(${target} STATIC ${AREA_SOURCES})
  target_include_directories(${target} PUBLIC ${OSTRIVEL_INCLUDE_DIRS})
  add_dependencies(${target} guest_registry_generated)
  target_link_libraries(${target} PUBLIC Threads::Threads)
endfunction()

# Guest toolkit and the event stream.
file(GLOB_RECURSE QV_CORE_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/core/*.cpp)
ostrivel_area(qv_core SOURCES ${QV_CORE_SOURCES})

# The port's own code (entry, bridges, ROM, saves, input, audio output, glue).
file(GLOB_RECURSE QV_HOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/*.cpp)
list(FILTER QV_HOST_SOURCES EXCLUDE REGEX "/host/entry/main\\.cpp$|/host/rom/expected_rom_digest\\.cpp$")
ostrivel_area(qv_host SOURCES ${QV_HOST_SOURCES})

# The OS runtime.
file(GLOB_RECURSE GUESTOS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/runtime/*.cpp)
ostrivel_area(guestos SOURCES ${GUESTOS_SOURCES})

# Translated game code and the generated guest-function registry.
file(GLOB_RECURSE QV_TRANSLATED_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translated/*.cpp)
ostrivel_area(qv_translated SOURCES ${QV_TRANSLATED_SOURCES} ${GUEST_REGISTRY_DIR}/guest_registry.cpp)
set_source_files_properties(${GUEST_REGISTRY_DIR}/guest_registry.cpp PROPERTIES GENERATED TRUE)

target_link_libraries(qv_host PUBLIC SDL2::SDL2 nlohmann_json::nlohmann_json ZLIB::ZLIB PkgConfig::MINIZIP
                      ostrivel_concurrentqueue)
target_link_libraries(guestos PUBLIC ostrivel_concurrentqueue)

target_link_libraries(qv_core PUBLIC qv_translated)
target_link_libraries(qv_translated PUBLIC qv_core qv_host guestos)
target_link_libraries(qv_host PUBLIC qv_core guestos qv_translated)
target_link_libraries(guestos PUBLIC qv_core qv_host)
# Reaching the registry from the runtime takes a third pass over the cycle
# (runtime -> game thread -> registry -> bridges).
set_property(TARGET qv_core qv_host guestos qv_translated PROPERTY LINK_INTERFACE_MULTIPLICITY 3)

# The renderer, once it has sources.
file(GLOB_RECURSE KILN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/renderer/*.cpp)
if(KILN_SOURCES)
  ostrivel_area(kiln SOURCES ${KILN_SOURCES})
  target_link_libraries(kiln PUBLIC qv_core ostrivel_volk Vulkan::Headers SPIRV-Headers::SPIRV-Headers SDL2::SDL2
                        nlohmann_json::nlohmann_json PkgConfig::XXHASH PkgConfig::ZSTD PkgConfig::MINIZIP
                        ZLIB::ZLIB ostrivel_stb PkgConfig::IMGUI ostrivel_concurrentqueue)
  target_link_libraries(qv_host PUBLIC kiln)
  include(${PROJECT_SOURCE_DIR}/cmake/EmbeddedShaders.cmake)
endif()

# Everything the program is made of, for the executable, tests and benchmarks.
add_library(ostrivel_game INTERFACE)
target_link_libraries(ostrivel_game INTERFACE qv_host qv_translated guestos qv_core)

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
  target_include_directories(${target} PRIVATE ${OSTRIVEL_INCLUDE_DIRS})
  target_compile_definitions(${target} PRIVATE OSTRIVEL_EXPECTED_ROM_SHA1="${digest}")
endfunction()
ostrivel_rom_digest(rom_digest_configured "${OSTRIVEL_ROM_SHA1}")

add_executable(ostrivel ${PROJECT_SOURCE_DIR}/host/entry/main.cpp)
target_link_libraries(ostrivel PRIVATE rom_digest_configured ostrivel_game)
set_target_properties(ostrivel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
