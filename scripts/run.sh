#!/usr/bin/env bash
# Builds the program (release) and runs it; every argument goes to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build_release.sh" ostrivel >/dev/null
exec "$top/build/release/ostrivel" "$@"
