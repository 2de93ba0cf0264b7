# Helpers shared by the subsystem libraries, the tests and the benchmarks.
include_guard(GLOBAL)

set(VTR_ALL_LIBS "" CACHE INTERNAL "every subsystem library")

# vtr_subsystem(NAME DIRS d1 [d2...] [RECURSE] [LINK libs...])
# A static library made of every .cpp/.c file directly in the given folders (or below them with
# RECURSE). Files are picked up by globbing, so adding a source needs no CMake edit.
function(vtr_subsystem name)
  cmake_parse_arguments(A "RECURSE" "" "DIRS;LINK;EXCLUDE" ${ARGN})
  set(srcs "")
  foreach(d IN LISTS A_DIRS)
    if(A_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${d}/*.cpp" "${CMAKE_SOURCE_DIR}/${d}/*.c")
    else()
      file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${d}/*.cpp" "${CMAKE_SOURCE_DIR}/${d}/*.c")
    endif()
    list(APPEND srcs ${found})
  endforeach()
  foreach(x IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${x}")
  endforeach()
  set(anchor "${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp")
  if(NOT EXISTS "${anchor}")
    file(WRITE "${anchor}" "// Keeps the library non-empty while its folder has no sources yet.\nnamespace { [[maybe_unused]] int ${name}_anchor = 0; }\n")
  endif()
  add_library(${name} STATIC ${srcs} "${anchor}")
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC Threads::Threads ${A_LINK})
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  set(VTR_ALL_LIBS "${VTR_ALL_LIBS};${name}" CACHE INTERNAL "every subsystem library")
endfunction()

# Called once every subsystem target exists: subsystems that call each other through the
# meter object (meter core <-> presets, analysis) link as a group.
function(vtr_finish_subsystems)
  # The meter object builds the whole GUI and its panels, so the meter core reaches every
  # subsystem above it; the static libraries of that group link as one cycle.
  target_link_libraries(vtr_meter PUBLIC vtr_displays vtr_controls vtr_presets vtr_analysis vtr_extras)
endfunction()
