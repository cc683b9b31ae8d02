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
Direct3D 11 device or no window), when it left no archive, and, before the
check, when the screen could not be set to the size asked for. What the run
showed is judged apart (scripts/field-check-judge, on the report and
ferrowin-check.log).
#>
param(
    [string]$Artifacts = "build\ci-artifacts",
    [string]$Work = "build\field-check"
)
Set-StrictMode -Version Latest

function Fail([string]$Why) {
    Write-Output "FAILED: $Why"
    # An error annotation on the run's page, where the step runs in CI.
    if ($env:GITHUB_ACTIONS -eq "true") { Write-Output "::error::field check: $Why" }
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

# The program lays its windows out within the work area of the screen there
# is, and says which checks need more; a hosted runner's 1024 x 768 holds
# them all. Where Set-DisplayResolution exists, a smaller screen is set to
# the 1280 x 1024 the program runs on under wine first, and a change that
# does not take ends the step here. The size is read from the system each
# time: a Windows Forms Screen keeps what it read first.
Add-Type -Namespace Ferrowin -Name Display -MemberDefinition @'
[DllImport("user32.dll")] public static extern int GetSystemMetrics(int index);
'@
function Get-ScreenSize { @([Ferrowin.Display]::GetSystemMetrics(0), [Ferrowin.Display]::GetSystemMetrics(1)) }
$screen = Get-ScreenSize
if (($screen[0] -lt 1280 -or $screen[1] -lt 1024) -and (Get-Command Set-DisplayResolution -ErrorAction SilentlyContinue)) {
    try {
        Set-DisplayResolution -Width 1280 -Height 1024 -Force -ErrorAction Stop
    } catch {
        Fail "the screen could not be set from $($screen[0]) x $($screen[1]) to 1280 x 1024: $($_.Exception.Message)"
    }
    $asked = $screen
    $screen = Get-ScreenSize
    if ($screen[0] -ne 1280 -or $screen[1] -ne 1024) {
        Fail "Set-DisplayResolution left the screen at $($screen[0]) x $($screen[1]) (from $($asked[0]) x $($asked[1])), not 1280 x 1024"
    }
}
Write-Output "primary screen: $($screen[0]) x $($screen[1])"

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
