@ECHO OFF
REM TAVRIN.BAT: one unattended tavrin run, for a scheduled task or the
REM batch file of FastEcho's nightly maintenance.
REM
REM Keep it beside TAVRIN.EXE and TAVRIN.INI, in tavrin's own folder, and
REM start it from anywhere: it changes to that folder first. FastEchoDir in
REM TAVRIN.INI names the FastEcho folder, and the backup FASTECHO.$$$ lands
REM in tavrin's folder, not in FastEcho's. TAVRIN.INI must set LogFile,
REM ResetNeedsBackup=YES and MessageExitCode, a number from 1 to 255; no
REM run-time error gives 250.
REM
REM The reports of each run and the FASTECHO.$$$ it made are copied into a
REM new folder ARCHIVE\stamp, the stamp taken from the run's log line, such
REM as 20270102-043000, with -2, -3 and on for another run in that second:
REM no copy is ever overwritten. %DATE% is not used; its form depends on
REM the locale. The run's console output, standard error included, is in
REM TAVRIN.OUT.
REM
REM ERRORLEVEL is 0 when the run finished and was archived. Otherwise the
REM run's log line is written to standard error, and ERRORLEVEL is tavrin's
REM own, or 1 when this batch could not do its part.
SETLOCAL
CD /D "%~dp0"
IF NOT EXIST TAVRIN.INI GOTO NOINI

SET LOGFILE=
SET NEEDSBACKUP=
SET MSGCODE=
SET REPORTDIR=
REM The first line of each key, the ";" comments skipped.
FOR /F "usebackq eol=; tokens=1,* delims==" %%A IN ("TAVRIN.INI") DO (
  IF /I "%%A"=="LogFile" IF NOT DEFINED LOGFILE SET "LOGFILE=%%B"
  IF /I "%%A"=="ResetNeedsBackup" IF NOT DEFINED NEEDSBACKUP SET "NEEDSBACKUP=%%B"
  IF /I "%%A"=="MessageExitCode" IF NOT DEFINED MSGCODE SET "MSGCODE=%%B"
  IF /I "%%A"=="ReportDir" IF NOT DEFINED REPORTDIR SET "REPORTDIR=%%B"
)
IF NOT DEFINED LOGFILE GOTO NOLOGFILE
IF /I NOT "%NEEDSBACKUP%"=="YES" GOTO NONEEDSBACKUP
IF NOT DEFINED MSGCODE GOTO NOMSGCODE
SET BAD=
FOR /F "delims=0123456789" %%X IN ("%MSGCODE%") DO SET BAD=1
IF "%MSGCODE:~0,1%"=="0" SET BAD=1
IF NOT "%MSGCODE:~3%"=="" SET BAD=1
IF DEFINED BAD GOTO NOMSGCODE
IF %MSGCODE% GTR 255 GOTO NOMSGCODE
IF DEFINED REPORTDIR IF NOT "%REPORTDIR:~-1%"=="\" SET "REPORTDIR=%REPORTDIR%\"
IF NOT EXIST TAVRIN.EXE GOTO NOTAVRIN

REM Only a line that this run appends counts: the lines are counted before.
SET BEFORE=0
IF EXIST "%LOGFILE%" FOR /F "usebackq delims=" %%L IN ("%LOGFILE%") DO SET /A BEFORE+=1
TAVRIN.EXE >TAVRIN.OUT 2>&1
SET STATUS=%ERRORLEVEL%
SET AFTER=0
SET LINE=
IF EXIST "%LOGFILE%" FOR /F "usebackq delims=" %%L IN ("%LOGFILE%") DO (
  SET /A AFTER+=1
  SET "LINE=%%L"
)
IF %AFTER% LEQ %BEFORE% GOTO NOLINE

SET STAMP=
SET OUTCOME=
SET MADE=-
SET BACKUP=
CALL :FIELDS %LINE%
SET PROBLEM=
IF "%STAMP%"=="" GOTO REPORT
SET KEEPING=
IF NOT "%MADE%"=="-" SET KEEPING=1
IF "%BACKUP%"=="renamed" SET KEEPING=1
IF "%BACKUP%"=="in-place" SET KEEPING=1
IF NOT DEFINED KEEPING GOTO REPORT
REM The copies, whatever the outcome: a backup made before a reset that
REM failed half-way holds the counters that are gone from FASTECHO.DAT.
IF NOT EXIST ARCHIVE\ MD ARCHIVE
SET KEPT=ARCHIVE\%STAMP%
SET N=1
:NEWFOLDER
IF EXIST "%KEPT%\" GOTO NEXTFOLDER
MD "%KEPT%" 2>NUL
IF EXIST "%KEPT%\" GOTO COPY
:NEXTFOLDER
SET /A N+=1
SET KEPT=ARCHIVE\%STAMP%-%N%
IF %N% LEQ 99 GOTO NEWFOLDER
SET PROBLEM=cannot make a new folder for %STAMP% in ARCHIVE
GOTO REPORT
:COPY
IF NOT "%MADE:Z=%"=="%MADE%" CALL :KEEP "%REPORTDIR%empty.fst"
IF NOT "%MADE:I=%"=="%MADE%" CALL :KEEP "%REPORTDIR%Import.fst"
IF NOT "%MADE:E=%"=="%MADE%" CALL :KEEP "%REPORTDIR%export.fst"
IF NOT "%MADE:N=%"=="%MADE%" CALL :KEEP "%REPORTDIR%nodes.fst"
IF NOT "%MADE:D=%"=="%MADE%" CALL :KEEP "%REPORTDIR%dead.fst"
IF "%BACKUP%"=="renamed" CALL :KEEP fastecho.$$$
IF "%BACKUP%"=="in-place" CALL :KEEP fastecho.$$$

:REPORT
IF "%OUTCOME%%STATUS%"=="finished0" IF NOT DEFINED PROBLEM EXIT /B 0
IF NOT "%OUTCOME%%STATUS%"=="finished0" >&2 ECHO TAVRIN.BAT: tavrin did not finish, ERRORLEVEL %STATUS%: %LINE%
IF DEFINED PROBLEM >&2 ECHO TAVRIN.BAT: %PROBLEM%
IF NOT "%STATUS%"=="0" EXIT /B %STATUS%
EXIT /B 1

REM Each key=value of the log line; "=" and blanks part the words, and a
REM value with blanks comes in double quotes.
:FIELDS
IF "%~1"=="" GOTO :EOF
IF "%~1"=="stamp" SET "STAMP=%~2"
IF "%~1"=="outcome" SET "OUTCOME=%~2"
IF "%~1"=="reports" SET "MADE=%~2"
IF "%~1"=="backup" SET "BACKUP=%~2"
SHIFT
SHIFT
GOTO FIELDS

:KEEP
COPY /B %1 "%KEPT%\" >NUL 2>NUL
IF ERRORLEVEL 1 SET PROBLEM=cannot copy %~1 to %KEPT%
GOTO :EOF

:NOINI
>&2 ECHO TAVRIN.BAT: no TAVRIN.INI in %CD%
EXIT /B 1
:NOLOGFILE
>&2 ECHO TAVRIN.BAT: TAVRIN.INI must set LogFile
EXIT /B 1
:NONEEDSBACKUP
>&2 ECHO TAVRIN.BAT: TAVRIN.INI must set ResetNeedsBackup=YES
EXIT /B 1
:NOMSGCODE
>&2 ECHO TAVRIN.BAT: TAVRIN.INI must set MessageExitCode to a number from 1 to 255
EXIT /B 1
:NOTAVRIN
>&2 ECHO TAVRIN.BAT: no TAVRIN.EXE in %CD%
EXIT /B 1
:NOLINE
>&2 ECHO TAVRIN.BAT: TAVRIN.EXE ended with ERRORLEVEL %STATUS% and wrote no line to %LOGFILE%; see TAVRIN.OUT
IF NOT "%STATUS%"=="0" EXIT /B %STATUS%
EXIT /B 1
