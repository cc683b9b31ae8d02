#!/usr/bin/env bash
# Writes the committed seed inputs of the call-sequence fuzzer into corpus/.
# Each seed is a list of steps in the fuzzer's input format (see the comment
# at the top of call_sequence_fuzzer.cpp): an opcode byte, then its operands.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p corpus

seed() {
  local name=$1
  shift
  local bytes
  bytes=$(echo "$*" | tr -s ' \n' ' ')
  printf "$(for b in $bytes; do printf '\\x%s' "$b"; done)" > "corpus/$name"
}

text_hex() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' ' '; }

# Steps used below, with their operand bytes:
create_800x600="00 00 01 0a 0b 00 00"   # nCreate slot 0, window 1, 800x600, format 87
present0="02 00"
destroy0="01 00"

seed create-present-resize \
  "$create_800x600 $present0 03 00 0c 0d $present0 05 00 $destroy0"

seed two-contexts \
  "$create_800x600 00 01 02 40 40 01 01 04 01 02 02 01 $present0 $destroy0 02 01 03 01 03 04 02 01 05 01 01 01"

seed tearing-fallback \
  "06 04 00 00 00 00 01 0a 0b 02 01 04 00 02 $present0 03 00 0a 0b $present0 $destroy0"

seed present-fails \
  "$create_800x600 06 12 00 02 $present0 $present0 $destroy0"

seed resize-fails \
  "$create_800x600 06 0e 00 00 03 00 0c 0d $present0 05 00 03 00 0c 0d $present0 $destroy0"

seed compiler-diagnostics \
  "08 00 00 0f 28 $(text_hex 'error X3000: syntax error in line 7 of 9') $create_800x600 0d
   08 01 06 00 05 $(text_hex 'hello') $create_800x600 $destroy0"

# Diagnostics that begin as the library's HRESULT form does.
seed diagnostics-like-hresult \
  "08 00 00 00 1c $(text_hex 'HRESULT 0x887A is not a code') $create_800x600 0d $create_800x600 $destroy0"

# A text that is cut inside a four-byte character: é, then 30 emoji, five times.
emoji30=$(for i in $(seq 30); do printf 'f0 9f 98 80 '; done)
seed multibyte-diagnostics-cut \
  "08 00 00 04 7a c3 a9 $emoji30 $create_800x600 0d $create_800x600 0d $destroy0"

seed null-outputs \
  "$create_800x600 07 01 00 03 00 0c 0d $present0 03 00 0c 0d $present0
   07 02 00 03 00 0a 0b $present0 07 00 00 00 01 02 40 40 00 00 0d $destroy0"

seed format-codes \
  "00 00 01 0a 0b 04 00 00 00 01 0a 0b ff 00 00 00 01 0a 0b 88 00 00 00 01 0a 0b 1b 00
   00 00 01 0a 0b 01 00 $present0 $destroy0 00 00 01 0a 0b 03 00 $present0 $destroy0"

seed feature-level \
  "0b 00 $create_800x600 0d 0b 01 $create_800x600 $present0 $destroy0"

seed extreme-sizes \
  "00 00 01 04 0b 00 00 0d 00 00 01 00 02 00 00 03 00 05 03 $present0 03 00 06 06 $present0 $destroy0"

seed colour-spaces \
  "0a 02 00 00 00 01 0a 0b 02 00 0a 01 02 00 01 02 40 40 01 00 06 11 00 00 03 00 0a 0b
   $present0 $destroy0 01 01"

seed zero-handle \
  "0e 0d 02 04 03 04 0a 0b 05 04 01 04 04 04 00"

seed windows \
  "0c 01 0a 0b 00 00 00 0a 0b 00 00 $create_800x600 00 01 01 0a 0b 00 00 0c 01 00 00
   03 00 00 00 $present0 09 00 00 02 03 40 40 00 01 04 02 02 02 02 02 $destroy0 01 02"

# Tearing where the factory does not report it, then without IDXGIFactory5.
seed tearing-systems \
  "09 01 00 00 01 0a 0b 00 01 04 00 02 $present0 03 00 0c 0d $present0 $destroy0
   09 02 00 00 01 0a 0b 00 01 04 00 02 $present0 $destroy0 09 00"

# A removed device: presents and resizes fail until the context is made again.
seed device-removal \
  "$create_800x600 06 12 00 02 $present0 $present0 03 00 0c 0d $present0 $destroy0 $create_800x600 $present0 $destroy0"

# What nCreate refuses before Direct3D: a second context on a window, a client
# area larger than a texture, a null window.
seed refusals \
  "$create_800x600 00 01 01 0a 0b 00 00 0c 02 07 0b 00 01 02 0a 0b 00 00 00 01 00 0a 0b 00 00 0d $destroy0"
