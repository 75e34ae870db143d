#!/usr/bin/env bash
# Pictures of Kestrin's three windows (the main window, Setup, Record Greeting) for the README,
# taken under a virtual X display (Xvfb) from a fresh home with two messages waiting.
# Usage: scripts/screenshots.sh [BUILD_DIR] [OUTPUT_DIR]   (defaults: build, docs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs}
bin=$build/src/kestrin
[ -x "$bin" ] || { echo "screenshots: $bin not built (run make build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Kestrin" "$work/home/Messages"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM WAYLAND_DISPLAY KESTRIN_HOME
export LANG=C.UTF-8

# The one line, on a port of its own so that a Kestrin already running is not disturbed.
cat > "$XDG_CONFIG_HOME/Kestrin/lines.ini" <<'INI'
[local]
name=Local SIP line
listen=127.0.0.1:25060
INI
chmod 600 "$XDG_CONFIG_HOME/Kestrin/lines.ini"
cat > "$XDG_CONFIG_HOME/Kestrin/Kestrin.ini" <<'INI'
[Settings]
MaxMessage=60
NumRings=5
TollSaver=3
Card=Local SIP line
INI
for caller in "Alice Example,5551234" "Bob Builder,5559876"; do
  sox -q -n -r 8000 -c 1 -b 16 "$work/home/Messages/22-12-2026 09-15-00,$caller.wav" synth 1 sine 440
done

mkdir -p "$out"
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$bin" --home "$work/home" --screenshot-dir "$out"
for f in main setup greeting; do
  [ -s "$out/$f.png" ] || { echo "screenshots: $out/$f.png missing" >&2; exit 1; }
done
echo "screenshots: $out/main.png $out/setup.png $out/greeting.png"
