#!/bin/sh
# Usage: check_jdk_root.sh PROBE JDK [BUILD_JDK]
# JDK, a JDK folder of scripts/jdk-root that this build compiles the jar's
# part for JDK 22 with and runs its tests on, runs its java in the root: the
# JVM that starts is trixie's JDK of the release file the folder carries, on
# trixie's C library, and no other JDK of the machine. With BUILD_JDK, the
# build's own JDK, the root stood in because no JDK 22 or later is
# installed: none may be, next to BUILD_JDK or in /usr/lib/jvm.
probe=$1
jdk=$2
build_jdk=${3:-}
fail=0

feature() { # JDK folder: its feature version, or nothing
    sed -n 's/^JAVA_VERSION="\(1\.\)\{0,1\}\([0-9]*\).*/\2/p' "$1/release" 2>/dev/null
}
if [ -n "$build_jdk" ]; then
    own=$(readlink -f "$jdk")
    for candidate in $(for folder in "$build_jdk" "$(dirname "$(readlink -f "$build_jdk")")"/* /usr/lib/jvm/*; do
        readlink -f "$folder"
    done | sort -u); do
        if [ ! -x "$candidate/bin/javac" ] || [ ! -x "$candidate/bin/java" ] || [ "$candidate" = "$own" ]; then
            continue
        fi
        version=$(feature "$candidate")
        if [ -n "$version" ] && [ "$version" -ge 22 ]; then
            echo "FAILED: JDK $version is installed at $candidate; the JDK root must not stand in for it"
            fail=1
        fi
    done
fi

output=$("$jdk/bin/java" "$probe" 2>&1) || { echo "$output"; echo "FAILED: $jdk/bin/java did not run the probe"; exit 1; }
echo "$output"
expect() { # line
    if printf '%s\n' "$output" | grep -qxF "$1"; then
        echo "ok: $1"
    else
        echo "FAILED: the JVM did not report \"$1\""
        fail=1
    fi
}
expect "release: $(grep '^JAVA_VERSION=' "$jdk/release")"
expect "os-release: VERSION_CODENAME=trixie"
expect "root marker: true"
exit $fail
