#!/usr/bin/env python3
"""What the PC-sound fallback adds to the real program where no sound server answers: the
program starts on an X server of its own (Xvfb) with PulseAudio and PipeWire pointing nowhere,
switches on, opens the Messages window and plays a message on the PC (Alt+P, sent with XTest);
the resident memory (VmRSS) and the shared libraries mapped are read from /proc before the Play
and while the message plays. The sound card is ALSA's default in the system's own configuration
(every plug-in of /etc/alsa/conf.d stays named), here the tests' card (a plug-in that plays into
a file in real time) from a private ~/.asoundrc, since the machine may have no card.
Beside it, baresip on the same configuration with its alsa module, when installed: its VmRSS and
libraries in all, once started with the module loaded (it opens no device without a call).

Usage: fallback_figures.py KESTRIN_BINARY TEST_CARD_MODULE [--runs N]
"""

import argparse
import ctypes
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from kestrin_e2e import free_port  # noqa: E402


def wav(seconds, rate=8000):
    samples = int(seconds * rate)
    data = b"".join(struct.pack("<h", int(8000 * ((i // 10) % 2 * 2 - 1))) for i in range(samples))
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" +
            struct.pack("<I", len(data)) + data)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def libraries(pid):
    found = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            path = line.split()[-1] if len(line.split()) >= 6 else ""
            if ".so" in os.path.basename(path):
                found.add(path)
    return found


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.02)
    raise RuntimeError("timed out waiting for " + what)


class Display:
    """An Xvfb of its own, and XTest to press keys on it."""

    def __init__(self):
        self.number = next(n for n in range(90, 200)
                           if not os.path.exists("/tmp/.X11-unix/X%d" % n) and
                           not os.path.exists("/tmp/.X%d-lock" % n))
        self.name = ":%d" % self.number
        self.proc = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % self.number), 10, "Xvfb")
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(self.name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open the display " + self.name)

    def press(self, *keys):
        """Presses the keys together (e.g. "Alt_L", "p") and lets them go again."""
        codes = [self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(k.encode()))
                 for k in keys]
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 1, 0)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 0, 0)
        self.x11.XFlush(self.dpy)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)
        self.proc.terminate()
        self.proc.wait()


def private_home(root, card_module):
    """A home whose ~/.asoundrc makes the test card ALSA's default, after the system's
    configuration, which stays as it is."""
    home = os.path.join(root, "home")
    os.makedirs(home)
    heard = os.path.join(root, "heard.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm_type.kestrin_test_card { lib "%s" }\n'
                'pcm.!default { type kestrin_test_card file "%s" }\n' % (card_module, heard))
    return home, heard


def environment(root, home, display):
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                        "ALSA_CONFIG_PATH", "KESTRIN_HOME")}
    env.update(HOME=home, DISPLAY=display, XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8",
               XDG_CONFIG_HOME=os.path.join(root, "config"),
               XDG_DATA_HOME=os.path.join(root, "data"),
               XDG_STATE_HOME=os.path.join(root, "state"),
               PULSE_SERVER="unix:" + os.path.join(root, "no-pulse"),
               PIPEWIRE_REMOTE=os.path.join(root, "no-pipewire"), QT_QPA_PLATFORM="xcb")
    return env


def answers(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.settimeout(0.05)
    me = s.getsockname()[1]
    msg = ("OPTIONS sip:kestrin@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bK-fallback\r\n"
           "Max-Forwards: 70\r\nFrom: <sip:probe@127.0.0.1>;tag=p\r\n"
           "To: <sip:kestrin@127.0.0.1>\r\nCall-ID: fallback\r\nCSeq: 1 OPTIONS\r\n"
           "Content-Length: 0\r\n\r\n" % me)
    try:
        s.sendto(msg.encode(), ("127.0.0.1", port))
        return s.recv(4096).startswith(b"SIP/2.0 200")
    except OSError:
        return False
    finally:
        s.close()


def kestrin_run(binary, card_module, display):
    """One run: (added kB, libraries before, libraries while playing, the added libraries)."""
    root = tempfile.mkdtemp(prefix="kestrin-fallback-")
    try:
        home, heard = private_home(root, os.path.abspath(card_module))
        machine = os.path.join(root, "machine")
        os.makedirs(os.path.join(machine, "Messages"))
        with open(os.path.join(machine, "Messages", "24.12.2026 10_00_00,Caller,5550001.wav"),
                  "wb") as f:
            f.write(wav(6))
        with open(os.path.join(machine, "Greet.wav"), "wb") as f:
            f.write(wav(1))
        config = os.path.join(root, "config", "Kestrin")
        os.makedirs(config)
        port = free_port()
        with open(os.path.join(config, "lines.ini"), "w") as f:
            f.write("[local]\nname=Local SIP line\nlisten=127.0.0.1:%d\nrtp_ports=32000-32999\n"
                    % port)
        with open(os.path.join(config, "Kestrin.ini"), "w") as f:
            f.write("[Settings]\nCard=Local SIP line\nNumRings=1\n")
        log = open(os.path.join(root, "log.txt"), "w")
        env = dict(environment(root, home, display.name),
                   QT_LOGGING_RULES="kestrin.sound.choice.debug=true")
        proc = subprocess.Popen([binary, "--home", machine, "--switch-on", "--messages"],
                                env=env, stdout=log, stderr=log)
        try:
            wait_for(lambda: answers(port), 30, "the line to answer")
            time.sleep(1.0)  # let start-up settle: the figure is what playing adds
            before_kb, before = rss_kb(proc.pid), libraries(proc.pid)
            display.press("Alt_L", "p")
            wait_for(lambda: os.path.exists(heard + ".clock"), 10, "the message to play")
            time.sleep(1.0)  # well inside the message's six seconds
            during_kb, during = rss_kb(proc.pid), libraries(proc.pid)
            return during_kb - before_kb, len(before), len(during), sorted(during - before)
        except RuntimeError:
            with open(log.name) as f:
                print(f.read()[-3000:])
            raise
        finally:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            log.close()
    finally:
        shutil.rmtree(root, ignore_errors=True)


def baresip_run(card_module, display):
    """baresip with its alsa module on the same configuration: (VmRSS in kB, libraries)."""
    root = tempfile.mkdtemp(prefix="baresip-fallback-")
    try:
        home, _ = private_home(root, os.path.abspath(card_module))
        conf = os.path.join(root, "baresip")
        os.makedirs(conf)
        with open(os.path.join(conf, "config"), "w") as f:
            f.write("module_path /usr/lib/baresip/modules\nmodule stdio.so\nmodule g711.so\n"
                    "module alsa.so\naudio_player alsa,default\naudio_source alsa,default\n"
                    "audio_alert alsa,default\nsip_listen 127.0.0.1:%d\n" % free_port())
        with open(os.path.join(conf, "accounts"), "w") as f:
            f.write("")
        proc = subprocess.Popen(["baresip", "-f", conf], env=environment(root, home, display.name),
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: any("alsa.so" in p for p in libraries(proc.pid)), 10, "baresip")
            time.sleep(1.0)
            return rss_kb(proc.pid), len(libraries(proc.pid))
        finally:
            proc.terminate()
            proc.wait()
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("binary")
    p.add_argument("card_module")
    p.add_argument("--runs", type=int, default=5)
    a = p.parse_args()
    display = Display()
    try:
        runs = [kestrin_run(a.binary, a.card_module, display) for _ in range(a.runs)]
        print("Kestrin, no sound server, a message played on the PC (median of %d):" % a.runs)
        print("  added RSS %+d kB; libraries %d -> %d" % (
            statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs),
            statistics.median(r[2] for r in runs)))
        print("  added in the last run: " + ", ".join(os.path.basename(x) for x in runs[-1][3]))
        if shutil.which("baresip") and os.path.exists("/usr/lib/baresip/modules/alsa.so"):
            b = [baresip_run(a.card_module, display) for _ in range(a.runs)]
            print("baresip with its alsa module, in all (median of %d): RSS %d kB; %d libraries"
                  % (a.runs, statistics.median(r[0] for r in b),
                     statistics.median(r[1] for r in b)))
    finally:
        display.close()


if __name__ == "__main__":
    main()
