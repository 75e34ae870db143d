#!/usr/bin/env python3
"""CPU per INVITE/CANCEL pair: a scripted caller on loopback sends N pairs, each a new call (an
INVITE, its 180, a CANCEL, the 200 to it and the 487, the ACK of the 487), to the kestrin program
(switched on, with so many rings before its answer that it never answers) and to baresip in the
same run, one after the other. The CPU of each comes from its threads' clocks in /proc/PID/task
(or /proc/PID/stat where a thread ended in between), Kestrin's also thread by thread: the GUI
thread, the SIP loop (kestrin-sip) and the unnamed ones (the call history's writer). A second
figure is the GUI thread's CPU per ring of one call that rings on.

Every call comes from an address of its own in 127.0.0.0/8, as the line admits only a few new
calls a second from one source. By default each call is served alone (--gap 10: 10 ms between a
pair's end and the next INVITE), as calls seconds apart are, each waking the programs from idle;
--gap 0 sends them as fast as they are served, as a scanner does, when much of the work of one
call is done together with the next one's.

Usage: invite_cancel.py KESTRIN_BINARY [--pairs 1000] [--runs 5] [--rings 10] [--gap 10]
As root it runs in a network namespace of its own with only loopback.
"""

import argparse
import os
import socket
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import kestrin_e2e as e2e  # noqa: E402

def thread_seconds(pid, tid):
    with open("/proc/%d/task/%d/schedstat" % (pid, tid)) as f:
        return int(f.read().split()[0]) / 1e9


def settle(pid, quiet=0.3, timeout=10):
    """Waits until the process has used no CPU for `quiet` seconds (its last call's work is
    done), polling; gives up after `timeout`."""
    deadline = time.monotonic() + timeout
    last, since = thread_total(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = thread_total(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return


def thread_total(pid):
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def parse(data):
    head = data.decode(errors="replace").split("\r\n\r\n", 1)[0].split("\r\n")
    headers = {}
    for line in head[1:]:
        k, _, v = line.partition(":")
        headers.setdefault(k.strip().lower(), v.strip())
    return head[0], headers


class Pairs:
    """The scripted caller: call n comes from 127.1.x.y and is a fresh Call-ID and branch."""

    def __init__(self, target_port, user):
        self.target_port = target_port
        self.user = user
        self.outcomes = {}

    def source(self, n):
        return "127.1.%d.%d" % (n // 250 % 250, n % 250 + 1)

    def send(self, s, n, method, cseq_method, to, extra="", body=""):
        src, port = s.getsockname()
        text = ("%s sip:%s@127.0.0.1:%d SIP/2.0\r\n"
                "Via: SIP/2.0/UDP %s:%d;branch=z9hG4bK-pair%d\r\n"
                "Max-Forwards: 70\r\nFrom: \"Bench %d\" <sip:555%04d@%s>;tag=b%d\r\nTo: %s\r\n"
                "Call-ID: pair-%d@%s\r\nCSeq: 1 %s\r\nContact: <sip:bench@%s:%d>\r\n%s"
                % (method, self.user, self.target_port, src, port, n, n, n % 10000, src, n, to,
                   n, src, cseq_method, src, port, extra))
        if body:
            text += "Content-Type: application/sdp\r\n"
        text += "Content-Length: %d\r\n\r\n%s" % (len(body), body)
        s.sendto(text.encode(), ("127.0.0.1", self.target_port))

    def wait(self, s, want, timeout=5):
        """The first answer whose status is in `want` (a final answer ends the wait too)."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None, None
            s.settimeout(left)
            try:
                start, headers = parse(s.recv(65536))
            except socket.timeout:
                return None, None
            code = int(start.split()[1]) if start.startswith("SIP/2.0 ") else 0
            if code in want or (code >= 200 and "CANCEL" not in headers.get("cseq", "")):
                return code, headers

    def pair(self, n):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((self.source(n), 0))
        try:
            src = s.getsockname()[0]
            sdp = ("v=0\r\no=- %d 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\n"
                   "m=audio 40000 RTP/AVP 0 8 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
                   "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=ptime:20\r\n"
                   % (n, src, src))
            to = "<sip:%s@127.0.0.1>" % self.user
            self.send(s, n, "INVITE", "INVITE", to, body=sdp)
            code, _ = self.wait(s, {180, 183})
            if code not in (180, 183):
                self.outcomes[code] = self.outcomes.get(code, 0) + 1
                return False
            self.send(s, n, "CANCEL", "CANCEL", to)
            cancelled = final = None
            deadline = time.monotonic() + 5
            while (cancelled is None or final is None) and time.monotonic() < deadline:
                code, headers = self.wait(s, {200, 487}, deadline - time.monotonic())
                if code is None:
                    break
                if "CANCEL" in headers.get("cseq", ""):
                    cancelled = code
                elif code >= 200:
                    final = (code, headers)
            if final:
                # The ACK of a refusal is the INVITE's own transaction: its branch and the To
                # with the answer's tag.
                self.send(s, n, "ACK", "ACK", final[1].get("to", to))
            outcome = final[0] if final else None
            self.outcomes[outcome] = self.outcomes.get(outcome, 0) + 1
            return outcome == 487
        finally:
            s.close()


def threads(pid):
    return set(os.listdir("/proc/%d/task" % pid))


def by_thread(pid):
    """Each thread's CPU seconds by its name (the GUI thread as "GUI")."""
    out = {}
    with open("/proc/%d/comm" % pid) as f:
        program = f.read().strip()
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            name = "GUI" if int(tid) == pid else "unnamed" if name == program else name
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                out[name] = out.get(name, 0) + int(f.read().split()[0]) / 1e9
        except OSError:
            pass
    return out


def measure(pid, pairs, count, offset, gui, gap=0.0):
    """CPU per pair in ms, all threads and the GUI thread. The threads' own clocks count in
    nanoseconds; /proc/PID/stat, in ticks, also counts threads that ended, and is the figure
    when one did."""
    settle(pid)
    before = threads(pid)
    c0, s0, t0 = e2e.cpu_seconds(pid), thread_total(pid) / 1e9, by_thread(pid)
    ok = 0
    for i in range(count):
        ok += pairs.pair(offset + i)
        if gap:
            time.sleep(gap)
    settle(pid)
    c1, s1, t1 = e2e.cpu_seconds(pid), thread_total(pid) / 1e9, by_thread(pid)
    total = s1 - s0 if threads(pid) == before else c1 - c0
    split = {name: 1000 * (t1[name] - t0.get(name, 0)) / count for name in t1}
    return ok, 1000 * total / count, split.get("GUI", 0) if gui else 0, split


def ring_cost(k, rings):
    """The GUI thread's CPU per ring of one call that rings `rings` times, 0.5 s apart."""
    pairs = Pairs(k.port, "kestrin")
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.2.0.1", 0))
    try:
        to = "<sip:kestrin@127.0.0.1>"
        pairs.send(s, 999999, "INVITE", "INVITE", to,
                   body="v=0\r\no=- 1 1 IN IP4 127.2.0.1\r\ns=-\r\nc=IN IP4 127.2.0.1\r\nt=0 0\r\n"
                        "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n")
        if pairs.wait(s, {180})[0] != 180:
            return None
        # The first ring came with the 180, the next ones come every 0.5 s: a window of
        # `rings` intervals that starts between two rings holds `rings` of them.
        heard = time.monotonic()
        time.sleep(0.25)
        g0 = thread_seconds(k.proc.pid, k.proc.pid)
        time.sleep(max(0, heard + 0.25 + 0.5 * rings - time.monotonic()))
        g1 = thread_seconds(k.proc.pid, k.proc.pid)
        pairs.send(s, 999999, "CANCEL", "CANCEL", to)
        pairs.wait(s, {487})
        return 1000 * (g1 - g0) / rings
    finally:
        s.close()


def kestrin(binary, ring_interval):
    return e2e.Kestrin(binary, {"NumRings": 100, "TollSaver": 100, "MaxMessage": 60}, e2e.sine(1, 440),
                       ring_interval=ring_interval)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("binary")
    p.add_argument("--pairs", type=int, default=1000)
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--rings", type=int, default=10, help="rings of the per-ring figure (0: none)")
    p.add_argument("--gap", type=float, default=10,
                   help="ms between one pair's end and the next INVITE (0: back to back)")
    args = p.parse_args()
    binary = os.path.abspath(args.binary)
    e2e.enter_private_network()

    rows = []
    for run in range(args.runs):
        k = kestrin(binary, 60)
        try:
            kp = Pairs(k.port, "kestrin")
            k_ok, k_cpu, k_gui, k_split = measure(k.proc.pid, kp, args.pairs, run * args.pairs, True,
                                                  args.gap / 1000)
        finally:
            k.stop()
        b = e2e.Caller(e2e.silence(1), seconds=3600)
        try:
            bp = Pairs(b.sip_port, "5551234")
            b_ok, b_cpu, _, _ = measure(b.proc.pid, bp, args.pairs, run * args.pairs, False,
                                        args.gap / 1000)
        finally:
            b.stop()
        ring = None
        if args.rings:
            k = kestrin(binary, 0.5)
            try:
                ring = ring_cost(k, args.rings)
            finally:
                k.stop()
        rows.append((k_cpu, k_gui, b_cpu, ring, k_split.get("kestrin-sip", 0)))
        threads_text = ", ".join("%s %.3f" % (n, v) for n, v in sorted(k_split.items()) if v >= 0.001)
        print("run %d: Kestrin %.3f ms a pair (by thread: %s), %d of %d cancelled (%s); baresip "
              "%.3f ms a pair, %d of %d cancelled (%s); GUI thread per ring %s"
              % (run + 1, k_cpu, threads_text, k_ok, args.pairs, kp.outcomes, b_cpu, b_ok,
                 args.pairs, bp.outcomes, "-" if ring is None else "%.3f ms" % ring), flush=True)

    med = [statistics.median(r[i] for r in rows) if all(r[i] is not None for r in rows) else None
           for i in range(5)]
    print("median of %d runs, %d pairs each, %g ms apart: Kestrin %.3f ms a pair, of it %.3f ms on the GUI thread "
          "and %.3f ms on the SIP loop; baresip %.3f ms a pair; Kestrin/baresip %.2f; GUI thread per "
          "ring %s" % (args.runs, args.pairs, args.gap, med[0], med[1], med[4], med[2],
                       med[0] / med[2] if med[2] else 0, "-" if med[3] is None else "%.3f ms" % med[3]))


if __name__ == "__main__":
    main()
