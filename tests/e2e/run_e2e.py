#!/usr/bin/env python3
"""End-to-end tests: baresip calls the whole Kestrin program over SIP on loopback.

Usage: run_e2e.py KESTRIN_BINARY. As root the tests run in a network namespace of their own.
"""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kestrin_e2e as e2e  # noqa: E402
import tls_registrar  # noqa: E402

KESTRIN = None
STAR = (941, 1209)
NOT_STAR = (697, 770, 852, 1336, 1477)


class Machine(unittest.TestCase):
    settings = {"NumRings": 2, "TollSaver": 2, "MaxMessage": 30}
    additions = {}
    greeting = e2e.sine(2.0, 440)
    switch_on = True

    def setUp(self):
        self.kestrin = e2e.Kestrin(KESTRIN, self.settings, self.greeting, self.switch_on,
                                   additions=self.additions)
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            c.stop()
        if self.kestrin.proc.poll() not in (None, 0):
            print(self.kestrin.output(), file=sys.stderr)
        self.kestrin.stop()

    def caller(self, voice, **kw):
        c = e2e.Caller(voice, **kw)
        self.callers.append(c)
        return c

    def wait_messages(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and len(self.kestrin.messages()) < count:
            time.sleep(0.1)
        return self.kestrin.messages()


class Answering(Machine):
    def test_answers_at_the_threshold_plays_greeting_and_star_and_records_the_caller(self):
        voice = e2e.silence(3.5) + e2e.sine(3.0, 1000) + e2e.silence(30)
        c = self.caller(voice)
        c.dial(self.kestrin.port)
        ringing, _ = c.wait_event("CALL_RINGING")
        established, _ = c.wait_event("CALL_ESTABLISHED")
        # Two rings, one second apart: the answer comes at the second.
        self.assertGreater(established - ringing, 0.7)
        self.assertLess(established - ringing, 3.0)
        self.assertTrue(self.kestrin.wait_recorded(1000), "the caller's tone was not recorded")
        c.command("hangup")
        c.wait_event("CALL_CLOSED")

        names = self.wait_messages(1)
        self.assertEqual(len(names), 1, self.kestrin.output())
        self.assertRegex(names[0], r"^[^,]+,Alice Example,5551234\.wav$")
        (rate, channels, width), said = e2e.read_wav(os.path.join(self.kestrin.home, "Messages", names[0]))
        self.assertEqual((rate, channels, width), (8000, 1, 2))
        self.assertTrue(e2e.tone_spans(said, 1000, (440, 941, 1209)), "the caller's voice is not in the message")

        heard = c.heard()
        greeting = e2e.tone_spans(heard, 440, (1000,) + STAR)
        star = [b for b in e2e.tone_spans(heard, 1209, NOT_STAR) if b in set(e2e.tone_spans(heard, 941, NOT_STAR))]
        self.assertGreater(len(greeting), 80, "the caller did not hear the greeting")
        self.assertTrue(star, "the caller did not hear the '*' tone")
        self.assertGreater(star[0], greeting[-1], "the '*' came before the greeting ended")
        self.assertLess((star[0] - greeting[-1]) * 20, 500, "ms from the greeting to the '*'")
        self.assertTrue(5 <= len(star) <= 13, "the '*' lasts about 200 ms, not %d ms" % (20 * len(star)))

    def test_a_second_caller_gets_busy_while_the_first_records(self):
        first = self.caller(e2e.silence(40))
        first.dial(self.kestrin.port)
        first.wait_event("CALL_ESTABLISHED")
        self.assertTrue(self.kestrin.wait_recording())  # greeting and beep done
        second = self.caller(e2e.silence(10), name="Bob Second", user="5550002")
        second.dial(self.kestrin.port)
        _, closed = second.wait_event("CALL_CLOSED")
        self.assertIn("486", str(closed))
        self.assertTrue(self.kestrin.wait_recorded(after=1.0))  # a message worth keeping
        first.command("hangup")
        first.wait_event("CALL_CLOSED")
        self.assertEqual(len(self.wait_messages(1)), 1)

    def test_a_caller_who_hangs_up_during_the_greeting_leaves_no_message(self):
        self.kestrin.stop()
        self.kestrin = e2e.Kestrin(KESTRIN, self.settings, e2e.sine(6.0, 440))
        c = self.caller(e2e.silence(30))
        ear = e2e.Ear(c, (440,))
        c.dial(self.kestrin.port)
        c.wait_event("CALL_ESTABLISHED")
        ear.wait(lambda e: any(n >= 25 for _, n in e.runs(440)), "the greeting")
        c.command("hangup")
        c.wait_event("CALL_CLOSED")
        self.assertTrue(self.kestrin.wait_calls_ended(1), self.kestrin.output())
        self.assertEqual(self.kestrin.messages(), [])


class RemoteAccess(Machine):
    settings = {"NumRings": 1, "TollSaver": 1, "MaxMessage": 30, "Secret": "123"}
    # The keys on the silent playback, whose tones nothing else sounds like; the spoken one has
    # its own cases (SpokenPlayback).
    additions = {"Announce": 0}
    greeting = e2e.sine(3.0, 440)

    def leave_message(self, hz, user, after=0.9):
        """A message of a little silence, two seconds of `hz`, then `after` seconds of silence."""
        c = self.caller(e2e.silence(3.6) + e2e.sine(2.0, hz) + e2e.silence(20), user=user)
        c.dial(self.kestrin.port)
        c.wait_event("CALL_ESTABLISHED")
        self.assertTrue(self.kestrin.wait_recorded(hz, after), "the caller's tone was not recorded")
        c.command("hangup")
        c.wait_event("CALL_CLOSED")

    def test_the_code_during_the_greeting_plays_the_messages_and_next_skips(self):
        self.leave_message(600, "5550001")
        self.assertEqual(len(self.wait_messages(1)), 1)
        self.leave_message(800, "5550002")
        self.assertEqual(len(self.wait_messages(2)), 2)

        owner = self.caller(e2e.silence(60), user="5550000")
        owner.dial(self.kestrin.port)
        owner.wait_event("CALL_ESTABLISHED")
        ear = e2e.Ear(owner, (440, 600, 800))
        ear.wait(lambda e: e.runs(440), "the greeting")
        owner.command("sndcode", "123")
        ear.wait(lambda e: any(n >= 10 for hz in (600, 800) for _, n in e.runs(hz)),
                 "the first message")
        owner.command("sndcode", "1")  # next: the second, then the end of the list
        _, closed = owner.wait_event("CALL_CLOSED", timeout=20)
        heard = owner.heard()
        first = e2e.tone_spans(heard, 600, (440, 800))
        second = e2e.tone_spans(heard, 800, (440, 600))
        # The list follows the directory's order, which need not be the order of the calls.
        self.assertTrue(first and second, "the caller did not hear both messages")
        # The greeting stopped at the code: far less of it than its three seconds.
        self.assertLess(len(e2e.tone_spans(heard, 440, (600, 800))), 120)
        # Skipped and played to the end: both are gone.
        self.assertEqual(self.kestrin.messages(), [])


    def test_repeat_plays_the_message_again_and_stop_hangs_up_keeping_the_messages(self):
        # Each message: a little silence, two seconds of its tone, then over two of silence.
        self.leave_message(600, "5550001", after=2.4)
        self.assertEqual(len(self.wait_messages(1)), 1)
        self.leave_message(800, "5550002", after=2.4)
        self.assertEqual(len(self.wait_messages(2)), 2)

        owner = self.caller(e2e.silence(60), user="5550000")
        ear = e2e.Ear(owner, (440, 600, 800))
        owner.dial(self.kestrin.port)
        owner.wait_event("CALL_ESTABLISHED")
        ear.wait(lambda e: any(n >= 10 for _, n in e.runs(440)), "the greeting")
        owner.command("sndcode", "123")
        # The list follows the directory's order: whichever message comes first, it is keyed
        # "2" (Repeat) as soon as it is heard.
        first = ear.wait(lambda e: next((hz for hz in (600, 800) if e.runs(hz)), None), "a message")
        other = 1400 - first
        owner.command("sndcode", "2")
        # It plays again from its start: after a pause, its whole tone once more.
        again = ear.wait(lambda e: len(e.runs(first)) >= 2 and e.quiet_since(first) >= 10 and e.runs(first)[1],
                         "the message again", timeout=15)
        cut = ear.runs(first)[0]
        self.assertGreaterEqual(again[0] - (cut[0] + cut[1]), 5, "no pause: it went on instead of starting again")
        self.assertGreaterEqual(again[1], 90, "the message's two-second tone, heard again whole")
        self.assertEqual(len(self.kestrin.messages()), 2, "Repeat deleted a message")

        owner.command("sndcode", "3")  # Stop: playback ends and the machine hangs up
        owner.wait_event("CALL_CLOSED", timeout=10)
        ear.update()
        self.assertEqual(len(ear.runs(first)), 2, ear.summary())
        self.assertEqual(ear.runs(other), [], "the next message played after Stop")
        self.assertEqual(len(self.kestrin.messages()), 2, "Stop deleted a message")


class SpokenGreeting(Machine):
    settings = {"NumRings": 1, "TollSaver": 1, "MaxMessage": 30}
    greeting = None

    def test_without_greet_wav_the_caller_hears_the_spoken_default_then_the_star(self):
        c = self.caller(e2e.silence(30))
        c.dial(self.kestrin.port)
        c.wait_event("CALL_ESTABLISHED")
        self.assertTrue(self.kestrin.wait_recorded(after=0.5))
        c.command("hangup")
        c.wait_event("CALL_CLOSED")
        heard = c.heard()
        star = sorted(set(e2e.tone_spans(heard, 1209, NOT_STAR)) & set(e2e.tone_spans(heard, 941, NOT_STAR)))
        self.assertTrue(star, "the caller did not hear the '*' tone")
        spoken = [b for b in e2e.loud_blocks(heard) if b < star[0]]
        self.assertGreater(len(spoken), 50, "under a second of sound before the '*'")
        # "Hello. Please leave a message after the tone." takes some seconds, and the '*' follows
        # its end within a timer interval or two (and the line's own delay).
        self.assertTrue(75 <= spoken[-1] - spoken[0] <= 300, "the greeting lasted %d ms" % (20 * (spoken[-1] - spoken[0])))
        self.assertLess((star[0] - spoken[-1]) * 20, 500, "ms from the spoken greeting to the '*'")


class SpokenPlayback(Machine):
    settings = {"NumRings": 1, "TollSaver": 1, "MaxMessage": 30, "Secret": "123"}
    greeting = e2e.sine(3.0, 440)

    def test_the_count_and_the_announcement_come_before_the_message_and_the_goodbye_after(self):
        c = self.caller(e2e.silence(3.6) + e2e.sine(2.0, 600) + e2e.silence(20), user="5550001")
        c.dial(self.kestrin.port)
        c.wait_event("CALL_ESTABLISHED")
        self.assertTrue(self.kestrin.wait_recorded(600, 0.9), "the caller's tone was not recorded")
        c.command("hangup")
        c.wait_event("CALL_CLOSED")
        self.assertEqual(len(self.wait_messages(1)), 1)

        owner = self.caller(e2e.silence(60), user="5550000")
        ear = e2e.Ear(owner, (440, 600))
        owner.dial(self.kestrin.port)
        owner.wait_event("CALL_ESTABLISHED")
        ear.wait(lambda e: any(n >= 10 for _, n in e.runs(440)), "the greeting")
        owner.command("sndcode", "123")
        owner.wait_event("CALL_CLOSED", timeout=40)
        heard = owner.heard()
        # The message's tone is the one long run of 600 Hz (speech has short ones too).
        ear.update()
        message = [(first, n) for first, n in ear.runs(600) if n >= 50]
        self.assertEqual(len(message), 1, ear.summary())
        start, end = message[0][0], message[0][0] + message[0][1]
        code = ear.runs(440)[0][0] + ear.runs(440)[0][1]  # about where the greeting was cut
        loud = e2e.loud_blocks(heard)
        before = [b for b in loud if code < b < start]
        after = [b for b in loud if b > end + 10]
        # "You have one message. Press 1 ..." and the message's number, time and caller.
        self.assertGreater(len(before), 150, "little sound between the code and the message")
        # "End of messages. Goodbye."
        self.assertGreater(len(after), 25, "no goodbye after the message")
        self.assertEqual(self.kestrin.messages(), [], "the message heard to its end stays")


class RemoteLockout(Machine):
    settings = {"NumRings": 1, "TollSaver": 1, "MaxMessage": 3, "Secret": "2468"}
    additions = {"Announce": 0}  # the greeting's and the message's tones alone on the line
    greeting = e2e.sine(3.0, 440)

    def store(self):
        return os.path.join(self.kestrin.config, "Kestrin", "remote-tries")

    def tries(self):
        """The failed tries and the lockout's end as the program keeps them beside its settings."""
        try:
            with open(self.store()) as f:
                return dict(line.split("=", 1) for line in f.read().split())
        except OSError:
            return {}

    def wait_failures(self, n, timeout=10):
        """Each call is counted when it ends: waits for the count to reach `n`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.tries().get("failures") != str(n):
            time.sleep(0.05)
        self.assertEqual(self.tries().get("failures"), str(n), self.kestrin.output())

    def wait_output(self, text, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and text not in self.kestrin.output():
            time.sleep(0.05)
        self.assertIn(text, self.kestrin.output())

    def keyed_call(self, code, user, voice=None):
        """A caller who keys `code` half a second into the greeting. Without `voice` it hangs up
        before the greeting ends; with one it stays until the machine ends the call. Returns
        what the caller heard."""
        c = self.caller(voice or e2e.silence(30), user=user)
        ear = e2e.Ear(c, (440,))
        c.dial(self.kestrin.port)
        c.wait_event("CALL_ESTABLISHED")
        ear.wait(lambda e: any(n >= 25 for _, n in e.runs(440)), "the greeting")
        c.command("sndcode", code)
        if voice:
            c.wait_event("CALL_CLOSED", timeout=30)
        else:
            # The digits arrive while the three-second greeting still plays.
            heard = len(ear.blocks)
            ear.wait(lambda e: len(e.blocks) >= heard + 75, "the greeting go on")
            c.command("hangup")
            c.wait_event("CALL_CLOSED")
        heard = c.heard()
        c.stop()
        self.callers.remove(c)
        return heard

    def test_five_wrong_codes_lock_out_the_right_one_until_the_lockout_ends(self):
        for i in range(1, 6):
            self.keyed_call("1357", "55500%02d" % i)
            self.wait_failures(i)
        self.assertIn("locked_until", self.tries())
        # The store is written before the owner is told: the log line may come a moment later.
        self.wait_output("Remote access is locked until")

        # The right code during the lockout: the whole greeting, the '*', and the caller's
        # message is recorded, as after a wrong code. The voice's 600 Hz falls in the recording.
        voice = e2e.silence(3.8) + e2e.sine(2.0, 600) + e2e.silence(30)
        heard = self.keyed_call("2468", "5550006", voice)
        star = set(e2e.tone_spans(heard, 1209, NOT_STAR)) & set(e2e.tone_spans(heard, 941, NOT_STAR))
        self.assertGreater(len(e2e.tone_spans(heard, 440, STAR)), 120, "the greeting was cut")
        self.assertTrue(star, "no '*' after the greeting")
        names = self.wait_messages(1)
        self.assertEqual(len(names), 1, self.kestrin.output())
        _, said = e2e.read_wav(os.path.join(self.kestrin.home, "Messages", names[0]))
        self.assertTrue(e2e.tone_spans(said, 600, (440, 941, 1209)), "the caller's voice is not in the message")
        self.wait_failures(6)

        # The lockout shortened for the test: its end is moved a second into the past, in the
        # store the program reads at each try (written whole, as the program writes it).
        ended = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(time.time() - 1))
        with open(self.store() + ".new", "w") as f:
            f.write("failures=6\nlocked_until=%s\n" % ended)
        os.replace(self.store() + ".new", self.store())

        # Now the right code is granted: the greeting stops and the message plays to its end.
        heard = self.keyed_call("2468", "5550007", e2e.silence(40))
        self.assertLess(len(e2e.tone_spans(heard, 440, (600,) + STAR)), 120, "the code did not stop the greeting")
        self.assertGreater(len(e2e.tone_spans(heard, 600, (440,) + STAR)), 50, "the message did not play")
        self.assertEqual(self.kestrin.messages(), [], "the message was not played to its end")
        self.wait_failures(0)
        # The owner is told of every try, never of its digits (ports elsewhere in the log may
        # hold any digits, so only the lines about remote access are looked at).
        told = "\n".join(line for line in self.kestrin.output().splitlines() if "remote" in line.lower())
        self.assertIn("A wrong remote code was keyed, from", told)
        self.assertNotIn("1357", told)
        self.assertNotIn("2468", told)


class SwitchedOff(Machine):
    switch_on = False

    def test_answers_480(self):
        c = self.caller(e2e.silence(10))
        c.dial(self.kestrin.port)
        _, closed = c.wait_event("CALL_CLOSED")
        self.assertIn("480", str(closed))
        self.assertEqual(self.kestrin.messages(), [])


class ForgedCalls(Machine):
    settings = {"NumRings": 1, "TollSaver": 1, "MaxMessage": 30}
    greeting = e2e.sine(1.0, 440)

    def test_a_caller_who_sends_no_audio_leaves_no_message_one_who_speaks_does(self):
        for calls, packets in enumerate((0, 150), 1):
            c = e2e.ScriptedCall(self.kestrin.port)
            try:
                c.invite()
                self.assertTrue(c.answered(), "no 200")
                self.assertTrue(self.kestrin.wait_recording(), "no recording after the beep")
                if packets:
                    c.audio(packets)
                else:
                    self.assertTrue(self.kestrin.wait_recorded(after=3.0), "the recording stopped")
                self.assertTrue(c.bye(), "no 200 for the BYE")
            finally:
                c.close()
            self.assertTrue(self.kestrin.wait_calls_ended(calls), self.kestrin.output())
            self.assertEqual(len(self.kestrin.messages()), 1 if packets else 0,
                             "%d packets: %s" % (packets, self.kestrin.messages()))

    def test_a_200_never_acknowledged_gives_way_to_the_next_caller(self):
        forged = e2e.ScriptedCall(self.kestrin.port, user="5550666", name="Never Acknowledged")
        caller = e2e.ScriptedCall(self.kestrin.port, user="5550002", name="Next Caller")
        try:
            forged.invite()
            self.assertTrue(forged.answered(acknowledge=False), "no 200")
            # The machine was busy with the forged call: the next caller is served, not 486.
            caller.invite()
            self.assertEqual(caller.first_answer(), 180, self.kestrin.output())
            self.assertTrue(caller.answered(), "the machine did not answer the next caller")
            self.assertTrue(caller.bye(), "no 200 for the BYE")
        finally:
            forged.close()
            caller.close()
        # Both calls are over and logged, the forged one first; neither left a message.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.kestrin.output().count("Call from") < 2:
            time.sleep(0.05)
        ended = re.findall(r"Call from ([^(]*) \(", self.kestrin.output())
        self.assertEqual(ended, ["Never Acknowledged", "Next Caller"], self.kestrin.output())
        self.assertEqual(self.kestrin.messages(), [])


class ReadmeQuickStart(unittest.TestCase):
    """The README's first-message recipe as a new user on a PC with a network card runs it:
    baresip with its default settings names the LAN address in its SDP and sends its RTP from
    127.0.0.1. The message must hold the caller's voice, and the caller must hear the greeting."""

    def setUp(self):
        if not ISOLATED:
            self.skipTest("needs a network namespace of its own (root)")
        self.remove_lan = e2e.add_lan_address()
        self.kestrin = e2e.Kestrin(KESTRIN, {"NumRings": 1, "TollSaver": 1, "MaxMessage": 30},
                                   e2e.sine(2.0, 440), default_line=True)
        self.caller = None

    def tearDown(self):
        if self.caller:
            self.caller.stop()
        self.kestrin.stop()
        self.remove_lan()

    def test_the_first_message_holds_the_callers_voice_and_the_caller_hears_the_greeting(self):
        voice = e2e.silence(4.0) + e2e.sine(3.0, 1000) + e2e.silence(20)
        self.caller = e2e.ReadmeCaller(voice, seconds=13)
        self.assertIsNone(re.search(r"^net_interface", self.caller.config_text, re.M))
        self.caller.wait(30)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not self.kestrin.messages():
            time.sleep(0.1)
        names = self.kestrin.messages()
        self.assertEqual(len(names), 1, self.kestrin.output() + self.caller.output())
        self.assertRegex(names[0], r"^[^,]+,Alice Example,alice\.wav$")
        _, said = e2e.read_wav(os.path.join(self.kestrin.home, "Messages", names[0]))
        self.assertGreater(len(e2e.tone_spans(said, 1000, (440, 941, 1209))), 50,
                           "the caller's voice is not in the message")
        heard = self.caller.heard()
        self.assertGreater(len(e2e.tone_spans(heard, 440, (1000, 941, 1209))), 50,
                           "the caller did not hear the greeting")


class ProviderOverTlsWithSrtp(Machine):
    """A provider line over TLS with srtp=require, registered with kamailio; baresip calls it
    through kamailio over TLS, its media SRTP (RTP/SAVP)."""
    settings = {"NumRings": 1, "TollSaver": 1, "MaxMessage": 30, "Secret": "123"}
    greeting = e2e.sine(2.0, 440)

    def setUp(self):
        if not tls_registrar.available():
            self.skipTest("kamailio with its TLS module, or openssl, is not installed")
        self.registrar = tls_registrar.TlsRegistrar()
        self.kestrin = e2e.Kestrin(
            KESTRIN, self.settings, self.greeting,
            line_keys="registrar=%s\nuser=5551234\npassword=pw-secret\ntls_ca=%s\nsrtp=require\n"
            % (self.registrar.registrar(), self.registrar.ca_file),
            additions={"Announce": 0})  # the remote code plays the message straight away
        self.callers = []

    def tearDown(self):
        super().tearDown()
        self.registrar.stop()

    def secure_caller(self, voice, user):
        return self.caller(voice, user=user, account=";mediaenc=srtp-mand",
                           config=["module srtp.so", "sip_cafile %s" % self.registrar.ca_file])

    def test_a_message_left_over_srtp_holds_the_voice_and_the_remote_code_plays_it(self):
        c = self.secure_caller(e2e.silence(3.0) + e2e.sine(2.5, 1000) + e2e.silence(30), "5550001")
        c.dial(0, self.registrar.address_of("5551234"))
        c.wait_event("CALL_ESTABLISHED")
        self.assertTrue(self.kestrin.wait_recorded(1000), "the caller's tone was not recorded")
        c.command("hangup")
        c.wait_event("CALL_CLOSED")
        names = self.wait_messages(1)
        self.assertEqual(len(names), 1, self.kestrin.output())
        self.assertRegex(names[0], r",5550001\.wav$")
        _, said = e2e.read_wav(os.path.join(self.kestrin.home, "Messages", names[0]))
        voice = e2e.tone_spans(said, 1000, (440, 941, 1209))
        # Two and a half seconds of the tone, whole: SRTP lost nothing of it.
        self.assertGreaterEqual(len(voice), 110, "the caller's voice is not whole in the message")
        self.assertTrue(e2e.tone_spans(c.heard(), 440, (1000,)), "the caller heard no greeting")

        # The remote code, as RFC 4733 events inside SRTP, plays the message to its owner.
        owner = self.secure_caller(e2e.silence(60), "5550000")
        ear = e2e.Ear(owner, (440, 1000))
        owner.dial(0, self.registrar.address_of("5551234"))
        owner.wait_event("CALL_ESTABLISHED")
        ear.wait(lambda e: any(n >= 10 for _, n in e.runs(440)), "the greeting")
        owner.command("sndcode", "123")
        ear.wait(lambda e: any(n >= 50 for _, n in e.runs(1000)), "the message")
        owner.command("hangup")
        owner.wait_event("CALL_CLOSED")
        self.assertNotIn("SRTP check", self.kestrin.output())
        for who in (c, owner):
            self.assertIn("cryptosuite=AES_CM_128_HMAC_SHA1_80", who.output())


ISOLATED = False


def main():
    global KESTRIN
    KESTRIN = os.path.abspath(sys.argv.pop(1))
    if not e2e.BARESIP:
        print("baresip is not installed: end-to-end tests skipped")
        return 0
    global ISOLATED
    if e2e.enter_private_network():
        ISOLATED = True
        print("running in a private network namespace")
    result = unittest.main(argv=sys.argv, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
