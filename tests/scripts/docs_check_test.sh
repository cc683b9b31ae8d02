#!/usr/bin/env bash
# The documents' check refuses what it is there to refuse: each case is a
# small tree of documents with one fault (or none), and the line the check
# must print for it.
# Usage: docs_check_test.sh DOCS_CHECK JAVAC FERROWIN_JAR
set -uo pipefail
check=$1
javac=$2
jar=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAILED: $*"; fails=$((fails + 1)); }

# A tree that passes: a link and an anchor into another document, an image,
# an anchor of its own (a heading with punctuation and a repeated heading),
# a sample that compiles against the wrapper, one that is skipped.
good_tree() { # folder
    mkdir -p "$1/docs" "$1/java/src"
    cat >"$1/README.md" <<'EOF'
# Sample project

![a frame](docs/frame.png) and the [guide's loader](docs/guide.md#the-loader-jdk-22-and-later),
a link [that spans
two lines](docs/guide.md#notes-1), one to [this page](#sample-project) and
`[not a link](nowhere.md)` in code.

```java
import qev.tolvek.Kestrane.util.FerrowinSurface;

final class UsesTheJar {
    static boolean available() {
        return FerrowinSurface.isLibraryAvailable();
    }
}
```

```java skip: needs LWJGL, which is not here
glfwInit();
```

```sh
echo "[shell](missing.md)"
```
EOF
    cat >"$1/docs/guide.md" <<'EOF'
# Guide

## The loader (JDK 22 and later)

## Notes

## Notes

Back to the [README](../README.md#sample-project).
EOF
    : >"$1/docs/frame.png"
    printf '// see docs/guide.md#notes\nclass A {}\n' >"$1/java/src/A.java"
}

run() { # folder [--code]
    python3 "$check" --root "$1" ${2:+"$2"} --javac "$javac" --jar "$jar" 2>&1
}

good_tree "$work/good"
output=$(run "$work/good" --code) || fail "a tree without faults fails: $output"
grep -q '^compiled: README.md:8$' <<<"$output" || fail "the compiled sample is not named: $output"
grep -q '^skipped: README.md:18: needs LWJGL, which is not here$' <<<"$output" \
    || fail "the skipped sample is not named with its reason: $output"

# Each breakage, run in a copy of the good tree.
missing_file() { sed -i 's|docs/guide.md#notes-1|docs/gide.md#notes-1|' README.md; }
missing_anchor() { sed -i 's|#the-loader-jdk-22-and-later|#the-loader|' README.md; }
missing_own_anchor() { sed -i 's|(#sample-project)|(#sample)|' README.md; }
missing_image() { rm docs/frame.png; }
out_of_tree() { sed -i 's|(../README.md#sample-project)|(../../README.md)|' docs/guide.md; }
not_compiling() { sed -i 's|isLibraryAvailable()|isLibraryThere()|' README.md; }
unknown_marking() { sed -i 's|^```java skip: needs LWJGL.*|```java compiles|' README.md; }
skip_without_reason() { sed -i 's|^```java skip: needs LWJGL.*|```java skip:|' README.md; }
code_anchor() { sed -i 's|#notes|#notez|' java/src/A.java; }

# breakage | the line the check must print
cases=(
    "missing_file|README.md:4: docs/gide.md#notes-1: no such file or folder"
    "missing_anchor|README.md:3: docs/guide.md#the-loader: docs/guide.md has no heading with the anchor #the-loader"
    "missing_own_anchor|README.md:5: #sample: README.md has no heading with the anchor #sample"
    "missing_image|README.md:3: docs/frame.png: no such file or folder"
    "out_of_tree|docs/guide.md:9: ../../README.md leads out of the tree"
    "not_compiling|README.md:13: error: cannot find symbol"
    "unknown_marking|README.md:18: a Java sample marked \"compiles\""
    "skip_without_reason|README.md:18: a Java sample skipped without a reason"
    "code_anchor|java/src/A.java:1: docs/guide.md#notez: docs/guide.md has no heading"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name expected <<<"$entry"
    tree="$work/$name"
    good_tree "$tree"
    (cd "$tree" && "$name") || { fail "$name: the breakage did not apply"; continue; }
    output=$(run "$tree" --code)
    status=$?
    [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1: $output"
    grep -qF -- "$expected" <<<"$output" || fail "$name: no line \"$expected\" in: $output"
done

# Without --code the code is not read, so a broken mention there passes.
good_tree "$work/no-code"
sed -i 's|#notes|#notez|' "$work/no-code/java/src/A.java"
run "$work/no-code" >/dev/null || fail "without --code the check reads the code"

[ "$fails" -eq 0 ] && echo "the documents' check refused each broken tree, and passed the good one"
exit $((fails > 0))
