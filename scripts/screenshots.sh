#!/usr/bin/env bash
# Pictures of Kestrin's windows (the main window, Setup, Record Greeting, Messages, Lines) for the
# README, taken under a virtual X display (Xvfb) from a fresh home with three messages waiting.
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

# The lines, on ports of their own so that a Kestrin already running is not disturbed: the local
# one the machine uses, and a provider's (whose registrar, on the loopback, answers nothing).
cat > "$XDG_CONFIG_HOME/Kestrin/lines.ini" <<'INI'
[local]
name=Local SIP line
listen=127.0.0.1:25060

[provider]
name=My provider
listen=127.0.0.1:25070
registrar=sip:127.0.0.1:25080
user=5551234
password=secret
registration_timeout=1
INI
chmod 600 "$XDG_CONFIG_HOME/Kestrin/lines.ini"
cat > "$XDG_CONFIG_HOME/Kestrin/Kestrin.ini" <<'INI'
[Settings]
MaxMessage=60
NumRings=5
TollSaver=3
Card=Local SIP line
INI
while IFS='|' read -r when name number seconds; do
  file="$work/home/Messages/22-12-2026 ${when//:/-},$name,$number.wav"
  sox -q -n -r 8000 -c 1 -b 16 "$file" synth "$seconds" sine 440
  touch -d "2026-12-22 $when" "$file"
done <<'LIST'
09:15:00|Alice Example|5551234|12
11:42:10|Bob Builder|5559876|47
12:03:55|UNKNOWN|UNKNOWN|3
LIST

mkdir -p "$out"
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" ${KESTRIN_WRAP:-} "$bin" --home "$work/home" --screenshot-dir "$out"
for f in main setup greeting messages lines; do
  [ -s "$out/$f.png" ] || { echo "screenshots: $out/$f.png missing" >&2; exit 1; }
done
echo "screenshots: $out/main.png $out/setup.png $out/greeting.png $out/messages.png $out/lines.png"
