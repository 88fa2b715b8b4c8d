# Small helpers so that a folder's CMakeLists.txt stays a few lines long.

# Adds every immediate subfolder of DIR that has a CMakeLists.txt.
function(velunda_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# velunda_library(<target> [DEPS ...])
# A static library of the *.cpp files of the current folder (not recursive).
# Include paths are rooted at lib/ and platform/.
function(velunda_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "velunda: ${target} has no sources yet, skipped")
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC
    ${CMAKE_SOURCE_DIR}/lib ${CMAKE_SOURCE_DIR}/platform)
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# velunda_test(<target> [DEPS ...])
# One GoogleTest executable of the *.cpp files of the current test folder
# (recursive), registered with CTest. Tests find their fixtures through
# VELUNDA_TEST_DIR and shared samples through VELUNDA_SHARED_DIR.
function(velunda_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "velunda: ${target} has no sources yet, skipped")
    return()
  endif()
  add_executable(${target} ${sources})
  # The code under test is built optimised in its libraries; the test bodies
  # themselves gain little from -O2 and take a quarter longer to compile with it.
  target_compile_options(${target} PRIVATE -O1)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} velunda_allocator GTest::gtest GTest::gmock GTest::gtest_main)
  # Exported symbols give stack traces readable names.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  # Test executables run as a development build of this checkout.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/velunda-dev-root "${CMAKE_SOURCE_DIR}\n")
  velunda_source_paths(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()

# velunda_benchmark(<target> <source> [DEPS ...])
function(velunda_benchmark target source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    message(STATUS "velunda: ${target} has no source yet, skipped")
    return()
  endif()
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} velunda_allocator benchmark::benchmark benchmark::benchmark_main)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/velunda-dev-root "${CMAKE_SOURCE_DIR}\n")
  velunda_source_paths(${target})
endfunction()

# velunda_source_paths(<target>)
# Gives an executable VELUNDA_SOURCE_DIR, VELUNDA_SHARED_DIR,
# VELUNDA_BINARY_DIR and VELUNDA_TEST_DIR (the current source folder). The
# macros name variables defined in one generated file, so that no other
# compile line holds an absolute path of this checkout.
function(velunda_source_paths target)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_source_paths.cpp)
  file(GENERATE OUTPUT ${generated} CONTENT
"#include \"${CMAKE_SOURCE_DIR}/cmake/source_paths.hpp\"
namespace velunda_paths {
const char* const source_dir = \"${CMAKE_SOURCE_DIR}\";
const char* const shared_dir = \"${CMAKE_SOURCE_DIR}/../shared\";
const char* const binary_dir = \"${CMAKE_BINARY_DIR}\";
const char* const test_dir = \"${CMAKE_CURRENT_SOURCE_DIR}\";
}
")
  target_sources(${target} PRIVATE ${generated})
  target_compile_options(${target} PRIVATE -include ${CMAKE_SOURCE_DIR}/cmake/source_paths.hpp)
  target_compile_definitions(${target} PRIVATE
    VELUNDA_SOURCE_DIR=velunda_paths::source_dir
    VELUNDA_SHARED_DIR=velunda_paths::shared_dir
    VELUNDA_BINARY_DIR=velunda_paths::binary_dir
    VELUNDA_TEST_DIR=velunda_paths::test_dir)
endfunction()
