#!/usr/bin/env bash
# Peak memory (VmHWM) of the program with five empty signal slots: ptconsole
# started on the offscreen platform against the simulator, logged in, left
# running for a few seconds, then asked for its high-water mark.
# Target: under 100 MB.
#   bench/bench_memory.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build="${1:-build}"
secs="${2:-8}"
home=$(mktemp -d)
trap 'kill $sim $gui 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/Brivoran/ptConsole"
printf '[Allgemein]\r\nlang=de\r\nCOM=5\r\n' >"$home/Brivoran/ptConsole/walkbeacon.ini"
"$build/src/sim/pxsim" --gen 2 --com 5 --data-home "$home" >"$home/sim.out" 2>/dev/null &
sim=$!
for _ in $(seq 100); do [ -s "$home/sim.out" ] && break; sleep 0.1; done
XDG_DATA_HOME="$home" PTCONSOLE_PASSWORD=monteur QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
  "$build/src/gui/ptconsole" >/dev/null 2>&1 &
gui=$!
sleep "$secs"
if ! grep -q "going online" "$home/Brivoran/ptConsole/ptConsole.log" 2>/dev/null; then
  echo "the program did not go online" >&2
fi
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$gui/status")
echo "peak memory of ptconsole (online, five empty slots): $((peak_kb / 1024)) MB (VmHWM ${peak_kb} kB)"
[ "$peak_kb" -lt $((100 * 1024)) ] && echo "target (< 100 MB): met" || echo "target (< 100 MB): MISSED"
