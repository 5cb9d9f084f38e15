@ECHO OFF
REM CONVERT converts the .RAW files here that ZPROBE calls signed, one at
REM a time, and ends with a list of the files it left and why; CONVERT
REM NAME.RAW does one file (DOSBox has no FOR: name each file there). Run
REM twice, it changes nothing the second time. ZURPA.EXE, ZPROBE.EXE and
REM this file must be on PATH or in the current folder. It keeps its notes
REM in ZURPAANS.$$$ and ZURPALST.$$$ here while it runs.
IF "%1"=="/ONE" GOTO ONE
IF EXIST ZURPALST.$$$ DEL ZURPALST.$$$
IF NOT "%1"=="" CALL %0 /ONE %1
IF NOT "%1"=="" GOTO LIST
IF EXIST Z:\MOUNT.COM GOTO DOSBOX
FOR %%F IN (*.RAW) DO CALL %0 /ONE %%F
:LIST
IF EXIST ZURPAANS.$$$ DEL ZURPAANS.$$$
IF NOT EXIST ZURPALST.$$$ GOTO END
ECHO.
ECHO Still to decide:
TYPE ZURPALST.$$$
DEL ZURPALST.$$$
GOTO END
:DOSBOX
ECHO DOSBox's shell has no FOR: type CONVERT NAME.RAW for each file.
GOTO END

REM One file: the probe's answer, then ZURPA if it is signed. The highest
REM status first, since IF ERRORLEVEL N holds for N and above.
:ONE
ZPROBE -- %2 > ZURPAANS.$$$
IF ERRORLEVEL 6 GOTO HEADER
IF ERRORLEVEL 4 GOTO UNREAD
IF ERRORLEVEL 3 GOTO CANNOT
IF ERRORLEVEL 2 GOTO PARTWAY
IF ERRORLEVEL 1 GOTO UNSIGNED
TYPE ZURPAANS.$$$
ZURPA %2
IF ERRORLEVEL 6 GOTO DISK
IF ERRORLEVEL 5 GOTO OLDCPU
IF ERRORLEVEL 4 GOTO FAILED
IF ERRORLEVEL 1 GOTO REFUSED
ECHO.
GOTO END
:UNSIGNED
TYPE ZURPAANS.$$$
GOTO END
:HEADER
TYPE ZURPAANS.$$$
TYPE ZURPAANS.$$$>>ZURPALST.$$$
ECHO   use a program that reads its format>>ZURPALST.$$$
GOTO END
:UNREAD
TYPE ZURPAANS.$$$
TYPE ZURPAANS.$$$>>ZURPALST.$$$
ECHO   could not be read: check its name>>ZURPALST.$$$
GOTO END
:CANNOT
TYPE ZURPAANS.$$$
TYPE ZURPAANS.$$$>>ZURPALST.$$$
ECHO   play it both ways; convert by hand if signed>>ZURPALST.$$$
GOTO END
:PARTWAY
TYPE ZURPAANS.$$$
TYPE ZURPAANS.$$$>>ZURPALST.$$$
ECHO   restore it from its copy, then run this again>>ZURPALST.$$$
GOTO END
:DISK
TYPE ZURPAANS.$$$>>ZURPALST.$$$
ECHO   the disk failed: restore it from its copy>>ZURPALST.$$$
GOTO END
:OLDCPU
TYPE ZURPAANS.$$$>>ZURPALST.$$$
ECHO   zurpa needs a 386 or later: it is untouched>>ZURPALST.$$$
GOTO END
:FAILED
TYPE ZURPAANS.$$$>>ZURPALST.$$$
ECHO   zurpa failed: restore it from its copy>>ZURPALST.$$$
GOTO END
:REFUSED
TYPE ZURPAANS.$$$>>ZURPALST.$$$
ECHO   zurpa refused it: read-only, or in use?>>ZURPALST.$$$
:END
