@echo off
rem The printer's queue on its network port: AddPrinterName_net.bat PORT
rem adds (or moves) the queue "KorvaDelin_PORT" of the driver "KorvaDelin" on port PORT through
rem the printing cmdlets (AddPrinterName_net.ps1 beside this script). It leaves
rem " AddPrnterName_net_result.log" (UTF-16; the name begins with a blank) in the current
rem folder, where the navigator reads it: 0 done, 1 failed. The exit code is the same.
setlocal
set "log=%CD%\ AddPrnterName_net_result.log"
cmd /u /c ">"%log%" echo 1"
if "%~1"=="" (
  echo usage: AddPrinterName_net.bat PORT
  exit /b 1
)
powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "%~dp0AddPrinterName_net.ps1" -PortName "%~1" -Log "%log%"
exit /b %errorlevel%
