#!/usr/bin/env bash
# Installs the Debian packages Kestrin needs to build, run and test, when any is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v '^\s*#' "$here/debian-packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# The sound tests run private PulseAudio and PipeWire servers of their own, so both are
# installed. Each package also switches its server on for every user's desktop session, and the
# two serve the same socket. Where one of them already served the desktops, the other is switched
# off again for them after installing, so that the desktop keeps the sound server it had.
sound_servers=(pulseaudio pipewire-pulse)
serving=()
for s in "${sound_servers[@]}"; do
  systemctl --global is-enabled --quiet "$s.socket" 2>/dev/null && serving+=("$s")
done

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

if [ ${#serving[@]} -eq 1 ]; then
  for s in "${sound_servers[@]}"; do
    [ "$s" = "${serving[0]}" ] && continue
    if systemctl --global is-enabled --quiet "$s.socket" 2>/dev/null; then
      echo "The desktop's sound server stays ${serving[0]}: $s is installed for the tests only"
      "${sudo[@]}" systemctl --global disable --quiet "$s.socket" "$s.service"
    fi
  done
fi
