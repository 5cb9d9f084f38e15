# Compresses IN to OUT the way Debian wants documentation: best compression,
# no name or time stamp, so that the same input gives the same bytes.
execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${IN} failed: ${rc}")
endif()
