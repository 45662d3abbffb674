# pugixml: Debian's libpugixml-dev natively; for Windows, built here from the
# upstream sources of Debian's source package (scripts/setup.sh unpacks them),
# without what the launcher does not use. The sanitizer and fuzz builds compile
# the same sources natively, so the parser is instrumented like our own code.
if(NOT CMAKE_CROSSCOMPILING AND NOT LAUNCHER_SANITIZE AND NOT LAUNCHER_FUZZ)
  find_package(pugixml REQUIRED)
  # The static library: nothing of pugixml to load at start-up. Its XPath,
  # unused, calls fmod: libm is linked in as well, one shared library fewer
  # to load and relocate at every start.
  set(PUGIXML_LIBRARY pugixml::static -l:libm.a)
  return()
endif()

file(GLOB PUGIXML_SOURCE_DIRS LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/.deps/pugixml-*")
list(GET PUGIXML_SOURCE_DIRS 0 PUGIXML_SOURCE_DIR)
if(NOT EXISTS "${PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
  message(FATAL_ERROR "pugixml sources missing: run scripts/setup.sh")
endif()
add_library(pugixml STATIC "${PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
target_include_directories(pugixml SYSTEM PUBLIC "${PUGIXML_SOURCE_DIR}/src")
target_compile_definitions(pugixml PUBLIC PUGIXML_NO_XPATH PUGIXML_NO_STL PUGIXML_NO_EXCEPTIONS)
set(PUGIXML_LIBRARY pugixml)
set_source_files_properties("${PUGIXML_SOURCE_DIR}/src/pugixml.cpp" PROPERTIES COMPILE_OPTIONS "-w")
