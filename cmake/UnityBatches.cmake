# Unity batches: a target's sources are compiled a batch at a time, each batch one translation unit that
# includes its files in turn. A batch pays once for the precompiled header, the headers outside it and
# the templates every file instantiates (GoogleTest's above all), which cost more than most files do.
#
#   ostrivel_unity_batches(<target> <batches>)
#
# A file's batch is picked by a hash of its path below the checkout, out of a fixed number of batches,
# so a new file joins one batch and leaves every other file where it was: two files meet in a batch
# only when one of them is new (or when <batches> is changed). Files in one batch share one
# translation unit: two file-local names alike (a helper, a constant, a fixture in the unnamed
# namespace) are a redefinition error that names both files. A test file puts its file-local names in
# a namespace of its own, named after the file; a translated file, whose guest functions are defined in
# the global namespace, shares a value both files mean or gives its own a name of its own (see
# README.md, "Build time").
#
# OSTRIVEL_UNITY=OFF compiles every file alone (an edit then recompiles one file, not its batch).
#
# A batch hides a file's missing include or name when an earlier file of the batch brought it in: the
# file then compiles in its batch but not alone. The target `compile_alone` (not built by default;
# scripts/test.sh builds it, with clang, in a configuration of its own) checks every file of a batch
# but its first alone, with the compiler's front end only (scripts/compile_front_end.sh): a library
# `<target>_alone` of the batched files with the target's flags, include roots and precompiled header,
# so that a file is checked as the OSTRIVEL_UNITY=OFF build compiles it.

option(OSTRIVEL_UNITY "Compile the libraries, the tests, their support and the benchmarks in unity batches" ON)

if(OSTRIVEL_UNITY)
  add_custom_target(compile_alone)
endif()

# The check of one target's batched files, made once its directory is read whole: the target's flags,
# libraries and precompiled header, and the source properties that keep a file out of the batches
# (CMake compiles a file with compile options, definitions or include folders of its own alone), may
# be set after its batches.
function(ostrivel_compile_alone target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(filled "")
  set(alone "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE OUTPUT_VARIABLE absolute)
    get_source_file_property(batch ${absolute} TARGET_DIRECTORY ${target} UNITY_GROUP)
    if(NOT batch)
      continue()
    endif()
    set(own FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${absolute} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own TRUE)
      endif()
    endforeach()
    if(own)
      continue()
    endif()
    # A batch includes its files in the target's order: the first sees nothing of the others.
    if(batch IN_LIST filled)
      list(APPEND alone ${absolute})
    else()
      list(APPEND filled ${batch})
    endif()
  endforeach()
  if(NOT alone)
    return()
  endif()
  set(check ${target}_alone)
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${alone})
  # The target's flags with those its libraries give it, without linking them: a linked library's
  # generated sources would make the check wait for the libraries' builds. Of what the build
  # generates, the sources include only the guest-function registry's header.
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    set_property(TARGET ${check} PROPERTY ${property} "$<TARGET_PROPERTY:${target},${property}>")
  endforeach()
  add_dependencies(${check} guest_registry_generated)
  # The target's precompiled header, compiled for the check itself: reusing the target's would make the
  # check wait for the whole target, which a configuration for the check alone need not build.
  get_target_property(headers ${target} PRECOMPILE_HEADERS)
  if(headers)
    target_precompile_headers(${check} PRIVATE ${headers})
  endif()
  set_target_properties(${check} PROPERTIES CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/compile_front_end.sh)
  add_dependencies(compile_alone ${check})
endfunction()

function(ostrivel_unity_batches target batches)
  if(NOT OSTRIVEL_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE OUTPUT_VARIABLE absolute)
    # Generated sources are hashed by their path below the build folder, so that every build folder
    # makes the same batches.
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${absolute} NORMALIZE generated)
    if(generated)
      cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${CMAKE_BINARY_DIR} OUTPUT_VARIABLE relative)
    else()
      cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      # X11's headers define macros of everyday words (None, Bool, Status, True): a file that includes
      # them (itself or through SDL's window-system header) is compiled alone, or they would break the
      # files after it in its batch.
      file(STRINGS ${absolute} x11_includes REGEX "^#include <(X11/|SDL_syswm\\.h>)")
      # A link-time stand-in of a wrapped function (`__wrap_<name>`) stays an object of its own, so that
      # only the program linked with --wrap=<name> pulls it in: in a batch, any program that needs the
      # batch's other files would pull it too and miss its `__real_<name>`.
      file(STRINGS ${absolute} link_wraps REGEX "__wrap_")
      if(x11_includes OR link_wraps)
        set_source_files_properties(${absolute} TARGET_DIRECTORY ${target} PROPERTIES
                                    SKIP_UNITY_BUILD_INCLUSION ON)
        continue()
      endif()
    endif()
    string(MD5 digest "${relative}")
    string(SUBSTRING "${digest}" 0 7 prefix)
    math(EXPR batch "0x${prefix} % ${batches}")
    set_source_files_properties(${absolute} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "batch_${batch}")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL ostrivel_compile_alone [[${target}]])")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A batch includes its files as the compiler includes headers: a class with a base in the unnamed
  # namespace is what this warning reports in a header, and is right in a source file. Only GCC has
  # it (clang, which builds the fuzz targets and the batched-file check, warns of the unknown option).
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
