# Lints a man page with groff: any warning at all fails. Then checks the
# plain text that the Windows and DOS downloads carry, made from it as
# packaging/release makes it: ASCII only and at most 80 columns, so that
# Notepad and DOS's TYPE show it whole; and a release date in its title.
if(NOT GROFF)
    message("groff not found: man page lint skipped")
    return()
endif()
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${PAGE} (status ${rc}):\n${out}")
endif()

file(STRINGS ${PAGE} title REGEX "^\\.TH " LIMIT_COUNT 1)
if(NOT title MATCHES "^\\.TH [^ ]+ 1 [0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] ")
    message(FATAL_ERROR "${PAGE}: no release date in \"${title}\"")
endif()

execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${PAGE}
    OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "groff -man -Tascii ${PAGE} (status ${rc}):\n${err}")
endif()
if(text MATCHES "[^\n -~]")
    message(FATAL_ERROR "${PAGE}: the plain text has a byte that is not printable ASCII")
endif()
# CMake's expressions have no counted repeat: 81 of one in a row.
string(REPEAT "[^\n]" 81 too_wide)
if(text MATCHES "${too_wide}[^\n]*")
    message(FATAL_ERROR "${PAGE}: a line wider than 80 columns in the plain text:\n${CMAKE_MATCH_0}")
endif()
