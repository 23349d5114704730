@echo off
rem The printer's queue on Windows 7, which has no printing cmdlets: printui_dll_net.bat PORT
rem adds the queue "KorvaDelin_PORT" of the installed driver "KorvaDelin" on port PORT through
rem printui.dll. It leaves printui_result.log (UTF-16) in the current folder, where the
rem navigator reads it: 0 the queue exists afterwards, 1 it does not. The exit code is the same.
setlocal
rem The log lies in the current folder: its name alone keeps the folder's path (which
rem may hold "&") out of the redirections that cmd parses.
set "name=printui_result.log"
set "log=%CD%\%name%"
cmd /u /c ">"%name%" echo 1"
if "%~1"=="" (
  echo usage: printui_dll_net.bat PORT
  exit /b 1
)
set "queue=KorvaDelin_%~1"
rundll32.exe printui.dll,PrintUIEntry /if /b "%queue%" /r "%~1" /m "KorvaDelin" /u /q
rem printui reports nothing back: the queue's registry key tells whether it is there.
reg query "HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\%queue%" >nul 2>&1
if errorlevel 1 exit /b 1
cmd /u /c ">"%name%" echo 0"
exit /b 0
