# The release archive, for packagers: cmake --build --preset windows --target
# package makes <LAUNCHER_NAME>-<version>-win64.zip with the two programs, a README
# for packagers, the licences of what is built into the programs (pugixml from
# Debian's source package; the mingw-w64 run-time and its threads library,
# from Debian's mingw-w64 package) and SHA256SUMS over all of them.
set(release_files "${CMAKE_BINARY_DIR}/release")
# The archive and its README carry the product's version where the packager gave
# one (the product version, else the file version; a fourth number 0 dropped),
# else the project's.
set(LAUNCHER_PACKAGE_VERSION "${PROJECT_VERSION}")
foreach(field FILE_VERSION PRODUCT_VERSION)
  if(NOT LAUNCHER_${field} STREQUAL "${PROJECT_VERSION}.0")
    string(REGEX REPLACE "^([0-9]+\\.[0-9]+\\.[0-9]+)\\.0$" "\\1" LAUNCHER_PACKAGE_VERSION "${LAUNCHER_${field}}")
  endif()
endforeach()
# The README's title, underlined to its length.
set(LAUNCHER_README_TITLE "${LAUNCHER_NAME} ${LAUNCHER_PACKAGE_VERSION} for 64-bit Windows")
string(LENGTH "${LAUNCHER_README_TITLE}" title_length)
string(REPEAT "=" ${title_length} LAUNCHER_README_RULE)
configure_file(packaging/README.txt.in "${release_files}/README.txt" @ONLY)
configure_file("${PUGIXML_SOURCE_DIR}/LICENSE.md" "${release_files}/LICENSE-pugixml.txt" COPYONLY)
set(MINGW_W64_COPYRIGHT /usr/share/doc/mingw-w64-x86-64-dev/copyright CACHE FILEPATH
    "Debian's copyright file of the mingw-w64 run-time linked into the programs")
configure_file("${MINGW_W64_COPYRIGHT}" "${release_files}/LICENSE-mingw-w64.txt" COPYONLY)

# Signing, when configured, is part of the package build: the archive ships the
# signed launcher, and SHA256SUMS is made over it (scripts/sign.sh, which
# verifies the signature before it gives the file back).
set(LAUNCHER_SIGN_CERT "" CACHE FILEPATH "Sign the packaged launcher with this certificate and its chain (PEM)")
set(LAUNCHER_SIGN_KEY "" CACHE FILEPATH "The signing certificate's private key")
set(LAUNCHER_SIGN_KEY_PASSWORD_FILE "" CACHE FILEPATH "A file holding the key's password, if it has one")
set(LAUNCHER_SIGN_TIMESTAMP_URL "" CACHE STRING "An RFC 3161 time-stamping service, so the signature outlives the certificate")
set(LAUNCHER_SIGN_CA_FILE "" CACHE FILEPATH "The authorities to verify against in place of the system's (a private or test one)")
if(LAUNCHER_SIGN_CERT OR LAUNCHER_SIGN_KEY)
  if(NOT EXISTS "${LAUNCHER_SIGN_CERT}" OR NOT EXISTS "${LAUNCHER_SIGN_KEY}")
    message(FATAL_ERROR "LAUNCHER_SIGN_CERT and LAUNCHER_SIGN_KEY name the certificate and its key, both files: "
                        "'${LAUNCHER_SIGN_CERT}', '${LAUNCHER_SIGN_KEY}'")
  endif()
  set(shipped_launcher "${release_files}/${LAUNCHER_NAME}.exe")
  set(signing "${release_files}/${LAUNCHER_NAME}.signing.exe")
  add_custom_command(OUTPUT "${shipped_launcher}"
    COMMAND "${CMAKE_COMMAND}" -E copy $<TARGET_FILE:launcher> "${signing}"
    COMMAND "${CMAKE_COMMAND}" -E env "SIGN_CA_FILE=${LAUNCHER_SIGN_CA_FILE}"
            "SIGN_KEY_PASSWORD_FILE=${LAUNCHER_SIGN_KEY_PASSWORD_FILE}"
            bash "${CMAKE_SOURCE_DIR}/scripts/sign.sh" "${signing}" "${LAUNCHER_SIGN_CERT}" "${LAUNCHER_SIGN_KEY}"
            ${LAUNCHER_SIGN_TIMESTAMP_URL}
    COMMAND "${CMAKE_COMMAND}" -E rename "${signing}" "${shipped_launcher}"
    DEPENDS launcher scripts/sign.sh "${LAUNCHER_SIGN_CERT}" "${LAUNCHER_SIGN_KEY}" VERBATIM)
else()
  set(shipped_launcher $<TARGET_FILE:launcher>)
endif()

set(shipped "${shipped_launcher}" $<TARGET_FILE:launcher-tool>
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
install(PROGRAMS "${shipped_launcher}" DESTINATION .)
install(TARGETS launcher-tool RUNTIME DESTINATION .)
install(FILES "${release_files}/README.txt" "${release_files}/LICENSE-pugixml.txt"
              "${release_files}/LICENSE-mingw-w64.txt" "${release_files}/SHA256SUMS" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_LAUNCHER_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/cpack_normalize_archive.cmake")
set(CPACK_PACKAGE_FILE_NAME "${LAUNCHER_NAME}-${LAUNCHER_PACKAGE_VERSION}-win64")
include(CPack)
