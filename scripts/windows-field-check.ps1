<#
Usage: scripts\windows-field-check.ps1 [-Artifacts FOLDER] [-Work FOLDER]

The field check on a Windows machine, as the Windows CI job runs it and as
anyone can by hand (powershell -ExecutionPolicy Bypass -File
scripts\windows-field-check.ps1): takes the release zip from FOLDER\dist
(what scripts/ci-windows-artifacts wrote, build\ci-artifacts by default),
checks its .sha256, unpacks it into the work folder (build\field-check),
runs ferrowin-check.exe there and keeps its output in ferrowin-check.log
beside the report archive it writes, ferrowin-check-report.zip.

Fails when a check failed, when the check could not run (exit 77: no
Direct3D 11 device or no window), or when it left no archive.
#>
param(
    [string]$Artifacts = "build\ci-artifacts",
    [string]$Work = "build\field-check"
)
Set-StrictMode -Version Latest

function Fail([string]$Why) {
    Write-Output "FAILED: $Why"
    exit 1
}

$release = Get-ChildItem -Path (Join-Path $Artifacts "dist") -Filter "ferrowin-*-windows-x64.zip" -ErrorAction SilentlyContinue |
    Select-Object -First 1
if (-not $release) { Fail "no ferrowin-*-windows-x64.zip in $(Join-Path $Artifacts 'dist')" }
# As sha256sum writes it: the hash, two spaces, the name.
$line = Get-Content -Path "$($release.FullName).sha256" -ErrorAction SilentlyContinue | Select-Object -First 1
$fields = if ($line) { @($line.Trim() -split '\s+', 2) } else { @() }
$actual = (Get-FileHash -Path $release.FullName -Algorithm SHA256).Hash.ToLowerInvariant()
if ($fields.Count -ne 2 -or $fields[0] -ne $actual -or $fields[1].TrimStart('*') -ne $release.Name) {
    Fail "$($release.Name) does not match its .sha256 ($line)"
}

if (Test-Path $Work) { Remove-Item -Recurse -Force $Work }
New-Item -ItemType Directory -Path $Work | Out-Null
$Work = (Resolve-Path $Work).Path
Expand-Archive -Path $release.FullName -DestinationPath (Join-Path $Work "release")
$check = Get-ChildItem -Path (Join-Path $Work "release") -Recurse -Filter "ferrowin-check.exe" | Select-Object -First 1
if (-not $check) { Fail "$($release.Name) holds no ferrowin-check.exe" }
Write-Output "field check: $($check.FullName)"

# The program lays its windows out on a screen of at least 1280 x 1024 and
# reads their pixels from it; a runner's desktop may be smaller.
Add-Type -AssemblyName System.Windows.Forms
$screen = [System.Windows.Forms.Screen]::PrimaryScreen.Bounds
if (($screen.Width -lt 1280 -or $screen.Height -lt 1024) -and (Get-Command Set-DisplayResolution -ErrorAction SilentlyContinue)) {
    Set-DisplayResolution -Width 1280 -Height 1024 -Force
    $screen = [System.Windows.Forms.Screen]::PrimaryScreen.Bounds
}
Write-Output "primary screen: $($screen.Width) x $($screen.Height)"

Push-Location $Work
try {
    & $check.FullName 2>&1 | Tee-Object -FilePath "ferrowin-check.log"
    $code = $LASTEXITCODE
} finally {
    Pop-Location
}

$archive = Join-Path $Work "ferrowin-check-report.zip"
$summary = Select-String -Path (Join-Path $Work "ferrowin-check.log") -Pattern "^summary: " | Select-Object -Last 1
if ($summary) { Write-Output $summary.Line }
if (-not (Test-Path $archive)) { Fail "ferrowin-check.exe left no $archive" }
Write-Output "report archive: $archive"
if ($code -eq 77) { Fail "ferrowin-check.exe could not run here (exit 77: no Direct3D 11 device or no window)" }
if ($code -ne 0) { Fail "ferrowin-check.exe reported failures (exit $code)" }
Write-Output "ok: every check of ferrowin-check.exe passed"
exit 0
