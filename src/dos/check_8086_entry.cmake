# Fails the build when a byte that only a 386 knows (the operand- and
# address-size prefixes 66h and 67h, the two-byte opcode escape 0Fh) comes
# before the branch of the processor test at the entry: an older processor
# must reach the refusal without meeting one. The entry is the first code,
# just past the 32-byte header; the branch's offset comes from the link.
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols)
string(REGEX MATCH "([0-9a-fA-F]+) [Tt] zurpa_processor_branch" found "${symbols}")
if(NOT found)
    message(FATAL_ERROR "no zurpa_processor_branch in ${ELF}")
endif()
math(EXPR branch "0x${CMAKE_MATCH_1}")
file(READ ${EXE} head OFFSET 32 LIMIT ${branch} HEX)
string(LENGTH "${head}" digits)
math(EXPR last "${digits} - 2")
foreach(at RANGE 0 ${last} 2)
    string(SUBSTRING "${head}" ${at} 2 byte)
    if(byte STREQUAL "66" OR byte STREQUAL "67" OR byte STREQUAL "0f")
        math(EXPR offset "${at} / 2")
        message(FATAL_ERROR "${EXE}: byte ${byte}h at entry offset ${offset}, before the processor test's branch")
    endif()
endforeach()
get_filename_component(name ${EXE} NAME)
message(STATUS "${name}: ${branch} bytes of 8086 code before the processor test's branch")
