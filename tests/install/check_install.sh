#!/usr/bin/env bash
# Installs the build into a throw-away prefix and uses it as a user would:
# the installed simulator on a pseudo-terminal, the installed command line
# identifying it, both started from PATH in an empty folder. Every file the
# two open is traced: nothing may come from the source tree or the build.
#   check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
sim_pid=
# The simulator runs under strace: the signal goes to the simulator itself,
# and strace ends with it.
stop_sim() {
  [ -n "$sim_pid" ] || return 0
  pkill -TERM -P "$sim_pid" 2>/dev/null || kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}
cleanup() {
  stop_sim
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }

app=com.brivoran.ptconsole
expected=(
  bin/ptconsole bin/ptconsole-cli bin/pxsim
  share/ptconsole/para.dat share/ptconsole/default_para.px710p share/ptconsole/passwords.dat
  share/ptconsole/sound/1a_880Hz-1Hz.wav
  share/ptconsole/locale/{en,es,pl}/LC_MESSAGES/ptconsole.mo
  "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app.svg" "share/icons/hicolor/48x48/apps/$app.png"
  "share/icons/hicolor/256x256/apps/$app.png"
  share/man/man1/ptconsole.1 share/man/man1/ptconsole-cli.1 share/man/man1/pxsim.1
)
for f in "${expected[@]}"; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/48x48/apps/$app.png")" = 48x48 ] ||
  fail "the 48x48 icon has another size"

# Desktop integration and manual pages as the desktop and man read them.
desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "metainfo invalid"; }
for page in "$prefix"/share/man/man1/*.1; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The manual pages keep up with the programs: every command of the command
# line and every option of the simulator has its entry.
export PATH="$prefix/bin:/usr/bin:/bin"
commands=$(ptconsole-cli --help | sed -n '/^commands:/,/^[A-Z]/p' | sed -nE 's/^  ([a-z]+) .*/\1/p')
[ -n "$commands" ] || fail "no commands in ptconsole-cli --help"
for c in $commands; do
  grep -qE "^\.B(I)? \"?$c( |\"|$)" "$prefix/share/man/man1/ptconsole-cli.1" || fail "ptconsole-cli.1 lacks the command $c"
done
for o in $(pxsim --help | sed -nE 's/^  (--[a-z0-9-]+).*/\1/p'); do
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$o")" "$prefix/share/man/man1/pxsim.1" || fail "pxsim.1 lacks the option $o"
done
for o in $(QT_QPA_PLATFORM=offscreen ptconsole --help | sed -nE 's/^  (--[a-z0-9-]+).*/\1/p'); do
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$o")" "$prefix/share/man/man1/ptconsole.1" || fail "ptconsole.1 lacks the option $o"
done

# The installed programs against each other, in a folder of their own.
home="$work/home"
mkdir -p "$home"
cd "$work"
export HOME="$home" XDG_DATA_HOME="$home/.local/share"
unset PTCONSOLE_DATA_DIR
trace=()
if strace -f -qq -o /dev/null true 2>/dev/null; then
  trace=(strace -f -qq -e trace=%file -o)
else
  fail "strace cannot trace here (needed to see which files the installed programs open)"
fi
"${trace[@]}" "$work/sim.trace" pxsim --gen 1 --com 7 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
[ -s "$work/sim.out" ] || { cat "$work/sim.err"; fail "the installed simulator did not start"; }
"${trace[@]}" "$work/cli.trace" ptconsole-cli --port 7 identify >"$work/identify.out" 2>"$work/identify.err" ||
  { cat "$work/identify.err"; fail "the installed command line did not identify the simulated unit"; }
grep -q '^generation: PX710$' "$work/identify.out" || { cat "$work/identify.out"; fail "identify printed no PX710"; }
grep -q '^port: COM7$' "$work/identify.out" || fail "identify used another port than COM7"
stop_sim

for t in sim cli; do
  grep -q "$prefix/share/ptconsole/" "$work/$t.trace" || fail "$t: the installed data folder was not read"
  if grep -E "\"($source|$build)(/|\")" "$work/$t.trace" >"$work/$t.leak"; then
    head -5 "$work/$t.leak" >&2
    fail "$t: opened files of the source tree or the build"
  fi
done
echo "check_install: installed into $prefix; the installed programs identified the simulated unit from their own data"
