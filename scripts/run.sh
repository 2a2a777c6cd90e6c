#!/usr/bin/env bash
# Builds the program (release) and runs it; every argument goes to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DOSTRIVEL_TESTS=OFF -DOSTRIVEL_BENCH=OFF >/dev/null
cmake --build "$top/build/release" --target ostrivel >/dev/null
exec "$top/build/release/ostrivel" "$@"
