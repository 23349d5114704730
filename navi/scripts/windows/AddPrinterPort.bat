@echo off
rem The printer's raw TCP/IP port: AddPrinterPort.bat A B C D PORT
rem creates the port PORT (raw, 9100) for the printer at A.B.C.D through the printing cmdlets
rem (AddPrinterPort.ps1 beside this script). It leaves AddPrinterPort_result.log (UTF-16) in the
rem current folder, where the navigator reads it: 0 created, 2 already there for this address,
rem 1 failed. The exit code is the same number, 0 or 2 counting as success.
setlocal
rem The log lies in the current folder: its name alone keeps the folder's path (which
rem may hold "&") out of the redirections that cmd parses.
set "name=AddPrinterPort_result.log"
set "log=%CD%\%name%"
rem A run that stops half way must not leave an earlier success behind.
cmd /u /c ">"%name%" echo 1"
if "%~5"=="" (
  echo usage: AddPrinterPort.bat A B C D PORT
  exit /b 1
)
powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "%~dp0AddPrinterPort.ps1" -Address "%~1.%~2.%~3.%~4" -PortName "%~5" -Log "%log%"
set "rc=%errorlevel%"
if "%rc%"=="2" exit /b 0
exit /b %rc%
