#!/usr/bin/env bash
# Pictures of Kestrin's windows (the main window, Setup, Record Greeting, Messages and its Calls
# view, Lines) for the README, taken under a virtual X display (Xvfb) from a fresh home with
# three messages waiting and the calls that left them, among others, in the history.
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
shoot() {
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" ${KESTRIN_WRAP:-} "$bin" --home "$work/home" --screenshot-dir "$1"
}
# A first start makes the history database (of the program's own layout); the calls go into it,
# and the second start takes the pictures.
shoot "$work/first"
ms() { echo $(( $(date -d "2026-12-22 $1" +%s) * 1000 )); }
sqlite3 "$work/home/history.sqlite" <<SQL
INSERT INTO calls (started_ms, line, name, number, outcome, message_file, duration_ms) VALUES
 ($(ms 08:02:11), 'Local SIP line', 'UNKNOWN', 'UNKNOWN', 'refused-off', '', 0),
 ($(ms 09:14:31), 'Local SIP line', 'Alice Example', '5551234', 'message', '22-12-2026 09-15-00,Alice Example,5551234.wav', 41000),
 ($(ms 10:20:05), 'Local SIP line', 'Carol Caller', '5550101', 'no-message', '', 18000),
 ($(ms 10:58:40), 'Local SIP line', 'Prize Line', '09001234567', 'blocked', '', 0),
 ($(ms 11:41:20), 'Local SIP line', 'Bob Builder', '5559876', 'message', '22-12-2026 11-42-10,Bob Builder,5559876.wav', 76000),
 ($(ms 11:43:02), 'Local SIP line', 'Dave Other', '5554444', 'busy', '', 0),
 ($(ms 12:03:40), 'Local SIP line', 'UNKNOWN', 'UNKNOWN', 'message', '22-12-2026 12-03-55,UNKNOWN,UNKNOWN.wav', 19000),
 ($(ms 12:30:00), 'Local SIP line', 'Owner', '5551111', 'remote-played', '', 95000);
INSERT INTO blocked (pattern, name, added_ms, calls) VALUES ('0900*', 'Premium lines', $(ms 07:00:00), 1);
SQL
shoot "$out"
for f in main setup greeting messages calls lines; do
  [ -s "$out/$f.png" ] || { echo "screenshots: $out/$f.png missing" >&2; exit 1; }
done
echo "screenshots: $out/main.png $out/setup.png $out/greeting.png $out/messages.png $out/calls.png $out/lines.png"
