#!/usr/bin/env bash
# The catalogue check on a tiny source tree: a matching catalogue passes; one
# with a missing, an empty, a fuzzy, a stale and an obsolete entry fails and
# names exactly those texts under their fault.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/check_catalogues.sh"
fixture="$here/fixture"
status=0

if ! out=$("$check" "$fixture" "$fixture/complete.po" 2>&1); then
  echo "a catalogue that translates every text was refused:"; echo "$out"; status=1
fi

out=$("$check" "$fixture" "$fixture/faulty.po" 2>&1)
rc=$?
if [[ $rc -ne 1 ]]; then
  echo "the faulty catalogue gave exit status $rc, expected 1:"; echo "$out"; status=1
fi
if ! diff -u "$fixture/faulty.expected" <(echo "$out"); then
  echo "the faulty catalogue's report differs from the expected one (above)"; status=1
fi
exit $status
