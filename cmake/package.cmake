# The release archive, for packagers: cmake --build --preset windows --target
# package makes <LAUNCHER_NAME>-<version>-win64.zip with the two programs, a README
# for packagers, the licences of what is built into the programs (pugixml from
# Debian's source package; the mingw-w64 run-time and its threads library,
# from Debian's mingw-w64 package) and SHA256SUMS over all of them.
set(release_files "${CMAKE_BINARY_DIR}/release")
# The README's title, underlined to its length.
set(LAUNCHER_README_TITLE "${LAUNCHER_NAME} ${PROJECT_VERSION} for 64-bit Windows")
string(LENGTH "${LAUNCHER_README_TITLE}" title_length)
string(REPEAT "=" ${title_length} LAUNCHER_README_RULE)
configure_file(packaging/README.txt.in "${release_files}/README.txt" @ONLY)
configure_file("${PUGIXML_SOURCE_DIR}/LICENSE.md" "${release_files}/LICENSE-pugixml.txt" COPYONLY)
set(MINGW_W64_COPYRIGHT /usr/share/doc/mingw-w64-x86-64-dev/copyright CACHE FILEPATH
    "Debian's copyright file of the mingw-w64 run-time linked into the programs")
configure_file("${MINGW_W64_COPYRIGHT}" "${release_files}/LICENSE-mingw-w64.txt" COPYONLY)

set(shipped $<TARGET_FILE:launcher> $<TARGET_FILE:launcher-tool>
    "${release_files}/README.txt" "${release_files}/LICENSE-pugixml.txt" "${release_files}/LICENSE-mingw-w64.txt")
add_custom_command(OUTPUT "${release_files}/SHA256SUMS"
  COMMAND "${CMAKE_COMMAND}" -D "OUTPUT=${release_files}/SHA256SUMS" -D "FILES=${shipped}"
          -P "${CMAKE_SOURCE_DIR}/cmake/sha256sums.cmake"
  DEPENDS launcher launcher-tool ${shipped} cmake/sha256sums.cmake VERBATIM)
add_custom_target(release_sums ALL DEPENDS "${release_files}/SHA256SUMS")

# The package target builds what it ships and nothing else (not the tests):
# it depends on no other target, and its first install step builds the sums,
# which need both programs and every other file shipped. That build runs beside
# the one that started the package target, so the package target is built on
# its own, not together with the programs in one command.
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target release_sums
                              COMMAND_ERROR_IS_FATAL ANY)")
install(TARGETS launcher launcher-tool RUNTIME DESTINATION .)
install(FILES "${release_files}/README.txt" "${release_files}/LICENSE-pugixml.txt"
              "${release_files}/LICENSE-mingw-w64.txt" "${release_files}/SHA256SUMS" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_LAUNCHER_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/cpack_normalize_archive.cmake")
set(CPACK_PACKAGE_FILE_NAME "${LAUNCHER_NAME}-${PROJECT_VERSION}-win64")
include(CPack)
