#!/usr/bin/env bash
# The field check's zip writer, built for the build machine (zip_tool), and
# the check its archives go through: what the writer makes, unzip opens
# whole, names, bytes and time as given; and the check refuses an archive
# whose CRC, entries, summary or folder do not hold.
# Usage: report_archive_test.sh ZIP_TOOL CHECK_REPORT_ARCHIVE
set -uo pipefail
tool=$1
check=$2
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fails=0
fail() { echo "FAILED: $*"; fails=$((fails + 1)); }

# Flips the byte at the first place TEXT lies in FILE.
corrupt() { # file text
    local at
    at=$(grep -obUaF -- "$2" "$1" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] || { echo "no '$2' in $1" >&2; return 1; }
    printf '\377' | dd of="$1" bs=1 seek="$at" conv=notrunc status=none
}

# The writer.
printf "the field check's text entry\n" >text.txt
: >empty
for _ in 1 2 3 4; do for byte in $(seq 0 255); do printf "\\$(printf %o "$byte")"; done; done >bytes.bin
printf 'ein Bild\n' >bild.txt
printf 'deep\n' >deep.txt
names=("sample/text.txt" "sample/empty" "sample/bytes.bin" "sample/bild-ü.txt" "sample/inner/deep.txt")
files=(text.txt empty bytes.bin bild.txt deep.txt)
args=()
for i in "${!names[@]}"; do args+=("${names[i]}" "${files[i]}"); done
"$tool" sample.zip "${args[@]}" || fail "zip_tool could not write sample.zip"
tested=$(unzip -t sample.zip 2>&1) && grep -q '^No errors detected' <<<"$tested" \
    || fail "unzip -t does not accept the writer's archive: $tested"
[ "$(unzip -Z1 sample.zip)" = "$(printf '%s\n' "${names[@]}")" ] \
    || fail "the names unzip reads are not the ones written (UTF-8 among them): $(unzip -Z1 sample.zip | tr '\n' ' ')"
for i in "${!names[@]}"; do
    unzip -p sample.zip "${names[i]}" | cmp -s - "${files[i]}" || fail "${names[i]} does not unpack as written"
done
# Python's zipfile, like Windows, reads a name as UTF-8 only where the flag says so.
flagged=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' sample.zip)
[ "$flagged" = "$(printf '%s\n' "${names[@]}")" ] || fail "the names are not flagged as UTF-8: $flagged"
times=$(zipinfo -T sample.zip | grep -o ' [0-9]\{8\}\.[0-9]\{6\} ' | sort -u | tr -d ' ')
[ "$times" = "20240506.070810" ] || fail "the entries' time is not 2024-05-06 07:08:10: $times"
cp sample.zip broken.zip && corrupt broken.zip "field check's text"
unzip -tq broken.zip >/dev/null 2>&1 && fail "unzip -t accepts an archive with a changed byte"

# The check of a report archive.
report_folder() { # folder [summary]
    local folder=$1 stem
    stem=$(basename "$1")
    local summary=${2:-"ferrowin-check 0.1.0 | Windows 10.0 build 19045 | adapter Sample (0x1414:0x008C), driver 1.2.3.4 | second Direct3D 11 device: passed; Vulkan: not available; OpenGL (WGL_NV_DX_interop2): not run | 3 passed, 0 failed, 1 not available"}
    mkdir -p "$folder"
    printf 'png bytes of the first frame\n' >"$folder/shown-format-87.png"
    printf 'windows: 10.0 build 19045\nadapter: Sample\nadapter driver: 1.2.3.4\nd3d11.dll: version 10\nferrowin.dll: version 0.1.0\n' >"$folder/versions.txt"
    cat >"$folder/report.txt" <<REPORT
ok - something

screenshots, as the screen showed the window's client area:
  shown-format-87.png: creating in format 87

the archive C:\\somewhere\\$stem.zip holds:
  $stem/report.txt
  $stem/versions.txt
  $stem/shown-format-87.png

summary: $summary

3 passed, 0 failed, 1 not available
REPORT
}
archive_of() { # folder archive [file...]: the folder's files, or the ones named
    local folder=$1 archive=$2 stem file
    stem=$(basename "$folder")
    shift 2
    local args=()
    for file in "${@:-report.txt versions.txt shown-format-87.png}"; do
        for file in $file; do args+=("$stem/$file" "$folder/$file"); done
    done
    "$tool" "$archive" "${args[@]}"
}
expect_refused() { # why archive folder
    "$check" "$2" "$3" >/dev/null 2>&1 && fail "the check accepts an archive with $1"
}

report_folder good/ferrowin-check-report-x
archive_of good/ferrowin-check-report-x good/ferrowin-check-report-x.zip
"$check" good/ferrowin-check-report-x.zip good/ferrowin-check-report-x >check.out 2>&1 \
    || fail "the check refuses a sound archive: $(cat check.out)"

cp -r good crc && corrupt crc/ferrowin-check-report-x.zip "png bytes"
expect_refused "a wrong CRC" crc/ferrowin-check-report-x.zip crc/ferrowin-check-report-x

report_folder missing/ferrowin-check-report-x
archive_of missing/ferrowin-check-report-x missing/ferrowin-check-report-x.zip report.txt versions.txt
expect_refused "a listed entry missing" missing/ferrowin-check-report-x.zip missing/ferrowin-check-report-x

report_folder extra/ferrowin-check-report-x
printf 'x' >extra/ferrowin-check-report-x/stray.png
archive_of extra/ferrowin-check-report-x extra/ferrowin-check-report-x.zip \
    "report.txt versions.txt shown-format-87.png stray.png"
expect_refused "an entry report.txt does not list" extra/ferrowin-check-report-x.zip extra/ferrowin-check-report-x

report_folder verdict/ferrowin-check-report-x "ferrowin-check 0.1.0 | Windows 10.0 | adapter A, driver 1 | second Direct3D 11 device: passed; OpenGL (WGL_NV_DX_interop2): not run | 3 passed, 0 failed, 1 not available"
archive_of verdict/ferrowin-check-report-x verdict/ferrowin-check-report-x.zip
expect_refused "no verdict for Vulkan in its summary" verdict/ferrowin-check-report-x.zip verdict/ferrowin-check-report-x

cp -r good stale && printf 'another run\n' >>stale/ferrowin-check-report-x/versions.txt
expect_refused "entries other than the folder's" stale/ferrowin-check-report-x.zip stale/ferrowin-check-report-x

[ "$fails" -eq 0 ] && echo "report archives: all cases as expected"
exit "$fails"
