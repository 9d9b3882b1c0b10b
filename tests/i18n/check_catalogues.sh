#!/usr/bin/env bash
# Fails, naming the texts, when a catalogue does not match the sources: an id
# the sources translate that the catalogue lacks, leaves empty or marks fuzzy,
# or an id the catalogue carries that no source translates any more (entries
# already set aside as obsolete "#~" included: the program never reads them).
# usage: check_catalogues.sh <source root> <file.po>...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
extract="$here/../../po/extract-ids"
root=$1
shift

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$extract" "$root" "$tmp/ids.pot" 2>"$tmp/xgettext.log" || { cat "$tmp/xgettext.log" >&2; exit 2; }

# Runs one gettext tool; its warnings (such as on "\r" in an id) are shown
# only when it fails.
tool() {
  "$@" 2>>"$tmp/tools.log" || { cat "$tmp/tools.log" >&2; echo "failed: $*" >&2; exit 2; }
}

# The ids of a catalogue's entries, obsolete ones included, one a line as the
# catalogue writes them (quoted, line breaks as \n).
ids() {
  [[ -s "$1" ]] || return 0  # msgattrib writes no file when nothing is selected
  tool msgattrib --clear-obsolete --no-wrap -o "$tmp/listed.po" "$1"
  awk '
    /^msgid / { id = substr($0, 7); inid = 1; next }
    inid && /^"/ { id = substr(id, 1, length(id) - 1) substr($0, 2); next }
    inid { if (id != "\"\"") print "    " id; inid = 0 }' "$tmp/listed.po"
}

failed=0
report() {  # report <file> <what> <catalogue part>
  local list
  list=$(ids "$3")
  [[ -z "$list" ]] && return 0
  printf '%s: %s:\n%s\n' "$1" "$2" "$list"
  failed=1
}

for po in "$@"; do
  name=$(basename "$po")
  if ! msgfmt --check -o /dev/null "$po" 2>"$tmp/msgfmt.log"; then
    cat "$tmp/msgfmt.log"
    echo "$name: msgfmt --check fails"
    failed=1
    continue
  fi
  tool msgattrib --only-obsolete --no-wrap -o "$tmp/set_aside.po" "$po"
  tool msgattrib --no-obsolete --no-wrap -o "$tmp/live.po" "$po"
  tool msgmerge --quiet --no-fuzzy-matching --no-wrap -o "$tmp/merged.po" "$tmp/live.po" "$tmp/ids.pot"
  tool msgattrib --untranslated --no-wrap -o "$tmp/missing.po" "$tmp/merged.po"
  tool msgattrib --only-fuzzy --no-wrap -o "$tmp/fuzzy.po" "$tmp/merged.po"
  tool msgattrib --only-obsolete --no-wrap -o "$tmp/stale.po" "$tmp/merged.po"
  report "$name" "not translated (missing or empty)" "$tmp/missing.po"
  report "$name" "translation marked fuzzy" "$tmp/fuzzy.po"
  report "$name" "stale: no source translates this any more" "$tmp/stale.po"
  report "$name" "stale: obsolete entry left in the catalogue" "$tmp/set_aside.po"
done
if [[ $failed -ne 0 ]]; then
  echo "Run scripts/update-po and translate the texts named above (po/README.md)."
  exit 1
fi
echo "catalogues match the sources: $*"
