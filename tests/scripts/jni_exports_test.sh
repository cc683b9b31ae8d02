#!/usr/bin/env bash
# Usage: jni_exports_test.sh OBJDUMP DLL JAVA_SOURCE
# A DLL that implements a Java class's native methods must export exactly
# their JNI names (Java_<package>_<class>_<method>, underscores in names
# escaped as _1), and no more: otherwise only a JVM on Windows would find
# the mismatch, at the first call.
set -uo pipefail
objdump=$1
dll=$2
source=$3
package=$(sed -n 's/^package \([a-zA-Z0-9_.]*\);.*/\1/p' "$source")
class=$(basename "$source" .java)
escape() { sed 's/_/_1/g' <<<"$1"; }
expected=$(sed -n 's/.*\bnative\b[^(]*\b\([a-zA-Z_][a-zA-Z0-9_]*\)(.*/\1/p' "$source" | while read -r method; do
    echo "Java_$(escape "$package" | tr . _)_$(escape "$class")_$(escape "$method")"
done | sort)
[ -n "$expected" ] || { echo "FAILED: $source declares no native method"; exit 1; }
exported=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/{s/^\s*\[ *[0-9]*\] //p}' | sort)
if [ "$exported" != "$expected" ]; then
    echo "FAILED: $(basename "$dll") exports [$(echo $exported)], $class's natives need [$(echo $expected)]"
    exit 1
fi
echo "ok: $(basename "$dll") exports the JNI names of $class's native methods: $(echo $expected)"
