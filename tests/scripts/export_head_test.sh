#!/usr/bin/env bash
# Usage: export_head_test.sh EXPORT_HEAD
# scripts/export-head (the release's git steps) as a CI container runs it:
# as root, with an empty HOME, in a clone whose folders belong to another
# user. Each case is a fresh clone of a small repository holding the script.
# Exit: 0 when every case holds, 1 with each fault said, 77 without root.
set -uo pipefail
script=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the clone is given to another user, which needs root"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
owner=4242 # a user the clone is given to, none of this machine's
faults=0
fault() { echo "FAILED: $*"; faults=$((faults + 1)); }
# Only the clone's own configuration: no system file that could mark it
# safe, no parent folder taken for a repository.
as_ci() { env -i PATH="$PATH" HOME= GIT_CONFIG_NOSYSTEM=1 GIT_CEILING_DIRECTORIES="$tmp" "$@"; }

origin=$tmp/origin
mkdir -p "$origin/scripts"
cp "$script" "$origin/scripts/export-head"
echo committed >"$origin/file.txt"
git -C "$origin" init -q
git -C "$origin" add -A
git -C "$origin" -c user.name=test -c user.email=test@localhost commit -q -m fixture

clone() { # name: a clone of the fixture, given to the other user
  git clone -q "$origin" "$tmp/$1"
  chown -R "$owner:$owner" "$tmp/$1"
  echo "$tmp/$1"
}
export_from() { # clone, output file: export-head into the clone's out/
  mkdir -p "$1/out"
  (cd "$1" && as_ci scripts/export-head out) >"$2" 2>&1
}

# The fixture is what CI meets: plain git refuses the clone there.
plain=$(clone plain)
if as_ci git -C "$plain" status >"$tmp/plain.out" 2>&1 || ! grep -q 'dubious ownership' "$tmp/plain.out"; then
  fault "the fixture does not reproduce the refusal: plain git status in a clone of uid $owner says: $(cat "$tmp/plain.out")"
fi

note='note: the working tree has uncommitted changes'
# A clean clone: HEAD's tree, no note.
clean=$(clone clean)
if ! export_from "$clean" "$tmp/clean.out"; then
  fault "export-head failed in a clean clone of uid $owner: $(cat "$tmp/clean.out")"
elif grep -q "$note" "$tmp/clean.out"; then
  fault "export-head says a clean clone has uncommitted changes"
elif ! cmp -s "$clean/out/file.txt" "$origin/file.txt" || [ ! -x "$clean/out/scripts/export-head" ]; then
  fault "export-head did not write HEAD's tree from a clean clone"
fi

# A changed tracked file: HEAD's tree all the same, and the note.
dirty=$(clone dirty)
echo uncommitted >"$dirty/file.txt"
if ! export_from "$dirty" "$tmp/dirty.out"; then
  fault "export-head failed in a changed clone of uid $owner: $(cat "$tmp/dirty.out")"
else
  grep -q "$note" "$tmp/dirty.out" || fault "export-head lost the note on uncommitted changes: $(cat "$tmp/dirty.out")"
  cmp -s "$dirty/out/file.txt" "$origin/file.txt" || fault "export-head wrote the working tree's file, not HEAD's"
fi

# git status that fails must end the export, not read as a clean tree.
broken=$(clone broken)
echo garbage >"$broken/.git/index"
if export_from "$broken" "$tmp/broken.out"; then
  fault "export-head succeeded where git status fails (a corrupt index): $(cat "$tmp/broken.out")"
fi

[ "$faults" -eq 0 ] && echo "ok: export-head writes HEAD's tree as root with an empty HOME in a clone of uid $owner, with its note"
[ "$faults" -eq 0 ]
