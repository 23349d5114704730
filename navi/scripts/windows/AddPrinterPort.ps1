# The printer's raw TCP/IP port, for AddPrinterPort.bat: port $PortName on $Address:9100.
# Writes 0 (created), 2 (already there for this address) or 1 (failed) to $Log as UTF-16 and
# exits with that number.
param([string]$Address, [string]$PortName, [string]$Log)

$result = 1
try {
  if ($PortName -notmatch '^[A-Za-z0-9_:-][A-Za-z0-9._:-]*$') { throw "the port name $PortName is not allowed" }
  $parsed = $null
  if (-not [System.Net.IPAddress]::TryParse($Address, [ref]$parsed)) { throw "$Address is no IPv4 address" }
  $port = Get-PrinterPort -Name $PortName -ErrorAction SilentlyContinue
  if ($port) {
    if ($port.PrinterHostAddress -ne $Address) { throw "the port $PortName exists for $($port.PrinterHostAddress)" }
    $result = 2
  } else {
    Add-PrinterPort -Name $PortName -PrinterHostAddress $Address -PortNumber 9100 -ErrorAction Stop
    $result = 0
  }
} catch {
  Write-Output "AddPrinterPort: $($_.Exception.Message)"
  $result = 1
}
Set-Content -LiteralPath $Log -Value $result -Encoding Unicode
exit $result
