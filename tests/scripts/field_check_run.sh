#!/usr/bin/env bash
# Usage: field_check_run.sh ARCHIVE COMMAND [ARGS...]
# Runs the end-to-end program (COMMAND, through wine-run) as it is, then
# holds what it leaves for a bug report to what a user is told to send: the
# archive passes scripts/check-report-archive against the report folder beside
# it, and the program printed the archive's name and the summary line that
# report.txt carries. An archive from an earlier run is removed first, so
# only this run's can pass.
# A run with failures is checked as well: its report is the one that matters.
# Exit: 77 (SKIPPED) as it is, unchecked; the program's code where it is not
# 0; else 1 when the report fails, 0 when it holds.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
archive=$1
shift
folder=${archive%.zip}
rm -f "$archive" "$archive.partial"
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" | tee "$output"
rc=${PIPESTATUS[0]}
# The program writes in text mode: CR LF.
sed -i 's/\r$//' "$output"
[ "$rc" -ne 77 ] || exit 77

faults=0
fault() { echo "FAILED: the field report: $*"; faults=$((faults + 1)); }
name=$(basename "$archive")
grep -qE "^# report archive, to attach to a bug report: .*[\\/]$name\$" "$output" \
    || fault "the program did not print the archive's path ($name)"
printed=$(sed -n 's/^summary: //p' "$output")
kept=$(unzip -p "$archive" "$(basename "$folder")/report.txt" 2>/dev/null | tr -d '\r' | sed -n 's/^summary: //p')
[ -n "$printed" ] && [ "$printed" = "$kept" ] \
    || fault "the printed summary line is not report.txt's: printed '$printed', kept '$kept'"
tally=$(grep -E '^[0-9]+ passed, [0-9]+ failed, [0-9]+ not available$' "$output" | tail -n 1)
[[ $printed == *"| $tally" ]] || fault "the summary does not end on the tally '$tally'"
"$here/../../scripts/check-report-archive" "$archive" "$folder" || faults=$((faults + 1))
[ "$rc" -eq 0 ] || exit "$rc"
[ "$faults" -eq 0 ]
