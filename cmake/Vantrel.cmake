# Helpers shared by the libraries, the tests and the benchmarks.
include_guard(GLOBAL)

# vtr_library(NAME SOURCES files... [LINK libs...])
# A static library of the listed sources (paths relative to the calling folder). Every library
# sees the source tree and the generated headers; LINK names the libraries below it.
function(vtr_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC Threads::Threads ${A_LINK})
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
endfunction()
