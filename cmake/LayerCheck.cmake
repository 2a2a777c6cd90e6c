# Compiles a one-line source that includes HEADER, seeing only the include folders INCLUDES
# ("|"-separated), and checks the outcome: EXPECT "missing" wants the compiler to stop with
# "No such file or directory" at HEADER, EXPECT "found" wants a clean compile. The layers' test
# (tests/CMakeLists.txt) runs it.
#
#   cmake -DCOMPILER=<c++> -DINCLUDES=<a|b|...> -DHEADER=<path> -DEXPECT=missing|found -P LayerCheck.cmake
string(MAKE_C_IDENTIFIER "${HEADER}" name)
set(source ${CMAKE_CURRENT_BINARY_DIR}/layer_check_${name}.cpp)
file(WRITE ${source} "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" folders "${INCLUDES}")
set(flags "")
foreach(folder IN LISTS folders)
  list(APPEND flags -I${folder})
endforeach()
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${source}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXPECT STREQUAL "missing")
  if(result EQUAL 0 OR NOT output MATCHES "${HEADER}: No such file or directory")
    message(FATAL_ERROR "including ${HEADER} was not refused for a missing file:\n${output}")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "including ${HEADER} did not compile:\n${output}")
endif()
