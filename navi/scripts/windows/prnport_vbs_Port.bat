@echo off
rem The printer's raw TCP/IP port on Windows 7 through the system's prnport.vbs, for use by
rem hand where the printing cmdlets are missing: prnport_vbs_Port.bat A B C D PORT
rem prnport.vbs lives in a folder of the system's language; the first one found is used. It
rem leaves AddPrinterPort_result.log (UTF-16) in the current folder: 0 created, 1 failed.
setlocal
rem The log lies in the current folder: its name alone keeps the folder's path (which
rem may hold "&") out of the redirections that cmd parses.
set "name=AddPrinterPort_result.log"
set "log=%CD%\%name%"
cmd /u /c ">"%name%" echo 1"
if "%~5"=="" (
  echo usage: prnport_vbs_Port.bat A B C D PORT
  exit /b 1
)
set "vbs="
for /d %%L in ("%SystemRoot%\System32\Printing_Admin_Scripts\*") do (
  if not defined vbs if exist "%%L\prnport.vbs" set "vbs=%%L\prnport.vbs"
)
if not defined vbs (
  echo prnport.vbs was not found
  exit /b 1
)
cscript //nologo "%vbs%" -a -r "%~5" -h "%~1.%~2.%~3.%~4" -o raw -n 9100
if errorlevel 1 exit /b 1
cmd /u /c ">"%name%" echo 0"
exit /b 0
