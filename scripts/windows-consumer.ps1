<#
Usage: scripts\windows-consumer.ps1 [-Artifacts FOLDER]

The JVM consumer on Windows, as the Windows CI job runs it on JDK 17 and on
JDK 25 and as anyone can by hand (powershell -ExecutionPolicy Bypass -File
scripts\windows-consumer.ps1): builds examples\consumer with Maven against
the release's Maven repository FOLDER\dist\maven (build\ci-artifacts by
default, as scripts/ci-windows-artifacts wrote it) with the
natives-windows-x64 jar, and runs it on the JDK in JAVA_HOME (else the one
Maven finds). It presents one frame to a window of its own, an AWT canvas
in a frame (example.AwtWindow), whose HWND comes from JAWT through the
consumer's helper FOLDER\consumer\awt_window.dll.

Fails unless the consumer loaded the library from the natives jar and
presented.
#>
param(
    [string]$Artifacts = "build\ci-artifacts"
)
Set-StrictMode -Version Latest

function Fail([string]$Why) {
    Write-Output "FAILED: $Why"
    exit 1
}

$repository = Join-Path $Artifacts "dist\maven"
$helper = Join-Path $Artifacts "consumer\awt_window.dll"
if (-not (Test-Path $repository)) { Fail "no $repository (scripts/ci-windows-artifacts writes it)" }
if (-not (Test-Path $helper)) { Fail "no $helper (scripts/ci-windows-artifacts writes it)" }
$repository = (Resolve-Path $repository).Path
$helper = (Resolve-Path $helper).Path
$metadata = [xml](Get-Content -Raw -Path (Join-Path $repository "qev\tolvek\Kestrane\ferrowin\maven-metadata.xml"))
$version = $metadata.metadata.versioning.release
if (-not $version) { Fail "$repository names no release" }
if ($env:JAVA_HOME -and (Test-Path (Join-Path $env:JAVA_HOME "release"))) {
    $jdk = Select-String -Path (Join-Path $env:JAVA_HOME "release") -Pattern '^JAVA_VERSION=' | Select-Object -First 1
    Write-Output "JDK: $env:JAVA_HOME ($($jdk.Line))"
}

# Maven writes into the project folder: a copy of it, outside the tree.
$project = Join-Path ([System.IO.Path]::GetTempPath()) ("ferrowin-consumer-" + [System.Guid]::NewGuid())
Copy-Item -Recurse -Path (Join-Path $PSScriptRoot "..\examples\consumer") -Destination $project
# Quoted: PowerShell would split an unquoted -Dname.with.dots=value.
$arguments = @(
    "-B", "-q", "-Dstyle.color=never",
    "-Dferrowin.version=$version",
    "-Dferrowin.natives=natives-windows-x64",
    "-Dferrowin.repository=$(([System.Uri]$repository).AbsoluteUri)",
    "-Dconsumer.main=example.AwtWindow",
    "-Dconsumer.jawtHelper=$helper",
    "compile", "exec:exec"
)
Push-Location $project
try {
    $output = & mvn @arguments 2>&1 | ForEach-Object { "$_" }
    $code = $LASTEXITCODE
} finally {
    Pop-Location
    Remove-Item -Recurse -Force $project -ErrorAction SilentlyContinue
}
$output | Write-Output
if ($code -ne 0) { Fail "the consumer's Maven run ended with exit code $code" }
# Nothing else on the machine has ferrowin.dll: no -Dferrowin.library.path,
# none on the PATH, so a library loaded is the natives jar's.
if (-not ($output -match "library available: true, loaded from: .*ferrowin\.dll")) {
    Fail "the consumer did not load ferrowin.dll from the natives jar"
}
if (-not ($output -match "from JAWT")) { Fail "the consumer had no window of its own" }
if (-not ($output -match "presented: true")) { Fail "the consumer did not present" }
Write-Output "ok: the consumer presented one frame to its own AWT canvas with the release's jars alone"
exit 0
