# Compiler warnings for the project's own targets.
function(zurpa_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
        if(ZURPA_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
            -Wshadow -Wcast-qual -Wformat=2 -Wold-style-cast)
        if(ZURPA_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
