# Third-party dependencies as interface targets named tarvo_dep::*, so the
# native build (Debian packages) and the Windows cross-build (header-only
# libraries and the system's own) link the same names.

add_library(tarvo_warnings INTERFACE)
target_compile_options(tarvo_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(WIN32)
  # Header-only libraries from a folder that holds only them (never /usr/include,
  # whose glibc headers would shadow mingw's). Left empty, the folder is made in
  # the build tree from the Debian packages' headers.
  set(TARVO_WIN_HEADERS "" CACHE PATH "Folder with the header-only libraries for the Windows build")
  if(NOT TARVO_WIN_HEADERS)
    set(TARVO_WIN_HEADERS ${CMAKE_BINARY_DIR}/win-headers)
    file(MAKE_DIRECTORY ${TARVO_WIN_HEADERS})
    foreach(h fmt nlohmann CLI asio asio.hpp rapidxml)
      if(NOT EXISTS /usr/include/${h})
        message(FATAL_ERROR "Windows build: /usr/include/${h} is missing (run scripts/install-deps)")
      endif()
      file(CREATE_LINK /usr/include/${h} ${TARVO_WIN_HEADERS}/${h} SYMBOLIC)
    endforeach()
    # The native build puts rapidxml's own folder on the include path.
    file(GLOB rapidxml_headers /usr/include/rapidxml/*.hpp)
    foreach(h ${rapidxml_headers})
      get_filename_component(n ${h} NAME)
      file(CREATE_LINK ${h} ${TARVO_WIN_HEADERS}/${n} SYMBOLIC)
    endforeach()
  endif()
  add_library(tarvo_dep_headers INTERFACE)
  target_include_directories(tarvo_dep_headers SYSTEM INTERFACE ${TARVO_WIN_HEADERS})

  add_library(tarvo_dep::fmt INTERFACE IMPORTED)
  target_compile_definitions(tarvo_dep::fmt INTERFACE FMT_HEADER_ONLY)
  target_link_libraries(tarvo_dep::fmt INTERFACE tarvo_dep_headers)
  add_library(tarvo_dep::json INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::json INTERFACE tarvo_dep_headers)
  add_library(tarvo_dep::cli11 INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::cli11 INTERFACE tarvo_dep_headers)
  add_library(tarvo_dep::rapidxml INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::rapidxml INTERFACE tarvo_dep_headers)
  add_library(tarvo_dep::asio INTERFACE IMPORTED)
  # Asio takes its internal thread (the io_context's timer thread) from
  # pthreads when <pthread.h> was read before its first header, and from the
  # Windows API otherwise. With the posix thread model, libstdc++ headers pull
  # in <pthread.h>, so the choice would follow each file's include order, and
  # files that disagree link into one program a timer thread started one way
  # and joined or freed the other: hangs and a corrupted heap. Fixed here,
  # once for every file: the pthreads one, as std::thread uses.
  target_compile_definitions(tarvo_dep::asio INTERFACE ASIO_STANDALONE _WIN32_WINNT=0x0601
                                                       ASIO_HAS_PTHREADS=1)
  target_link_libraries(tarvo_dep::asio INTERFACE tarvo_dep_headers ws2_32 mswsock)
  add_library(tarvo_dep::odbc INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::odbc INTERFACE odbc32)

  # GoogleTest has no mingw package: build it from Debian's sources, only the
  # parts a test program links.
  if(TARVO_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
else()
  find_package(fmt REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(CLI11 REQUIRED)
  find_package(ODBC REQUIRED)
  find_package(Threads REQUIRED)
  find_package(pugixml)       # tests and benchmarks only
  find_package(benchmark)     # benchmarks only

  add_library(tarvo_dep::fmt INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::fmt INTERFACE fmt::fmt)
  add_library(tarvo_dep::json INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::json INTERFACE nlohmann_json::nlohmann_json)
  add_library(tarvo_dep::cli11 INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::cli11 INTERFACE CLI11::CLI11)
  add_library(tarvo_dep::rapidxml INTERFACE IMPORTED)
  target_include_directories(tarvo_dep::rapidxml SYSTEM INTERFACE /usr/include/rapidxml)
  add_library(tarvo_dep::asio INTERFACE IMPORTED)
  target_compile_definitions(tarvo_dep::asio INTERFACE ASIO_STANDALONE)
  target_link_libraries(tarvo_dep::asio INTERFACE Threads::Threads)
  add_library(tarvo_dep::odbc INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::odbc INTERFACE ODBC::ODBC)
endif()
