#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, checks that each file of a unity batch compiles alone,
# builds the Release programs of scripts/run.sh with the fixture programs and
# the fuzz targets (each run once over its kept inputs), and runs every test in
# parallel; the suites that start a program run a second time against the
# Release programs, and each unit program once more whole and shuffled.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Each step's wall time and the processor time of its processes (user and
# system), for the README's build-time figures.
cpu_seconds() {
  local stat
  read -r -a stat < /proc/$$/stat
  echo $(( (stat[15] + stat[16]) / $(getconf CLK_TCK) ))
}
timed() {
  local what=$1 start=$SECONDS cpu
  cpu=$(cpu_seconds)
  shift
  "$@"
  echo "scripts/test.sh: $what took $((SECONDS - start)) s, $(( $(cpu_seconds) - cpu )) s of processor time" \
       "(done at $(date +%H:%M:%S))"
}

timed setup bash "$top/scripts/setup.sh"
timed "the sanitized configuration" \
  cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DOSTRIVEL_SANITIZE=ON -DOSTRIVEL_WERROR=ON -DOSTRIVEL_RELEASE_PROGRAM_DIR="$top/build/release"
timed "the sanitized build" cmake --build "$top/build/test"
# Each file of a unity batch but its first, compiled alone by clang's front end (cmake/UnityBatches.cmake),
# in a configuration of its own that builds nothing else: a missing include or name that an earlier file
# of the batch brought in fails here. Clang loads a precompiled header lazily, where GCC reads all of it
# for every file: about 0.6 of GCC's processor time for the check.
compile_alone() {
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build/alone" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$top/build/alone" --target compile_alone
}
timed "each batched file alone" compile_alone
timed "the Release build" bash "$top/scripts/build_release.sh" \
  ostrivel ostrivel_fixture_rom ostrivel_fixture_game ostrivel_fixture_frames
jobs=$(nproc)
timed "the fuzz targets" env FUZZ_JOBS=$((jobs + 2)) bash "$top/scripts/fuzz.sh" 0
# Each unit program also runs whole, shuffled, as one entry ("<program>.Shuffled"): its order comes from
# this seed (GoogleTest's GTEST_RANDOM_SEED), one of the run's own unless OSTRIVEL_SHUFFLE_SEED names it,
# so that a failure can be replayed: OSTRIVEL_SHUFFLE_SEED=<seed> bash scripts/test.sh, or the program
# with --gtest_shuffle --gtest_random_seed=<seed> --gtest_filter='-*RunTest.*:*RunTest/*'.
export GTEST_RANDOM_SEED=${OSTRIVEL_SHUFFLE_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
echo "scripts/test.sh: the shuffled entries run in the order of seed $GTEST_RANDOM_SEED"
# Window tests need a display: the whole run gets a virtual one. -noreset:
# the server must not restart when its last client leaves, or a window opened
# in that moment finds no display and SDL falls back to one without Vulkan.
timed "the tests" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$top/build/test" --output-on-failure -j "$jobs" --timeout 300
