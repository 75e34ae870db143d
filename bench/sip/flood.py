#!/usr/bin/env python3
"""A flood of requests the line refuses or answers at once, and a legitimate caller in the middle
of it: when the caller is answered, how much of a core the SIP thread takes, how many of the
flood's requests and of a second prober's OPTIONS get an answer.

The line is a provider line (a registrar played here at 127.0.0.3, which is also where the
legitimate calls come from, as a provider's calls come from its proxy); the flood comes from
127.0.0.2, a stranger:
  invite    INVITEs, each a new call as a SIP scanner sends them (refused 403)
  options   OPTIONS (answered 200)
  register  REGISTERs (refused 405)
  torture   the torture messages of RFC 4475 and RFC 5118 in turn, as a fuzzer's mix (malformed
            ones, requests for dialogs that do not exist, valid INVITEs, answers to nothing);
            KESTRIN_SIP_TORTURE names their folder (default /work/shared/sip-torture)
With --local the line is a local line (no registrar) and the flood's INVITEs ask for an
extension it lacks (refused 420).

Usage: flood.py KESTRIN_BINARY [--kind invite|options|register|torture] [--rate 1000] [--seconds 60]
                [--runs 5] [--local]
Run as root: it moves into a network namespace of its own with only loopback.
"""

import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import shutil
import multiprocessing

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import kestrin_e2e as e2e  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
RING_INTERVAL = 1.0
NUM_RINGS = 3
PROXY = "127.0.0.3"
STRANGER = "127.0.0.2"
PROBER = "127.0.0.4"


def request(method, line_port, src, port, n, extra=""):
    return ("%s sip:kestrin@127.0.0.1:%d SIP/2.0\r\n"
            "Via: SIP/2.0/UDP %s:%d;branch=z9hG4bK-%s-%d\r\n"
            "Max-Forwards: 70\r\nFrom: <sip:%d@%s>;tag=f%d\r\nTo: <sip:kestrin@127.0.0.1>\r\n"
            "Call-ID: %s-%d@%s\r\nCSeq: 1 %s\r\nContact: <sip:x@%s:%d>\r\n%s"
            "Content-Length: 0\r\n\r\n" % (method, line_port, src, port, method, n, n, src, n,
                                          method, n, src, method, src, port, extra)).encode()


def torture_messages():
    root = os.environ.get("KESTRIN_SIP_TORTURE", "/work/shared/sip-torture")
    found = []
    for sub in ("rfc4475", "rfc5118"):
        d = os.path.join(root, sub)
        for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
            if name.endswith(".dat"):
                with open(os.path.join(d, name), "rb") as f:
                    found.append(f.read())
    if not found:
        raise SystemExit("no torture messages under " + root)
    return found


def flood(kind, local, line_port, rate, seconds, result):
    """Sends `rate` requests a second for `seconds` from the stranger; counts the answers."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((STRANGER, 0))
    s.setblocking(False)
    port = s.getsockname()[1]
    if kind == "torture":
        mix = torture_messages()
        request = lambda *a: mix[a[4] % len(mix)]  # noqa: E731
        method = extra = ""
    else:
        request = globals()["request"]
        method = {"invite": "INVITE", "options": "OPTIONS", "register": "REGISTER"}[kind]
        extra = "Require: x-nothing-known\r\n" if local and kind == "invite" else ""
    sent = answered = 0
    start = time.monotonic()
    end = start + seconds
    while True:
        now = time.monotonic()
        if now >= end:
            break
        due = int((now - start) * rate)
        while sent < due:
            try:
                s.sendto(request(method, line_port, STRANGER, port, sent, extra), ("127.0.0.1", line_port))
            except (BlockingIOError, OSError):
                pass
            sent += 1
        try:
            while True:
                s.recv(4096)
                answered += 1
        except BlockingIOError:
            pass
        time.sleep(0.002)
    took = time.monotonic() - start
    deadline = time.monotonic() + 1
    while time.monotonic() < deadline:
        try:
            s.recv(4096)
            answered += 1
        except BlockingIOError:
            time.sleep(0.01)
    result.put((sent, answered, took))


class Registrar(threading.Thread):
    """Accepts every REGISTER; the provider line needs it to take calls."""

    def __init__(self):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((PROXY, 0))
        self.port = self.sock.getsockname()[1]
        self.sock.settimeout(0.2)
        self.running = True

    def run(self):
        while self.running:
            try:
                data, addr = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            m = e2e_parse(data.decode(errors="replace"))
            if m["start"].startswith("REGISTER"):
                self.sock.sendto(("SIP/2.0 200 OK\r\nVia: %s\r\nFrom: %s\r\nTo: %s;tag=reg\r\n"
                                  "Call-ID: %s\r\nCSeq: %s\r\nContact: %s;expires=3600\r\n"
                                  "Content-Length: 0\r\n\r\n" % (
                                      m["via"], m["from"], m["to"], m["call-id"], m["cseq"],
                                      m["contact"])).encode(), addr)


def e2e_parse(text):
    head = text.split("\r\n\r\n", 1)[0].split("\r\n")
    m = {"start": head[0]}
    for line in head[1:]:
        k, _, v = line.partition(":")
        m.setdefault(k.strip().lower(), v.strip())
    return m


class Machine:
    """Kestrin in its own folders, on a provider line (or a local one)."""

    def __init__(self, binary, local, registrar_port):
        self.dir = tempfile.mkdtemp(prefix="kestrin-flood-")
        home, config = os.path.join(self.dir, "home"), os.path.join(self.dir, "config")
        os.makedirs(os.path.join(config, "Kestrin"))
        os.makedirs(home)
        self.port = e2e.free_port()
        with open(os.path.join(config, "Kestrin", "lines.ini"), "w") as f:
            f.write("[line]\nname=Line\nlisten=127.0.0.1:%d\nrtp_ports=30000-30999\n"
                    "ring_interval=%g\n" % (self.port, RING_INTERVAL))
            if not local:
                f.write("registrar=sip:%s:%d\nuser=5551234\npassword=pw\n" % (PROXY, registrar_port))
        with open(os.path.join(config, "Kestrin", "Kestrin.ini"), "w") as f:
            f.write("[Settings]\nCard=Line\nNumRings=%d\nTollSaver=%d\nMaxMessage=10\n"
                    % (NUM_RINGS, NUM_RINGS))
        e2e.write_wav(os.path.join(home, "Greet.wav"), e2e.sine(0.5, 440))
        env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="offscreen",
                   XDG_RUNTIME_DIR=self.dir, XDG_STATE_HOME=os.path.join(self.dir, "state"))
        self.log = open(os.path.join(self.dir, "kestrin.log"), "w")
        self.proc = subprocess.Popen([binary, "--home", home, "--switch-on"], env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while not self.probe(PROXY, 0.2).startswith("SIP/2.0 200"):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Kestrin does not take calls")
            time.sleep(0.1)

    def probe(self, src, timeout):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((src, 0))
        s.settimeout(timeout)
        try:
            s.sendto(request("OPTIONS", self.port, src, s.getsockname()[1], int(time.monotonic() * 1e6)),
                     ("127.0.0.1", self.port))
            return s.recv(4096).decode(errors="replace")
        except socket.timeout:
            return ""
        finally:
            s.close()

    def sip_thread_seconds(self):
        for tid in os.listdir("/proc/%d/task" % self.proc.pid):
            with open("/proc/%d/task/%s/comm" % (self.proc.pid, tid)) as f:
                if f.read().strip() != "kestrin-sip":
                    continue
            with open("/proc/%d/task/%s/stat" % (self.proc.pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / TICK
        return 0.0

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def call(line_port, n):
    """A call from the proxy's address: seconds from the INVITE to the 200, or None."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((PROXY, 0))
    port = s.getsockname()[1]
    sdp = ("v=0\r\no=- 1 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n"
           "a=rtpmap:0 PCMU/8000\r\n" % (PROXY, PROXY))
    invite = request("INVITE", line_port, PROXY, port, n,
                     "Content-Type: application/sdp\r\n").replace(
        b"Content-Length: 0\r\n\r\n", b"Content-Length: %d\r\n\r\n%s" % (len(sdp), sdp.encode()))
    start = time.monotonic()
    s.sendto(invite, ("127.0.0.1", line_port))
    s.settimeout(0.5)
    answered = None
    resent = 0
    while time.monotonic() - start < NUM_RINGS * RING_INTERVAL + 15:
        try:
            data = s.recv(65536).decode(errors="replace")
        except socket.timeout:
            if resent < 6:  # an INVITE retransmitted as a caller's UA would
                s.sendto(invite, ("127.0.0.1", line_port))
                resent += 1
            continue
        m = e2e_parse(data)
        if m["start"].startswith("SIP/2.0 200"):
            answered = time.monotonic() - start
            to = m["to"]
            s.sendto(("ACK sip:kestrin@127.0.0.1:%d SIP/2.0\r\nVia: SIP/2.0/UDP %s:%d;branch=z9hG4bK-ack%d\r\n"
                      "Max-Forwards: 70\r\nFrom: %s\r\nTo: %s\r\nCall-ID: %s\r\nCSeq: 1 ACK\r\n"
                      "Content-Length: 0\r\n\r\n" % (line_port, PROXY, port, n, m["from"], to, m["call-id"])).encode(),
                     ("127.0.0.1", line_port))
            s.sendto(("BYE sip:kestrin@127.0.0.1:%d SIP/2.0\r\nVia: SIP/2.0/UDP %s:%d;branch=z9hG4bK-bye%d\r\n"
                      "Max-Forwards: 70\r\nFrom: %s\r\nTo: %s\r\nCall-ID: %s\r\nCSeq: 2 BYE\r\n"
                      "Content-Length: 0\r\n\r\n" % (line_port, PROXY, port, n, m["from"], to, m["call-id"])).encode(),
                     ("127.0.0.1", line_port))
            break
        if m["start"][8:9] in "3456":
            break
    s.close()
    return answered


def one_run(args, run):
    registrar = Registrar()
    registrar.start()
    k = Machine(args.binary, args.local, registrar.port)
    try:
        normal = call(k.port, 1000 + run)  # before the flood: the caller's normal ring
        time.sleep(2)
        result = multiprocessing.Queue()
        flooder = multiprocessing.Process(target=flood, args=(args.kind, args.local, k.port, args.rate,
                                                              args.seconds, result))
        cpu0, t0 = k.sip_thread_seconds(), time.monotonic()
        flooder.start()
        answers, probes, probes_answered = [], 0, 0
        next_call = t0 + args.seconds / 2
        while flooder.is_alive():
            if time.monotonic() >= next_call and not answers:
                answers.append(call(k.port, run))
            else:
                probes += 1
                probes_answered += k.probe(PROBER, 1.0).startswith("SIP/2.0 200")
                time.sleep(0.5)
        cpu1, t1 = k.sip_thread_seconds(), time.monotonic()
        flooder.join()
        sent, answered, took = result.get()
        return {"normal": normal, "during": answers[0] if answers else None,
                "sip_cpu": 100 * (cpu1 - cpu0) / (t1 - t0), "rate": sent / took,
                "flood_answered": answered / max(1, sent), "probes": probes,
                "probes_answered": probes_answered}
    finally:
        k.stop()
        registrar.running = False


def main():
    p = argparse.ArgumentParser()
    p.add_argument("binary")
    p.add_argument("--kind", default="invite", choices=["invite", "options", "register", "torture"])
    p.add_argument("--rate", type=float, default=1000)
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--local", action="store_true")
    args = p.parse_args()
    args.binary = os.path.abspath(args.binary)
    if not e2e.enter_private_network():
        sys.exit("needs root (a network namespace of its own)")

    runs = []
    for r in range(args.runs):
        res = one_run(args, r)
        runs.append(res)
        fmt = lambda v: "none" if v is None else "%.2f s" % v
        print("run %d: normal answer %s, during the flood %s; SIP thread %.1f%% of a core; flood "
              "%.0f/s, %.1f%% answered; OPTIONS probes answered %d of %d" % (
                  r + 1, fmt(res["normal"]), fmt(res["during"]), res["sip_cpu"], res["rate"],
                  100 * res["flood_answered"], res["probes_answered"], res["probes"]), flush=True)

    on_time = sum(1 for r in runs if r["during"] is not None and r["normal"] is not None
                  and abs(r["during"] - r["normal"]) < RING_INTERVAL / 2)
    print("%s flood at %.0f/s for %.0f s, %s line: the caller answered at its normal ring in %d of "
          "%d runs; median answer %.2f s (normal %.2f s); SIP thread median %.1f%% of a core" % (
              args.kind, args.rate, args.seconds, "local" if args.local else "provider", on_time,
              len(runs), statistics.median(r["during"] or float("inf") for r in runs),
              statistics.median(r["normal"] or float("inf") for r in runs),
              statistics.median(r["sip_cpu"] for r in runs)))


if __name__ == "__main__":
    main()
