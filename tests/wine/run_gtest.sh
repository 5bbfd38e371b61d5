#!/usr/bin/env bash
# Runs one GoogleTest executable of the Windows build under Wine and passes
# only when it ran to its closing line and reported success: a program that
# Wine fails to start or that dies early can still exit with 0.
# Needs WINEPREFIX pointing at a prepared prefix (scripts/test.sh makes one).
set -uo pipefail
exe=$1
shift
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the Windows tests}"
export WINEDEBUG=${WINEDEBUG:--all}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Wine now and then hangs while starting a program next to another one that
# starts too, before the program's own code runs: a run that printed nothing
# within the limit is tried once more.
for attempt in 1 2; do
  timeout "${WINE_TEST_LIMIT:-240}" wine "$exe" "$@" 2>&1 | tr -d '\r' | tee "$log"
  status=${PIPESTATUS[0]}
  if [ "$status" -ne 124 ] || [ -s "$log" ] || [ "$attempt" -eq 2 ]; then
    break
  fi
  echo "$(basename "$exe"): Wine did not start it within the limit; once more" >&2
done

ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log" | tail -n 1)
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -n 1)
skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\},.*/\1/p' "$log" | tail -n 1)
if [ "$status" -ne 0 ] || [ -z "$ran" ] || [ -z "$passed" ] ||
   [ "$((passed + ${skipped:-0}))" -ne "$ran" ] || grep -q '^\[  FAILED  \]' "$log"; then
  echo "$(basename "$exe"): did not pass under Wine (exit $status, ran '${ran}', passed '${passed}')" >&2
  exit 1
fi
echo "$(basename "$exe"): $passed passed, 0 failed, ${skipped:-0} skipped"
