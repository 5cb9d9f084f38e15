@echo off
rem Converts the .raw files of this folder that zurpa-probe calls signed,
rem one at a time, and ends with a list of the files it left and why;
rem "convert.cmd NAME ..." does the files named instead. Run twice, it
rem changes nothing the second time. It is built on "if errorlevel" and
rem "call" alone, which Windows' cmd and Wine's both keep to (Wine's does
rem not keep to "&&"). zurpa.exe and zurpa-probe.exe must be in this
rem folder or on PATH.
setlocal
set "zurpa_answer=%TEMP%\zurpa-answer-%RANDOM%.txt"
set "zurpa_left=%TEMP%\zurpa-left-%RANDOM%.txt"
if exist "%zurpa_left%" del "%zurpa_left%"
if not "%~1"=="" goto named
for %%f in (*.raw) do (set "zurpa_name=%%f" & call :one)
goto list
:named
set "zurpa_name=%~1"
call :one
shift
if not "%~1"=="" goto named
:list
if exist "%zurpa_answer%" del "%zurpa_answer%"
if not exist "%zurpa_left%" goto :eof
echo.
echo Still to decide:
type "%zurpa_left%"
del "%zurpa_left%"
goto :eof

rem One file, named in zurpa_name rather than given to "call", which would
rem expand a % in the name a second time: the probe's answer, then zurpa
rem if it is signed. The highest status first, since "if errorlevel N"
rem holds for N and above, and each test straight after the program, since
rem Wine's "type" resets the status.
:one
zurpa-probe -- "%zurpa_name%" >"%zurpa_answer%"
if errorlevel 6 goto header
if errorlevel 4 goto unreadable
if errorlevel 3 goto cannot_tell
if errorlevel 2 goto part_way
if errorlevel 1 goto unsigned
type "%zurpa_answer%"
zurpa "%zurpa_name%"
if errorlevel 6 goto disk_failed
if errorlevel 4 goto failed
if errorlevel 1 goto refused
echo.
goto :eof
:unsigned
type "%zurpa_answer%"
goto :eof
:header
call :leave "use a program that reads its format"
goto :eof
:unreadable
call :leave "could not be read: check its name"
goto :eof
:cannot_tell
call :leave "play it both ways; convert by hand if signed"
goto :eof
:part_way
call :leave "restore it from its copy, then run this again"
goto :eof
:disk_failed
call :note "the disk failed: restore it from its copy"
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
