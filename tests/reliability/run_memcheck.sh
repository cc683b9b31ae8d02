#!/bin/sh
# Runs a gtest program under valgrind's memcheck: any memory error, and any
# leak that nothing points to any more, fails the run.
#   run_memcheck.sh [--skip REASON] PROGRAM
set -u
if [ "${1:-}" = "--skip" ]; then
  echo "SKIPPED: $2"
  exit 77
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "SKIPPED: valgrind is not installed"
  exit 77
fi
exec valgrind --quiet --error-exitcode=1 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  "$1" --gtest_brief=1
