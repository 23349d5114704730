@echo off
rem The printer's queue on its network port: AddPrinterName_net.bat PORT
rem adds (or moves) the queue "KorvaDelin_PORT" of the driver "KorvaDelin" on port PORT through
rem the printing cmdlets (AddPrinterName_net.ps1 beside this script). It leaves
rem " AddPrnterName_net_result.log" (UTF-16; the name begins with a blank) in the current
rem folder, where the navigator reads it: 0 done, 1 failed. The exit code is the same.
setlocal
rem The log lies in the current folder: its name alone keeps the folder's path (which
rem may hold "&") out of the redirections that cmd parses.
set "name= AddPrnterName_net_result.log"
set "log=%CD%\%name%"
cmd /u /c ">"%name%" echo 1"
if "%~1"=="" (
  echo usage: AddPrinterName_net.bat PORT
  exit /b 1
)
powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "%~dp0AddPrinterName_net.ps1" -PortName "%~1" -Log "%log%"
exit /b %errorlevel%
