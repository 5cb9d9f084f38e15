@echo off
rem Converts the .raw files of this folder that zurpa-probe calls signed,
rem one at a time, and ends with a list of the files it left and why;
rem "convert.cmd NAME ..." does the files and folders named instead, a
rem folder's .raw files and a file whatever its name. Run twice, it
rem changes nothing the second time. It is built on "if errorlevel" and
rem "call" alone, which Windows' cmd and Wine's both keep to (Wine's does
rem not keep to "&&"). zurpa.exe and zurpa-probe.exe are taken from this
rem script's folder, else from PATH. Exit status: 0 when nothing is left
rem to decide, 1 when the list is not empty or a program is missing.
setlocal
rem Double-clicked, it runs in a window of its own that closes at the
rem end: there, and only there, cmd's command line names this script.
rem Its quotes go before the comparison. Wine's cmd has no such line.
set "zurpa_pause="
set "zurpa_line=%cmdcmdline%"
if not defined zurpa_line goto programs
set "zurpa_line=%zurpa_line:"=%"
call set "zurpa_rest=%%zurpa_line:%~f0=%%"
if not "%zurpa_rest%"=="%zurpa_line%" set "zurpa_pause=1"
:programs
if "%~1"=="/?" goto usage
set "zurpa_exe=%~dp0zurpa.exe"
set "zurpa_probe=%~dp0zurpa-probe.exe"
set "zurpa_status=0"
rem find, not findstr, whose Wine version (8.0) finds every string.
set "zurpa_find=%SystemRoot%\system32\find.exe"
if not exist "%zurpa_exe%" (
    for %%p in (zurpa.exe) do set "zurpa_exe=%%~$PATH:p"
)
if not exist "%zurpa_probe%" (
    for %%p in (zurpa-probe.exe) do set "zurpa_probe=%%~$PATH:p"
)
if "%zurpa_exe%"=="" goto no_zurpa
if "%zurpa_probe%"=="" goto no_probe
set "zurpa_answer=%TEMP%\zurpa-answer-%RANDOM%.txt"
set "zurpa_left=%TEMP%\zurpa-left-%RANDOM%.txt"
if exist "%zurpa_left%" del "%zurpa_left%"
rem An empty name ("", as an unset variable in quotes gives) is a name
rem still: "%~1" is empty for it as after the last one, %1 is not.
set "zurpa_more=%1"
if defined zurpa_more goto named
rem The name goes to the programs only as %%f: Wine's cmd expands a % in
rem the value of a variable again, and "call" does in Windows' cmd too,
rem so a%OS%.raw would reach them as aWindows_NT.raw. *.raw also matches
rem the short name of kick.raw-copy, so only a long name ending in .raw,
rem in any case, is taken.
set "zurpa_found="
for %%f in (*.raw) do (
    if /i "%%~xf"==".raw" (
        set "zurpa_found=1"
        "%zurpa_probe%" -- "%%f" >"%zurpa_answer%"
        call :probed
        if not errorlevel 1 (
            "%zurpa_exe%" "%%f"
            call :converted
        )
    )
)
if not defined zurpa_found (
    for /f "delims=" %%d in ("%CD%") do (
        echo CONVERT.CMD: no file ending in .raw in %%d
    )
)
goto list
rem A name typed here went through the prompt's own % expansion already.
rem A folder gives its .raw files, as the current one does, found from
rem inside it, since Wine's cmd (8.0) finds nothing for a quoted pattern
rem such as "%~1\*.raw", and given to the programs by their full names.
rem A name with * or ? in it is shown and listed, not searched: Wine's cmd
rem finds nothing for it, and Windows' would take every name it matches,
rem short names and names that do not end in .raw among them. "for /f" on
rem a quoted string shows it as it is, never as a pattern.
:named
if "%~1"=="" goto empty_name
>"%zurpa_answer%" echo "%~1"
"%zurpa_find%" "*" "%zurpa_answer%" >nul
if not errorlevel 1 goto pattern
"%zurpa_find%" "?" "%zurpa_answer%" >nul
if not errorlevel 1 goto pattern
if exist "%~1\*" goto folder
for %%f in ("%~1") do (
    "%zurpa_probe%" -- "%%~f" >"%zurpa_answer%"
    call :probed
    if not errorlevel 1 (
        "%zurpa_exe%" "%%~f"
        call :converted
    )
)
goto next
rem A pushd that fails leaves cmd where it was, and Wine's (8.0) fails
rem with status 0 on a name with "/" in it: where it went is checked too,
rem so that the current folder is not taken in the named one's place.
:folder
set "zurpa_from=%CD%"
for %%d in ("%~1\.") do set "zurpa_into=%%~fd"
call :clear
pushd "%~1" 2>nul
if errorlevel 1 goto not_entered
if /i "%CD%"=="%zurpa_from%" if /i not "%zurpa_into%"=="%zurpa_from%" goto not_entered
set "zurpa_found="
for %%f in (*.raw) do (
    if /i "%%~xf"==".raw" (
        set "zurpa_found=1"
        "%zurpa_probe%" -- "%%~ff" >"%zurpa_answer%"
        call :probed
        if not errorlevel 1 (
            "%zurpa_exe%" "%%~ff"
            call :converted
        )
    )
)
popd
if not defined zurpa_found (
    for /f "delims=" %%d in ("%~1") do (
        echo CONVERT.CMD: no file ending in .raw in %%d
    )
)
goto next
rem The probe says of it what it says of any name it cannot read; "\*"
rem would be the root folder's files, so it goes by neither test above.
:empty_name
"%zurpa_probe%" -- "" >"%zurpa_answer%"
call :probed
goto next
:pattern
for /f "delims=" %%d in ("%~1") do (
    echo %%d: a pattern, not a name
    >>"%zurpa_left%" echo %%d: a pattern, not a name
)
>>"%zurpa_left%" echo   name its folder, or each file
goto next
:not_entered
for %%d in ("%~1") do (
    echo %%~d: cannot enter this folder
    >>"%zurpa_left%" echo %%~d: cannot enter this folder
)
>>"%zurpa_left%" echo   check its name; write \ between folders
:next
shift
set "zurpa_more=%1"
if defined zurpa_more goto named
:list
if exist "%zurpa_answer%" del "%zurpa_answer%"
if not exist "%zurpa_left%" goto end
set "zurpa_status=1"
echo.
echo Still to decide:
type "%zurpa_left%"
del "%zurpa_left%"
goto end

rem /? asks for the usage on Windows: no file can be named so.
:usage
set "zurpa_status=0"
echo usage: CONVERT.CMD [FOLDER ^| FILE]...
echo Converts, one at a time, the files that zurpa-probe calls signed: each
echo FILE and the .raw files of each FOLDER (the current one when none is
echo named); then lists the files it left and what to do with each.
echo Exit status: 0 nothing left to decide, 1 files listed.
goto end

rem Neither beside this script nor on PATH: said once, nothing done.
:no_zurpa
echo zurpa.exe is neither beside CONVERT.CMD nor on PATH: nothing done.
set "zurpa_status=1"
goto end
:no_probe
echo zurpa-probe.exe is neither beside CONVERT.CMD nor on PATH: nothing done.
set "zurpa_status=1"
:end
if not defined zurpa_pause exit /b %zurpa_status%
echo.
echo Press a key to close this window.
pause >nul
exit /b %zurpa_status%

rem The probe's answer, then status 0 if zurpa is to convert the file.
rem The highest status first, since "if errorlevel N" holds for N and
rem above, and each test straight after the program, since Wine's "type"
rem resets the status.
:probed
if errorlevel 6 goto header
if errorlevel 4 goto unreadable
if errorlevel 3 goto cannot_tell
if errorlevel 2 goto part_way
if errorlevel 1 goto unsigned
type "%zurpa_answer%"
exit /b 0
:unsigned
type "%zurpa_answer%"
exit /b 1
rem Status 6 is also a file that a zurpa run converted whole by mistake,
rem left too: one more run restores it only if that run ended, which only
rem its user knows. No Windows name holds the colon of the probe's words.
:header
"%zurpa_find%" ", converted by mistake:" "%zurpa_answer%" >nul
if errorlevel 1 goto not_raw
call :leave "run zurpa on it if that run ended; else restore it from its copy"
exit /b 1
:not_raw
call :leave "use a program that reads its format"
exit /b 1
:unreadable
call :leave "could not be read: check its name"
exit /b 1
rem Cannot tell, because parts show each form, as in a file converted in
rem part: converting it by hand would turn the converted part back.
:cannot_tell
"%zurpa_find%" ": cannot tell (evidence for both forms)" "%zurpa_answer%" >nul
if errorlevel 1 goto play_it
call :leave "parts show each form: restore it from its copy if it has one"
exit /b 1
:play_it
call :leave "play it both ways; convert by hand if signed"
exit /b 1
:part_way
call :leave "restore it from its copy, then run this again"
exit /b 1

rem Status 0, for a test that follows a command that may leave it as it is.
:clear
exit /b 0

rem zurpa's status. A Ctrl-C ends zurpa with status 3 once the file is
rem done, as a refusal does, so the list cannot tell the two apart.
:converted
if errorlevel 6 goto disk_failed
if errorlevel 4 goto failed
if errorlevel 1 goto refused
echo.
goto :eof
:disk_failed
call :note "its bytes cannot be trusted: restore it from its copy"
goto :eof
:failed
call :note "zurpa failed: restore it from its copy"
goto :eof
:refused
call :note "zurpa refused it: read-only, or in use?"
goto :eof

rem The answer on the console and in the list, with what to do.
:leave
type "%zurpa_answer%"
:note
type "%zurpa_answer%" >>"%zurpa_left%"
>>"%zurpa_left%" echo   %~1
goto :eof
