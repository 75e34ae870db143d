#!/usr/bin/env python3
"""Figures of a SIP call with baresip as the caller: the gap between the greeting's last sample
and the "*" tone as the caller hears it, the share of the caller's audio that reaches the
message file, and the CPU the program uses while idle and during a call, beside a baresip that
answers the same call, plays the same greeting and records what it hears.

Usage: call_figures.py KESTRIN_BINARY [IDLE_SECONDS] [RUNS]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import kestrin_e2e as e2e  # noqa: E402

def thread_wakeups(pid, name):
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                if f.read().strip() != name:
                    continue
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


CALL_SECONDS = 20


def peer_call_cpu(greeting):
    """CPU share of one core of a baresip answering the call Kestrin answers: the greeting as its
    voice, then silence (baresip ends a call where its file ends), and what it hears written to
    files as Kestrin writes its message."""
    callee = e2e.Caller(greeting + e2e.silence(2 * CALL_SECONDS), name="Peer", user="peer",
                        seconds=3600)
    caller = e2e.Caller(e2e.sine(40, 1000))
    try:
        caller.command("dial", "sip:peer@127.0.0.1:%d" % callee.sip_port)
        callee.wait_event("CALL_INCOMING")
        callee.command("accept")
        caller.wait_event("CALL_ESTABLISHED")
        c0, t0 = e2e.cpu_seconds(callee.proc.pid), time.monotonic()
        time.sleep(CALL_SECONDS)
        c1, t1 = e2e.cpu_seconds(callee.proc.pid), time.monotonic()
        if len(callee.hearing()) < 8000 * CALL_SECONDS * 0.9:  # its file is written in blocks
            raise RuntimeError("the answering baresip heard %.1f s of the call"
                               % (len(callee.hearing()) / 8000))
        caller.command("hangup")
        caller.wait_event("CALL_CLOSED")
        return (c1 - c0) / (t1 - t0)
    finally:
        caller.stop()
        callee.stop()


def main():
    binary = os.path.abspath(sys.argv[1])
    idle = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    e2e.enter_private_network()
    greeting = e2e.sine(2.0, 440)
    ours, theirs = [], []
    for run in range(runs):
        ours.append(kestrin_call(binary, idle, greeting))
        theirs.append(peer_call_cpu(greeting))
        print("run %d: during a call Kestrin %.2f%%, baresip answering %.2f%% of one core"
              % (run + 1, 100 * ours[-1], 100 * theirs[-1]), flush=True)
    mine, peer = statistics.median(ours), statistics.median(theirs)
    print("median of %d runs: during a call Kestrin %.2f%%, baresip %.2f%% of one core; "
          "Kestrin/baresip %.2f" % (runs, 100 * mine, 100 * peer, mine / peer if peer else 0))


def kestrin_call(binary, idle, greeting):
    k = e2e.Kestrin(binary, {"NumRings": 1, "TollSaver": 1, "MaxMessage": 60}, greeting)
    try:
        time.sleep(1)
        c0, w0 = e2e.cpu_seconds(k.proc.pid), thread_wakeups(k.proc.pid, "kestrin-sip")
        time.sleep(idle)
        c1, w1 = e2e.cpu_seconds(k.proc.pid), thread_wakeups(k.proc.pid, "kestrin-sip")
        print("idle %.0f s: CPU %.2f%% of one core, SIP thread wake-ups %d" % (idle, 100 * (c1 - c0) / idle, w1 - w0))

        call_seconds = CALL_SECONDS
        caller = e2e.Caller(e2e.sine(40, 1000))
        caller.dial(k.port)
        caller.wait_event("CALL_ESTABLISHED")
        c2, t2 = e2e.cpu_seconds(k.proc.pid), time.monotonic()
        b2 = e2e.cpu_seconds(caller.proc.pid)
        time.sleep(call_seconds)
        c3, t3 = e2e.cpu_seconds(k.proc.pid), time.monotonic()
        b3 = e2e.cpu_seconds(caller.proc.pid)
        print("the calling baresip meanwhile: %.2f%% of one core" % (100 * (b3 - b2) / (t3 - t2)))
        caller.command("hangup")
        caller.wait_event("CALL_CLOSED")
        share = (c3 - c2) / (t3 - t2)
        print("during a call: CPU %.2f%% of one core" % (100 * share))

        heard = caller.heard()
        star = [b for b in e2e.tone_spans(heard, 1209, (697, 770, 852, 1336, 1477))
                if b in set(e2e.tone_spans(heard, 941, (697, 770, 852, 1336, 1477)))]
        if star:
            start = star[0] * 160
            while start > 0 and abs(heard[start - 1]) > 300:
                start -= 1  # the tone's first sample
            end = start
            while end > 0 and abs(heard[end - 1]) <= 300:
                end -= 1  # the greeting's last sample
            print("greeting end to '*': %.1f ms (as the caller hears it)" % ((start - end) / 8.0))
        else:
            print("greeting end to '*': no '*' heard")
        star_end = (star[-1] + 1) * 160 if star else 0
        deadline = time.monotonic() + 10
        while not k.messages() and time.monotonic() < deadline:
            time.sleep(0.1)
        if k.messages():
            _, said = e2e.read_wav(os.path.join(k.home, "Messages", k.messages()[0]))
            blocks = max(1, len(said) // 160 - 1)
            toned = len(e2e.tone_spans(said, 1000, (440, 941, 1209)))
            after_beep = max(1, (len(heard) - star_end) // 160)
            print("message: %.1f s; blocks with the caller's tone %.1f%%; length against the time "
                  "after the beep as heard %.1f%%" % (len(said) / 8000, 100 * toned / blocks,
                                                   100 * (len(said) // 160) / after_beep))
        caller.stop()
        return share
    finally:
        k.stop()


if __name__ == "__main__":
    main()
