# Lints a man page with groff: any warning at all fails.
if(NOT GROFF)
    message("groff not found: man page lint skipped")
    return()
endif()
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${PAGE} (status ${rc}):\n${out}")
endif()
