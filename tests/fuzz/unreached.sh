#!/usr/bin/env bash
# Writes a linker script that points each of this program's own functions that the fuzz library calls but
# does not build at one function that stops the run: LIBRARY is the fuzz library, the rest its drivers'
# objects. Names of the standard library, the JSON library, the C libraries and the sanitizers are left to
# their own libraries.
set -euo pipefail
lib="$1"
defined=$(nm --defined-only "$lib" | awk 'NF>=3 {print $3}' | sort -u)
nm -u "$lib" | awk '{print $2}' | grep '^_Z' | sort -u | comm -23 - <(echo "$defined") |
  while read -r sym; do
    name=$(c++filt "$sym")
    case "$name" in
      std::*|__gnu_cxx::*|nlohmann::*|operator\ new*|operator\ delete*|__cxx*|"typeinfo for std::"*|"vtable for std::"*|"typeinfo for __"*|"vtable for __"*|"VTT for std::"*|"typeinfo name for std::"*) ;;
      *) echo "PROVIDE($sym = nimbrel_fuzz_unreached);" ;;
    esac
  done
