# Third-party dependencies as interface targets named tarvo_dep::*, so the
# native build (Debian packages) and the Windows cross-build (header-only
# libraries and the system's own) link the same names.

add_library(tarvo_warnings INTERFACE)
target_compile_options(tarvo_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(WIN32)
  # Header-only libraries from a folder that holds only them (never /usr/include).
  set(TARVO_WIN_HEADERS "" CACHE PATH "Folder with the header-only libraries for the Windows build")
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
  target_compile_definitions(tarvo_dep::asio INTERFACE ASIO_STANDALONE _WIN32_WINNT=0x0601)
  target_link_libraries(tarvo_dep::asio INTERFACE tarvo_dep_headers ws2_32 mswsock)
  add_library(tarvo_dep::odbc INTERFACE IMPORTED)
  target_link_libraries(tarvo_dep::odbc INTERFACE odbc32)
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
