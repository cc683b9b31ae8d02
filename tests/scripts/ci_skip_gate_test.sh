#!/usr/bin/env sh
# A skip is a skip on a developer's machine and a failure under CI; every
# other exit code passes through unchanged.
gate="$1"
fails=0
expect() {
    want=$1; shift
    "$@" >/dev/null 2>&1
    got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAILED: $* exited $got, expected $want"
        fails=$((fails + 1))
    fi
}
skip() { echo "SKIPPED: no way to run here"; exit 77; }
expect 77 env -u CI "$gate" sh -c 'echo "SKIPPED: x"; exit 77'
expect 77 env CI=false "$gate" sh -c 'exit 77'
expect 1 env CI=true "$gate" sh -c 'exit 77'
expect 1 env CI=1 "$gate" sh -c 'exit 77'
expect 0 env CI=true "$gate" sh -c 'exit 0'
expect 3 env CI=true "$gate" sh -c 'exit 3'
expect 3 env -u CI "$gate" sh -c 'exit 3'
reason=$(env CI=true "$gate" sh -c 'echo "SKIPPED: no root"; exit 77')
case $reason in
    *"SKIPPED: no root"*"FAILED: skipped under CI=true"*) ;;
    *) echo "FAILED: the reason and the verdict are not both said: $reason"; fails=$((fails + 1)) ;;
esac
[ "$fails" -eq 0 ] && echo "ci-skip-gate: all cases as expected"
exit "$fails"
