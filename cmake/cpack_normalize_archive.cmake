# Run by cpack once the archive is made, so that two archives of one commit are
# the same bytes: what the archive took from the build machine (the order in
# which a folder lists its files, the files' times, the owner's user and group
# ids) is normalised by Debian's strip-nondeterminism, which sorts the entries,
# zeroes the ids and gives every entry one time: SOURCE_DATE_EPOCH when it is
# set, else the time of the checkout's last commit.
find_program(STRIP_NONDETERMINISM strip-nondeterminism)
if(NOT STRIP_NONDETERMINISM)
  message(FATAL_ERROR "strip-nondeterminism is missing: run scripts/setup.sh")
endif()
set(time "$ENV{SOURCE_DATE_EPOCH}")
if(time STREQUAL "")
  execute_process(COMMAND git -C "${CPACK_LAUNCHER_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT time MATCHES "^[0-9]+$")
  set(time 315532800)  # 1980-01-01, the earliest time a zip holds
endif()
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${STRIP_NONDETERMINISM}" --type zip --timestamp "${time}" "${archive}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip-nondeterminism failed on ${archive}")
  endif()
endforeach()
