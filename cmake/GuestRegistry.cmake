# Generates guest_functions.h and guest_registry.cpp from the registry lines
# of every source that can hold guest functions, bridges and stubs. The header
# is spelled "generated/guest_functions.h" from its own include root; it only
# declares signatures, so every layer may see it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(GUEST_REGISTRY_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include/generated)
set(GUEST_REGISTRY_DIR ${GUEST_REGISTRY_INCLUDE_DIR}/generated)
set(GUEST_REGISTRY_ROOTS
    ${PROJECT_SOURCE_DIR}/core
    ${PROJECT_SOURCE_DIR}/host
    ${PROJECT_SOURCE_DIR}/runtime
    ${PROJECT_SOURCE_DIR}/translated)
set(GUEST_REGISTRY_SOURCES)
foreach(root IN LISTS GUEST_REGISTRY_ROOTS)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.h ${root}/*.inc)
  list(APPEND GUEST_REGISTRY_SOURCES ${found})
endforeach()

set(GUEST_REGISTRY_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/guest_registry.py)
add_custom_command(
  OUTPUT ${GUEST_REGISTRY_DIR}/guest_registry.stamp
  BYPRODUCTS ${GUEST_REGISTRY_DIR}/guest_functions.h ${GUEST_REGISTRY_DIR}/guest_registry.cpp
  COMMAND ${Python3_EXECUTABLE} ${GUEST_REGISTRY_SCRIPT} --out ${GUEST_REGISTRY_DIR}
          --stamp ${GUEST_REGISTRY_DIR}/guest_registry.stamp ${GUEST_REGISTRY_ROOTS}
  DEPENDS ${GUEST_REGISTRY_SCRIPT} ${GUEST_REGISTRY_SOURCES}
  COMMENT "Generating the guest-function registry"
  VERBATIM)
add_custom_target(guest_registry_generated DEPENDS ${GUEST_REGISTRY_DIR}/guest_registry.stamp)
