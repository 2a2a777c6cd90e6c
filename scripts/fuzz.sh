#!/usr/bin/env bash
# Builds the libFuzzer targets of the outside inputs (user files, ROM intake,
# texture packs and their images) and of the guest-driven interpreters (the
# game's inflate, the display-list walk, the audio microcode) with clang and runs each for a bounded time
# (seconds per target: first argument, default 60; further arguments choose
# targets, default all). Each run starts from the kept seed corpus
# (tests/fuzz/corpus/<target>, written by the tests' fixture writers, see
# tests/fuzz/write_seeds.cpp) and the kept findings, under a memory limit and
# a per-input time limit (FUZZ_TIMEOUT seconds, default 10; raise it on a
# loaded machine, where a heavy input can wait its turn for longer): a crash,
# a hang or a runaway allocation is a finding.
# New corpus entries go to build/fuzz/corpus/<target>, findings and their
# inputs to build/fuzz/findings/<target>; copy a fixed finding's input to
# tests/fuzz/findings/<target>/ so the test build replays it (FuzzReplay.*).
# With 0 seconds each target runs every kept input once (libFuzzer's -runs=0)
# and adds nothing to its corpus: scripts/test.sh does so, so that a target that
# no longer builds, or that fails on an input it once passed, fails CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build="$top/build/fuzz"
all=(fuzz_settings fuzz_eeprom fuzz_controller_pak fuzz_controls fuzz_zip_rom fuzz_executable_overlay
     fuzz_zip_pack fuzz_user_configuration fuzz_replacement_database fuzz_dds_header fuzz_png
     fuzz_guest_inflate fuzz_display_list fuzz_audio_microcode)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi
bash "$top/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DOSTRIVEL_FUZZ=ON -DOSTRIVEL_TESTS=OFF -DOSTRIVEL_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "${FUZZ_JOBS:-3}"

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  seeds=("$top/tests/fuzz/corpus/$target" "$top/tests/fuzz/findings/$target")
  if [ "$target" = fuzz_png ]; then seeds+=("$top/tests/renderer/gpu/goldens"); fi
  if [ "$seconds" = 0 ]; then
    echo "fuzz: $target once over its kept inputs" >&2
    run=("${seeds[@]}" -runs=0)
  else
    echo "fuzz: $target for ${seconds}s" >&2
    run=("$corpus" "${seeds[@]}" -max_total_time="$seconds" -print_final_stats=1)
  fi
  if ! "$build/$target" "${run[@]}" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
       -max_len=1048576 -artifact_prefix="$findings/"; then
    echo "fuzz: $target found a failure; inputs in $findings" >&2
    status=1
  fi
done
exit $status
