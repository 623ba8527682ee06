# tarvo_library(name DEPS ... [PRIVATE_DEPS ...])
# One static library per folder, built from every .cpp of the folder except
# main.cpp; files ending in _posix.cpp or _windows.cpp are taken only on
# their own platform. Headers are included from the source root
# ("platform/data_hora.h").
function(tarvo_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  add_library(tarvo_${name} STATIC ${srcs})
  add_library(tarvo::${name} ALIAS tarvo_${name})
  target_include_directories(tarvo_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tarvo_${name} PUBLIC ${A_DEPS} PRIVATE tarvo_warnings ${A_PRIVATE_DEPS})
endfunction()

# tarvo_test(name DEPS ...)
# One test program per folder of tests/, built from its *_test.cpp files
# (plus any other .cpp there, such as fakes), with GoogleTest's main.
function(tarvo_test name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # Test-only libraries such as pugixml do not exist for the Windows build.
  foreach(dep ${A_DEPS})
    if(WIN32 AND NOT TARGET ${dep})
      message(STATUS "tarvo_${name}_tests left out: ${dep} does not exist for Windows")
      return()
    endif()
  endforeach()
  add_executable(tarvo_${name}_tests ${srcs})
  target_include_directories(tarvo_${name}_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(tarvo_${name}_tests PRIVATE
      TARVO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  target_link_libraries(tarvo_${name}_tests PRIVATE ${A_DEPS} GTest::gmock_main tarvo_warnings)
  if(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(tarvo_${name}_tests DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(tarvo_${name}_tests DISCOVERY_TIMEOUT 30)
  endif()
endfunction()
