#!/usr/bin/env python3
"""Figures of the real program with many messages waiting: the time from exec until the line
answers calls (an OPTIONS probe answered 200, as an INVITE would be taken) and until the main
window is first painted, with 0, 10,000 and 50,000 messages; its wake-ups and CPU while idle,
switched on and off; and the CPU one message costs as it comes or goes with the Messages window
open; how soon `kestrin --messages` paints the list of a fresh start; and the memory a waiting
message costs. Each figure is the median of several runs.

Usage: startup_figures.py KESTRIN_BINARY [--runs N] [--counts 0,10000,50000] [--idle SECONDS]
                          [--changes N]
"""

import argparse
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from kestrin_e2e import free_port  # noqa: E402


def wav(samples=800):
    data = b"\x10\x00" * samples
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16) + b"data" +
            struct.pack("<I", len(data)) + data)


def fill(folder, count):
    os.makedirs(folder, exist_ok=True)
    body = wav()
    start = time.time() - count
    for i in range(count):
        path = os.path.join(folder, "24.12.2026 %02d_%02d_%02d,Caller %d,555%06d.wav" % (
            i // 3600 % 24, i // 60 % 60, i % 60, i, i))
        with open(path, "wb") as f:
            f.write(body)
        os.utime(path, (start + i, start + i))


def cpu_ns(pid, tid=None):
    """Time on a CPU of one thread, or of all the process's threads, in nanoseconds."""
    tids = [tid] if tid else os.listdir("/proc/%d/task" % pid)
    total = 0
    for t in tids:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def wakeups(pid, tid=None):
    """Context switches of one thread, or of all the process's threads."""
    tids = [tid] if tid else os.listdir("/proc/%d/task" % pid)
    total = 0
    for t in tids:
        try:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


class Program:
    """The program on its own SIP port, in a home whose Messages folder is `messages`."""

    def __init__(self, binary, messages, switch_on=True, open_messages=False):
        self.dir = tempfile.mkdtemp(prefix="kestrin-bench-")
        self.home = os.path.join(self.dir, "home")
        config = os.path.join(self.dir, "config", "Kestrin")
        os.makedirs(config)
        os.makedirs(self.home)
        os.symlink(messages, os.path.join(self.home, "Messages"))
        self.port = free_port()
        with open(os.path.join(config, "lines.ini"), "w") as f:
            f.write("[local]\nname=Local SIP line\nlisten=127.0.0.1:%d\nrtp_ports=31000-31999\n"
                    % self.port)
        with open(os.path.join(config, "Kestrin.ini"), "w") as f:
            f.write("[Settings]\nCard=Local SIP line\nNumRings=1\nTollSaver=1\nMaxMessage=60\n")
        with open(os.path.join(self.home, "Greet.wav"), "wb") as f:
            f.write(wav(8000))
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                   QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.dir,
                   XDG_DATA_HOME=os.path.join(self.dir, "data"),
                   XDG_STATE_HOME=os.path.join(self.dir, "state"),
                   QT_LOGGING_RULES="kestrin.startup.debug=true")
        args = [binary, "--home", self.home] + (["--switch-on"] if switch_on else []) + (
            ["--messages"] if open_messages else [])
        self.painted = None
        self.shown = {}  # what the program said it painted, and when
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stderr:
            if self.painted is None and b"main window painted" in line:
                self.painted = time.monotonic() - self.t0
            if b"messages list painted" in line:
                self.shown.setdefault("messages list", time.monotonic() - self.t0)

    def wait_answer(self, answer=b"SIP/2.0 200", timeout=60):
        """Seconds from exec until an OPTIONS probe is answered with `answer`."""
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        s.settimeout(0.002)
        me = s.getsockname()[1]
        n = 0
        try:
            while time.monotonic() - self.t0 < timeout:
                n += 1
                msg = ("OPTIONS sip:kestrin@127.0.0.1 SIP/2.0\r\n"
                       "Via: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bK-b%d\r\n"
                       "Max-Forwards: 70\r\nFrom: <sip:probe@127.0.0.1>;tag=p\r\n"
                       "To: <sip:kestrin@127.0.0.1>\r\nCall-ID: bench%d\r\nCSeq: 1 OPTIONS\r\n"
                       "Content-Length: 0\r\n\r\n" % (me, n, n))
                s.sendto(msg.encode(), ("127.0.0.1", self.port))
                try:
                    while True:
                        if s.recv(4096).startswith(answer):
                            return time.monotonic() - self.t0
                except socket.timeout:
                    pass
                if self.proc.poll() is not None:
                    raise RuntimeError("the program ended")
        finally:
            s.close()
        raise RuntimeError("no answer")

    def wait_invite_answered(self, timeout=60):
        """Seconds from exec until an INVITE sent once the line is on is answered 200 OK: the
        machine's own answer, from its GUI thread, at the first ring (NumRings=1), one tick of
        its 50 ms call timer after the ring."""
        self.wait_answer()
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        s.settimeout(0.05)
        me = s.getsockname()[1]
        sdp = ("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n")
        msg = ("INVITE sip:kestrin@127.0.0.1:%d SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bK-invite;rport\r\n"
               "Max-Forwards: 70\r\nFrom: <sip:probe@127.0.0.1>;tag=inv\r\n"
               "To: <sip:kestrin@127.0.0.1>\r\nCall-ID: bench-invite\r\nCSeq: 1 INVITE\r\n"
               "Contact: <sip:probe@127.0.0.1:%d>\r\nContent-Type: application/sdp\r\n"
               "Content-Length: %d\r\n\r\n%s" % (self.port, me, me, len(sdp), sdp))
        s.sendto(msg.encode(), ("127.0.0.1", self.port))
        try:
            while time.monotonic() - self.t0 < timeout:
                try:
                    reply = s.recv(65536)
                except socket.timeout:
                    continue
                if reply.startswith(b"SIP/2.0 200") and b"INVITE" in reply.split(b"\r\n\r\n")[0]:
                    return time.monotonic() - self.t0
                if not reply.startswith((b"SIP/2.0 1", b"SIP/2.0 2")):
                    raise RuntimeError("INVITE refused: %r" % reply[:60])
        finally:
            s.close()
        raise RuntimeError("INVITE not answered")

    def wait_painted(self, timeout=60):
        """Seconds from exec until the main window was first painted (None: the program does
        not say, as one built before it could)."""
        while self.painted is None and time.monotonic() - self.t0 < timeout:
            time.sleep(0.005)
        return self.painted

    def wait_shown(self, what, timeout=60):
        """Seconds from exec until the program said it painted `what` (None: it never did)."""
        while what not in self.shown and time.monotonic() - self.t0 < timeout:
            time.sleep(0.005)
        return self.shown.get(what)

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("binary")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--counts", default="0,10000,50000")
    p.add_argument("--idle", type=float, default=10)
    p.add_argument("--changes", type=int, default=100)
    a = p.parse_args()
    binary = os.path.abspath(a.binary)
    counts = [int(c) for c in a.counts.split(",")]
    work = tempfile.mkdtemp(prefix="kestrin-bench-messages-")
    try:
        folders = {}
        for c in counts:
            folders[c] = os.path.join(work, str(c))
            fill(folders[c], c)

        for c in counts:
            options, invite, painted = [], [], []
            for _ in range(a.runs):
                k = Program(binary, folders[c])
                try:
                    options.append(k.wait_answer())
                finally:
                    k.stop()
                k = Program(binary, folders[c])
                try:
                    invite.append(k.wait_invite_answered())
                    painted.append(k.wait_painted())
                finally:
                    k.stop()
            print("%6d messages: exec -> line on (OPTIONS 200) %.0f ms, exec -> a call answered "
                  "(INVITE 200, incl. one 50 ms tick) %.0f ms, exec -> first paint %.0f ms "
                  "(medians of %d)" % (c, 1000 * median(options), 1000 * median(invite),
                                       1000 * median(painted), a.runs))

        for on in (True, False):
            rates, gui, cpu = [], [], []
            for _ in range(a.runs):
                k = Program(binary, folders[counts[0]], switch_on=on)
                try:
                    k.wait_answer(b"SIP/2.0 200" if on else b"SIP/2.0 ")
                    time.sleep(1)
                    pid = k.proc.pid
                    w0, g0, c0, t0 = wakeups(pid), wakeups(pid, pid), cpu_ns(pid), time.monotonic()
                    time.sleep(a.idle)
                    w1, g1, c1, t1 = wakeups(pid), wakeups(pid, pid), cpu_ns(pid), time.monotonic()
                    rates.append((w1 - w0) / (t1 - t0))
                    gui.append((g1 - g0) / (t1 - t0))
                    cpu.append(100 * (c1 - c0) / 1e9 / (t1 - t0))
                finally:
                    k.stop()
            print("idle, %s, %d messages, %.0f s: %.2f wake-ups/s (GUI thread %.2f), CPU %.4f %% "
                  "(medians of %d)" % ("on" if on else "off", counts[0], a.idle, median(rates),
                                       median(gui), median(cpu), a.runs))

        big = counts[-1]
        per_change = []
        for _ in range(a.runs):
            k = Program(binary, folders[big], open_messages=True)
            try:
                k.wait_answer()
                k.wait_painted()
                time.sleep(2)
                pid = k.proc.pid
                body = wav()
                c0 = cpu_ns(pid)
                for i in range(a.changes):
                    hidden = os.path.join(folders[big], ".bench%d.tmp" % i)
                    with open(hidden, "wb") as f:
                        f.write(body)
                    os.rename(hidden, os.path.join(folders[big], "25.12.2026,Bench,%d.wav" % i))
                    time.sleep(0.01)
                for i in range(a.changes):
                    os.remove(os.path.join(folders[big], "25.12.2026,Bench,%d.wav" % i))
                    time.sleep(0.01)
                time.sleep(1)
                c1 = cpu_ns(pid)
                per_change.append((c1 - c0) / 1e6 / (2 * a.changes))
            finally:
                k.stop()
        print("%d messages, Messages window open: CPU per message added or removed %.2f ms "
              "(median of %d runs of %d each)" % (big, median(per_change), a.runs,
                                                   2 * a.changes))

        for c in counts:
            listed = []
            for _ in range(a.runs):
                k = Program(binary, folders[c], switch_on=False, open_messages=True)
                try:
                    listed.append(k.wait_shown("messages list"))
                finally:
                    k.stop()
            print("%6d messages: kestrin --messages, exec -> the list painted %.0f ms (median of %d)"
                  % (c, 1000 * median(listed), a.runs))

        # Resident memory once started and settled, with and without the Messages window.
        rss = {}
        for open_messages in (False, True):
            for c in counts:
                got = []
                for _ in range(a.runs):
                    k = Program(binary, folders[c], open_messages=open_messages)
                    try:
                        k.wait_answer()
                        k.wait_shown("messages list") if open_messages else k.wait_painted()
                        time.sleep(1)
                        got.append(k.rss_kb())
                    finally:
                        k.stop()
                rss[(open_messages, c)] = median(got)
            for c in counts[1:]:
                print("%6d messages, Messages window %s: %.0f kB resident, %.3f kB per message "
                      "more than with %d (medians of %d)"
                      % (c, "open" if open_messages else "closed", rss[(open_messages, c)],
                         (rss[(open_messages, c)] - rss[(open_messages, counts[0])]) / c,
                         counts[0], a.runs))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
