#!/usr/bin/env bash
# Usage: wine_run_cleanup_test.sh WINE_RUN PROBE.exe
# scripts/wine-run leaves no process of its wine prefix behind: not after a
# run, nor after a run ended part-way, by SIGTERM (its clean-up) or by
# SIGKILL (no clean-up: what it started must end without it). The probe
# prints the prefix it runs in and then waits; a process of the prefix is
# one whose environment names it, wineserver and wine's own services
# (services.exe, plugplay.exe, winedevice.exe, explorer.exe) included.
# Exit: 0 when every case holds, 1 with each fault said, 77 where wine-run
# cannot run (SKIPPED, as it says).
set -uo pipefail
wine_run=$1
probe=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
faults=0
fault() { echo "FAILED: $*"; faults=$((faults + 1)); }

processes_of() { # prefix: "pid name" of each process of it
  local file pid
  grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null | while read -r file; do
    pid=${file#/proc/}
    pid=${pid%/environ}
    echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done
}
# Whatever a case left, by its id, so that no fault outlives the test.
end_all() { # prefix
  local process
  for process in $(processes_of "$1" | cut -d' ' -f1); do kill -KILL "$process" 2>/dev/null; done
}
prefix_in() { sed -n 's/^prefix: //p' "$1" | tr -d '\r' | head -n 1; }

# A whole run.
rc=0
"$wine_run" --timeout 120 "$probe" 0 >"$tmp/run.out" 2>&1 || rc=$?
if [ "$rc" -eq 77 ]; then
  cat "$tmp/run.out"
  exit 77
fi
prefix=$(prefix_in "$tmp/run.out")
if [ "$rc" -ne 0 ] || [ -z "$prefix" ]; then
  fault "a run of the probe exited $rc without naming its prefix: $(cat "$tmp/run.out")"
else
  left=$(processes_of "$prefix")
  [ -z "$left" ] || fault "after a run, processes of its prefix remain: $(tr '\n' ' ' <<<"$left")"
  end_all "$prefix"
fi

# Runs ended part-way, once wine's own processes are up.
for signal in TERM KILL; do
  out="$tmp/$signal.out"
  "$wine_run" --timeout 300 "$probe" 240 >"$out" 2>&1 &
  pid=$!
  prefix=
  for _ in $(seq 240); do
    prefix=$(prefix_in "$out")
    [ -n "$prefix" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if [ -z "$prefix" ]; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fault "the probe named no prefix within 120 s (SIG$signal case): $(cat "$out")"
    continue
  fi
  # What shows that the look-up finds a prefix's processes at all: wine's
  # own, which services.exe starts about when the program starts.
  for _ in $(seq 40); do
    running=$(processes_of "$prefix")
    grep -q ' wineserver' <<<"$running" && grep -q ' plugplay.exe$' <<<"$running" && break
    sleep 0.5
  done
  if ! grep -q ' wineserver' <<<"$running" || ! grep -q ' plugplay.exe$' <<<"$running"; then
    fault "while the probe runs, its prefix shows no wineserver and plugplay.exe: $(tr '\n' ' ' <<<"$running")"
  fi
  kill "-$signal" "$pid"
  wait "$pid" 2>/dev/null
  rc=$?
  [ "$rc" -eq $((128 + $(kill -l "$signal"))) ] || fault "wine-run ended by SIG$signal exited $rc"
  if [ "$signal" = TERM ]; then
    # The clean-up has run when wine-run returns: nothing may be left then.
    left=$(processes_of "$prefix")
  else
    # Nothing of wine-run's runs after SIGKILL: its processes end on their
    # own once their parent is gone, in a few seconds.
    for _ in $(seq 30); do
      left=$(processes_of "$prefix")
      [ -z "$left" ] && break
      sleep 0.5
    done
  fi
  [ -z "$left" ] || fault "after wine-run was ended by SIG$signal, processes of its prefix remain: $(tr '\n' ' ' <<<"$left")"
  end_all "$prefix"
done

[ "$faults" -eq 0 ] && echo "ok: no process of wine-run's prefix outlives a run, nor one ended by SIGTERM or SIGKILL"
[ "$faults" -eq 0 ]
