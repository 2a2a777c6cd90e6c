#!/usr/bin/env bash
# Builds the named targets of the Release configuration in build/release: the
# program for scripts/run.sh, the program and the fixture programs for the
# tests that start a program (scripts/test.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DOSTRIVEL_TESTS=OFF -DOSTRIVEL_BENCH=OFF
cmake --build "$top/build/release" --target "$@"
