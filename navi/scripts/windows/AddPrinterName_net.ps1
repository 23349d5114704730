# The printer's queue on its network port, for AddPrinterName_net.bat: "KorvaDelin_$PortName"
# with the driver "KorvaDelin", added or moved onto the port. Writes 0 (done) or 1 (failed) to
# $Log as UTF-16 and exits with that number.
param([string]$PortName, [string]$Log)

$result = 1
try {
  if ($PortName -notmatch '^[A-Za-z0-9_:-][A-Za-z0-9._:-]*$') { throw "the port name $PortName is not allowed" }
  if (-not (Get-PrinterPort -Name $PortName -ErrorAction SilentlyContinue)) { throw "there is no port $PortName" }
  $name = "KorvaDelin_$PortName"
  if (Get-Printer -Name $name -ErrorAction SilentlyContinue) {
    Set-Printer -Name $name -PortName $PortName -ErrorAction Stop
  } else {
    Add-Printer -Name $name -DriverName "KorvaDelin" -PortName $PortName -ErrorAction Stop
  }
  $result = 0
} catch {
  Write-Output "AddPrinterName_net: $($_.Exception.Message)"
  $result = 1
}
Set-Content -LiteralPath $Log -Value $result -Encoding Unicode
exit $result
