#!/usr/bin/env bash
# Compiler launcher of the check that each file of a unity batch compiles alone
# (cmake/UnityBatches.cmake): runs the compile command it is given for the
# compiler's front end only (-fsyntax-only: every name is looked up, every type
# and template checked, no code generated; the real builds report warnings, so
# none here) and leaves an empty object in place of the one named by -o, so
# that ninja counts the file checked until it or a header it includes changes.
# The precompiled header's compile (-x c++-header) runs as it is.
set -euo pipefail
object=
previous=
for argument in "$@"; do
  if [ "$previous" = -x ] && [ "$argument" = c++-header ]; then exec "$@"; fi
  if [ "$previous" = -o ]; then object=$argument; fi
  previous=$argument
done
"$@" -fsyntax-only -w
: > "$object"
