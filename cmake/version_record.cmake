# The version record's strings and language, as the resource script takes them.
# Any text is taken: a quote is written twice and a backslash escaped, so what
# the record holds is the option's text exactly. A control character (a line
# end pasted in) has no place in a record's string: refused here, naming the
# option, rather than by windres later as a syntax error.
string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127 controls)
foreach(field NAME PRODUCT_NAME COMPANY DESCRIPTION COPYRIGHT)
  if(LAUNCHER_${field} MATCHES "[${controls}]")
    message(FATAL_ERROR "LAUNCHER_${field} holds a control character (a line end or a tab?), which the version "
                        "record cannot hold: '${LAUNCHER_${field}}'")
  endif()
  string(REPLACE "\\" "\\\\" text "${LAUNCHER_${field}}")
  string(REPLACE "\"" "\"\"" LAUNCHER_${field}_RC "${text}")
endforeach()
# The launcher's file name: none of the characters Windows forbids in a name.
if(LAUNCHER_NAME STREQUAL "" OR LAUNCHER_NAME MATCHES "[<>:\"/\\|?*]")
  message(FATAL_ERROR "LAUNCHER_NAME is the executable's name without .exe, and Windows allows none of "
                      "< > : \" / \\ | ? * in a name: '${LAUNCHER_NAME}'")
endif()

# The record's language, a Windows language identifier: 0x0409 US English,
# 0x0411 Japanese, 0x0407 German, ... Its strings are UTF-16 (code page 1200).
set(LAUNCHER_LANGUAGE "0x0409" CACHE STRING "The version record's language, a language identifier such as 0x0411")
if(NOT LAUNCHER_LANGUAGE MATCHES "^0[xX][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
  message(FATAL_ERROR "LAUNCHER_LANGUAGE is a language identifier of four hex digits, such as 0x0409 (US English) "
                      "or 0x0411 (Japanese), not '${LAUNCHER_LANGUAGE}'")
endif()
string(SUBSTRING "${LAUNCHER_LANGUAGE}" 2 4 language_digits)
string(TOUPPER "${language_digits}" language_digits)
set(LAUNCHER_LANGUAGE_BLOCK "${language_digits}04B0")
set(LAUNCHER_LANGUAGE_ID "0x${language_digits}")
