#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, and runs every test in parallel.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DOSTRIVEL_SANITIZE=ON -DOSTRIVEL_WERROR=ON
cmake --build "$top/build/test"
jobs=$(nproc)
# Window tests need a display: the whole run gets a virtual one. -noreset:
# the server must not restart when its last client leaves, or a window opened
# in that moment finds no display and SDL falls back to one without Vulkan.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$top/build/test" --output-on-failure -j "$jobs" --timeout 300
