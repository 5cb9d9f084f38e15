# The date a release carries, as YYYY-MM-DD in UTC, the same wherever and
# whenever the tree is built: SOURCE_DATE_EPOCH when it is set; else the
# last commit's time in a git checkout; else the date of the change log's
# last entry (a tree without git, the source tarball).
function(zurpa_release_date out)
    if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
        find_package(Git QUIET)
        if(Git_FOUND)
            execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc ERROR_QUIET)
            if(rc EQUAL 0 AND epoch MATCHES "^[0-9]+$")
                # string(TIMESTAMP) takes its time from this variable.
                set(ENV{SOURCE_DATE_EPOCH} ${epoch})
            endif()
        endif()
    endif()
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        string(TIMESTAMP date "%Y-%m-%d" UTC)
        set(${out} ${date} PARENT_SCOPE)
        return()
    endif()
    # " -- NAME <ADDRESS>  Mon, 21 Dec 2026 01:00:00 +0000"
    file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
    if(NOT trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        message(FATAL_ERROR "debian/changelog: no date in its last entry")
    endif()
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    if(month LESS 0)
        message(FATAL_ERROR "debian/changelog: no month in \"${trailer}\"")
    endif()
    math(EXPR month "${month} + 1")
    if(month LESS 10)
        set(month 0${month})
    endif()
    string(LENGTH "${day}" digits)
    if(digits EQUAL 1)
        set(day 0${day})
    endif()
    set(${out} ${year}-${month}-${day} PARENT_SCOPE)
endfunction()
