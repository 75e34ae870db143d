"""Helpers of the end-to-end tests: Kestrin as a program, baresip as the caller, WAV files."""

import json
import re
import math
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import wave

BARESIP = shutil.which("baresip")
SOX = shutil.which("sox")


_given_ports = set()


def free_port(kind=socket.SOCK_DGRAM):
    """A loopback port free for UDP and TCP alike, and not given out before in this run:
    baresip takes its SIP port for both, and the kernel keeps the two kinds' ports apart, so a
    UDP port and a TCP one asked for separately can be the same number."""
    while True:
        probes = [socket.socket(socket.AF_INET, kind)]
        try:
            probes[0].bind(("127.0.0.1", 0))
            port = probes[0].getsockname()[1]
            other = socket.SOCK_STREAM if kind == socket.SOCK_DGRAM else socket.SOCK_DGRAM
            probes.append(socket.socket(socket.AF_INET, other))
            probes[1].bind(("127.0.0.1", port))
        except OSError:
            continue
        finally:
            for p in probes:
                p.close()
        if port not in _given_ports:
            _given_ports.add(port)
            return port


def cpu_seconds(pid):
    """CPU time a process has used, all its threads, in seconds (for the benchmarks)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def enter_private_network():
    """As root, moves this process into a network namespace with only loopback, up."""
    if os.geteuid() != 0:
        return False
    import ctypes
    import fcntl

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(0x40000000) != 0:  # CLONE_NEWNET
        return False
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    ifr = struct.pack("16sH22x", b"lo", 0)
    flags = struct.unpack("16sH22x", fcntl.ioctl(s, 0x8913, ifr))[1]  # SIOCGIFFLAGS
    fcntl.ioctl(s, 0x8914, struct.pack("16sH22x", b"lo", flags | 0x1 | 0x40))  # SIOCSIFFLAGS
    s.close()
    return True


# --- WAV --------------------------------------------------------------------------------------

def write_wav(path, samples, rate=8000):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def read_wav(path):
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        info = (w.getframerate(), w.getnchannels(), w.getsampwidth())
    samples = list(struct.unpack("<%dh" % (len(frames) // 2), frames)) if info[2] == 2 else []
    return info, samples


def sine(seconds, hz, amplitude=8000, rate=8000):
    return [int(amplitude * math.sin(2 * math.pi * hz * i / rate)) for i in range(int(seconds * rate))]


def silence(seconds, rate=8000):
    return [0] * int(seconds * rate)


def goertzel(samples, hz, rate=8000):
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / max(1, len(samples)) ** 2


def tone_spans(samples, hz, others, block=160, rate=8000):
    """Indexes of 20 ms blocks where `hz` clearly dominates the `others` frequencies."""
    spans = []
    for b in range(0, len(samples) - block, block):
        chunk = samples[b:b + block]
        p = goertzel(chunk, hz, rate)
        if p > 1e4 and all(p > 10 * goertzel(chunk, o, rate) for o in others):
            spans.append(b // block)
    return spans


def loud_blocks(samples, level=300, block=160):
    """Indexes of 20 ms blocks whose RMS is above `level`: sound of any kind, speech included."""
    return [b // block for b in range(0, len(samples) - block, block)
            if math.sqrt(sum(x * x for x in samples[b:b + block]) / block) > level]


# --- Kestrin ----------------------------------------------------------------------------------

class Kestrin:
    """The program in its own home and configuration folders, on its own SIP port."""

    def __init__(self, binary, settings, greeting, switch_on=True, ring_interval=1, default_line=False,
                 line_keys="", additions=None):
        """With `default_line` the program writes its own lines.ini, as on a first start: the
        local line on 127.0.0.1:5060. `line_keys` are further lines.ini keys of the line; with a
        registrar among them, the program is ready once the line says it is registered.
        `additions` go into Kestrin.ini's group [Additions]; with `greeting` None there is no
        Greet.wav."""
        self.dir = tempfile.mkdtemp(prefix="kestrin-e2e-")
        self.home = os.path.join(self.dir, "home")
        self.config = os.path.join(self.dir, "config")
        os.makedirs(os.path.join(self.config, "Kestrin"))
        os.makedirs(self.home)
        self.port = 5060 if default_line else free_port()
        if not default_line:
            with open(os.path.join(self.config, "Kestrin", "lines.ini"), "w") as f:
                f.write("[local]\nname=Local SIP line\nlisten=127.0.0.1:%d\nrtp_ports=%d-%d\n"
                        "ring_interval=%g\n%s" % (self.port, 30000, 30999, ring_interval, line_keys))
        with open(os.path.join(self.config, "Kestrin", "Kestrin.ini"), "w") as f:
            f.write("[Settings]\nCard=Local SIP line\n")
            for k, v in settings.items():
                f.write("%s=%s\n" % (k, v))
            if additions:
                f.write("[Additions]\n")
                for k, v in additions.items():
                    f.write("%s=%s\n" % (k, v))
        if greeting is not None:
            write_wav(os.path.join(self.home, "Greet.wav"), greeting)
        # Its own data and state folders too: the messages that playback deletes go to the trash
        # there, and its log there, not to those of whoever runs the tests.
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, QT_QPA_PLATFORM="offscreen",
                   XDG_RUNTIME_DIR=self.dir, XDG_DATA_HOME=os.path.join(self.dir, "data"),
                   XDG_STATE_HOME=os.path.join(self.dir, "state"))
        args = [binary, "--home", self.home] + (["--switch-on"] if switch_on else [])
        self.log = open(os.path.join(self.dir, "kestrin.log"), "w")
        self.proc = subprocess.Popen(args, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        if "registrar=" in line_keys:
            self._wait_output("is registered with")
        else:
            self._wait_listening(b"SIP/2.0 200" if switch_on else b"SIP/2.0 ")

    def _wait_output(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while text not in self.output():
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Kestrin did not say %r: %s" % (text, self.output()))
            time.sleep(0.05)

    def _wait_listening(self, answer, timeout=10):
        """Probes with OPTIONS until the answer starts with `answer`: the line answers 480 until
        the machine is switched on, as it answers an INVITE."""
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        s.settimeout(0.2)
        me = s.getsockname()[1]
        deadline = time.monotonic() + timeout
        n = 0
        while time.monotonic() < deadline:
            n += 1
            msg = ("OPTIONS sip:kestrin@127.0.0.1 SIP/2.0\r\n"
                   "Via: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bK-probe%d\r\n"
                   "Max-Forwards: 70\r\nFrom: <sip:probe@127.0.0.1>;tag=p\r\n"
                   "To: <sip:kestrin@127.0.0.1>\r\nCall-ID: probe%d\r\nCSeq: 1 OPTIONS\r\n"
                   "Content-Length: 0\r\n\r\n" % (me, n, n))
            s.sendto(msg.encode(), ("127.0.0.1", self.port))
            try:
                if s.recv(4096).startswith(answer):
                    s.close()
                    return
                time.sleep(0.05)  # answered, but not yet on
            except socket.timeout:
                pass
            if self.proc.poll() is not None:
                break
        s.close()
        raise RuntimeError("Kestrin does not listen or take calls: " + self.output())

    def wait_recording(self, timeout=20):
        """Waits for a recording to be under way (the greeting and the beep are over)."""
        deadline = time.monotonic() + timeout
        while not os.path.exists(os.path.join(self.home, "tmp.tmp")):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.02)
        return True

    def recorded(self):
        """The samples of the recording under way: the machine appends each second of the
        caller's audio to tmp.tmp as it comes, raw 16-bit at 8000 Hz."""
        try:
            with open(os.path.join(self.home, "tmp.tmp"), "rb") as f:
                data = f.read()
        except OSError:
            return []
        return list(struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2]))

    def wait_recorded(self, hz=None, after=0.5, timeout=30):
        """Waits until the recording under way holds the caller's tone of `hz` and `after`
        seconds past its end (without `hz`: `after` seconds in all), so that a caller hangs up
        once the machine has what the test needs, however slow the machine is."""
        deadline = time.monotonic() + timeout
        seen = -1
        while time.monotonic() < deadline:
            samples = self.recorded()
            if len(samples) == seen:  # it grows a second at a time
                time.sleep(0.05)
                continue
            seen = len(samples)
            if hz is None:
                if len(samples) >= after * 8000:
                    return True
            else:
                spans = tone_spans(samples, hz, (440, 941, 1209))
                if spans and len(samples) // 160 - 1 - spans[-1] >= after * 50:
                    return True
            time.sleep(0.05)
        return False

    def wait_calls_ended(self, count, timeout=20):
        """Waits until the log holds `count` ended calls: by then each one's message is stored,
        or known not to be."""
        deadline = time.monotonic() + timeout
        while self.output().count("Call from ") < count:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def messages(self):
        d = os.path.join(self.home, "Messages")
        return sorted(f for f in os.listdir(d) if f.endswith(".wav")) if os.path.isdir(d) else []

    def output(self):
        self.log.flush()
        with open(os.path.join(self.dir, "kestrin.log")) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# --- baresip ----------------------------------------------------------------------------------

class Caller:
    """baresip, headless, calling with a WAV file as its voice and recording what it hears."""

    def __init__(self, voice, name="Alice Example", user="5551234", seconds=60, account="",
                 config=()):
        """`account`: further parameters of its account (";mediaenc=srtp-mand"); `config`: further
        lines of its configuration."""
        self.dir = tempfile.mkdtemp(prefix="baresip-e2e-")
        self.sip_port = free_port()
        self.ctrl_port = free_port(socket.SOCK_STREAM)
        rtp = free_port()
        write_wav(os.path.join(self.dir, "voice.wav"), voice)
        os.makedirs(os.path.join(self.dir, "dump"))
        with open(os.path.join(self.dir, "config"), "w") as f:
            f.write("\n".join([
                "sip_listen 127.0.0.1:%d" % self.sip_port,
                "net_interface 127.0.0.1",
                "dns_server 127.0.0.1:53",
                "audio_source aufile,%s" % os.path.join(self.dir, "voice.wav"),
                "audio_player aufile,/dev/null",
                "audio_alert none,none",
                "rtp_ports %d-%d" % (rtp, rtp + 10),
                "module_path /usr/lib/baresip/modules",
                "module g711.so", "module aufile.so", "module sndfile.so",
                "snd_path %s" % os.path.join(self.dir, "dump"),
                "module_tmp account.so",
                "module_app menu.so", "module_app ctrl_tcp.so",
                "ctrl_tcp_listen 127.0.0.1:%d" % self.ctrl_port] + list(config) + [""]))
        with open(os.path.join(self.dir, "accounts"), "w") as f:
            f.write('"%s" <sip:%s@127.0.0.1>;regint=0;answermode=manual;audio_codecs=PCMU,PCMA%s\n'
                    % (name, user, account))
        self.log = open(os.path.join(self.dir, "baresip.log"), "w")
        self.proc = subprocess.Popen([BARESIP, "-f", self.dir, "-t", str(seconds)],
                                     stdout=self.log, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)
        self.sock = None
        # A loaded machine can take long to start it; one that ended has said why in its log.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.proc.poll() is None:
            try:
                self.sock = socket.create_connection(("127.0.0.1", self.ctrl_port), timeout=0.2)
                break
            except OSError:
                time.sleep(0.05)
        if not self.sock:
            self.log.flush()
            with open(os.path.join(self.dir, "baresip.log")) as f:
                said = f.read()[-2000:]
            raise RuntimeError("baresip does not start (exit status %s):\n%s"
                               % (self.proc.poll(), said))
        self.buf = b""
        self.events = []

    def command(self, command, params=""):
        body = json.dumps({"command": command, "params": params, "token": command}).encode()
        self.sock.sendall(b"%d:%s," % (len(body), body))

    def dial(self, port, uri=None):
        """Calls the line on `port`, or `uri` when given (the line's address at a registrar)."""
        self.command("dial", uri or "sip:kestrin@127.0.0.1:%d" % port)

    def _read(self, timeout):
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return
        if not data:
            raise RuntimeError("baresip ended")
        self.buf += data
        while b":" in self.buf:
            n, rest = self.buf.split(b":", 1)
            if not n.isdigit() or len(rest) < int(n) + 1:
                break
            msg = json.loads(rest[:int(n)])
            self.buf = rest[int(n) + 1:]
            if msg.get("event"):
                self.events.append((time.monotonic(), msg))

    def wait_event(self, kind, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            for t, e in self.events:
                if e.get("type") == kind:
                    return t, e
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no %s from baresip; events: %s"
                                     % (kind, [(e.get("type"), e.get("param")) for _, e in self.events]))
            self._read(min(left, 0.5))

    def hearing(self):
        """What the caller has heard so far: baresip writes its dump as it decodes, and fills in
        the header's lengths only at the end, so the samples are read past the "data" tag."""
        d = os.path.join(self.dir, "dump")
        dumps = sorted(f for f in os.listdir(d) if f.endswith("-dec.wav"))
        if not dumps:
            return []
        with open(os.path.join(d, dumps[-1]), "rb") as f:
            data = f.read()
        at = data.find(b"data")
        if at < 0:
            return []
        body = data[at + 8:]
        return list(struct.unpack("<%dh" % (len(body) // 2), body[:len(body) // 2 * 2]))

    def output(self):
        self.log.flush()
        with open(os.path.join(self.dir, "baresip.log")) as f:
            return f.read()

    def heard(self):
        """What the caller heard (baresip's decoded dump), once the call is over."""
        dumps = sorted(f for f in os.listdir(os.path.join(self.dir, "dump")) if f.endswith("-dec.wav"))
        return read_wav(os.path.join(self.dir, "dump", dumps[-1]))[1] if dumps else []

    def stop(self):
        try:
            self.command("quit")
        except OSError:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        if self.sock:
            self.sock.close()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Ear:
    """Follows what a caller hears while the call goes on: every 20 ms block is named by the
    one of `tones` (Hz) that clearly dominates it, or None."""

    def __init__(self, caller, tones, block=160):
        self.caller = caller
        self.tones = tuple(tones)
        self.block = block
        self.blocks = []

    def update(self):
        heard = self.caller.hearing()
        for b in range(len(self.blocks) * self.block, len(heard) - self.block + 1, self.block):
            chunk = heard[b:b + self.block]
            power = {hz: goertzel(chunk, hz) for hz in self.tones}
            best = max(self.tones, key=power.get)
            clear = power[best] > 1e4 and all(power[best] > 10 * p for hz, p in power.items() if hz != best)
            self.blocks.append(best if clear else None)
        return self

    def runs(self, hz, bridge=2):
        """The stretches of `hz` as (first block, blocks), bridging gaps up to `bridge` blocks."""
        runs = []
        for i, name in enumerate(self.blocks):
            if name != hz:
                continue
            if runs and i - (runs[-1][0] + runs[-1][1]) <= bridge:
                runs[-1] = (runs[-1][0], i + 1 - runs[-1][0])
            else:
                runs.append((i, 1))
        return runs

    def quiet_since(self, hz):
        """Blocks heard since the last one of `hz`."""
        for i in range(len(self.blocks) - 1, -1, -1):
            if self.blocks[i] == hz:
                return len(self.blocks) - 1 - i
        return len(self.blocks)

    def wait(self, check, what, timeout=20):
        """Waits until `check(self)` gives something true, and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            got = check(self.update())
            if got:
                return got
            if time.monotonic() > deadline:
                raise AssertionError("the caller did not hear %s; heard %s" % (what, self.summary()))
            time.sleep(0.05)

    def summary(self):
        return {hz: self.runs(hz) for hz in self.tones}


# --- The README's quick start -----------------------------------------------------------------

def add_lan_address(address="192.168.77.1/24", gateway="192.168.77.254"):
    """Gives this (private) network namespace what a PC with a network card has: a LAN address on
    an interface (a veth pair whose other end stays here) and a default route through it, so a
    softphone with its default settings names that address in its SDP. Nothing can leave the
    namespace. Returns a function that takes it away again."""
    subprocess.run(["ip", "link", "add", "kestrin-lan", "type", "veth", "peer", "name", "kestrin-gw"], check=True)
    subprocess.run(["ip", "addr", "add", address, "dev", "kestrin-lan"], check=True)
    for dev in ("kestrin-lan", "kestrin-gw"):
        subprocess.run(["ip", "link", "set", dev, "up"], check=True)
    subprocess.run(["ip", "route", "add", "default", "via", gateway], check=True)
    return lambda: subprocess.run(["ip", "link", "del", "kestrin-lan"], check=False)


README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
README_DIAL = 'baresip -f ~/.baresip -e "/dial sip:kestrin@127.0.0.1"'


def readme_recipe():
    """The shell commands of the README's quick start that set baresip up: its first ```sh
    block, up to the command that dials."""
    with open(README) as f:
        text = f.read()
    block = text[text.index("```sh", text.index("## Quick start")) + 5:]
    lines = [line.strip() for line in block[:block.index("```")].strip().splitlines()]
    if lines[-1] != README_DIAL:
        raise AssertionError("the README's recipe no longer ends with: " + README_DIAL)
    return "\n".join(lines[:-1])


class ReadmeCaller:
    """baresip set up by the README's quick start (its commands run as they stand, with a fresh
    folder as ~), calling with its default network settings as the README's last command does.
    The one change: a test has no sound card, so the caller's voice comes from a WAV file and
    what it hears goes into a dump instead of to ALSA; `-t` ends the call as a user's hang-up
    would."""

    def __init__(self, voice, seconds):
        self.dir = tempfile.mkdtemp(prefix="baresip-readme-")
        env = dict(os.environ, HOME=self.dir)
        subprocess.run(["sh", "-e", "-c", readme_recipe()], env=env, check=True, stdin=subprocess.DEVNULL)
        conf = os.path.join(self.dir, ".baresip")
        write_wav(os.path.join(conf, "voice.wav"), voice)
        os.makedirs(os.path.join(conf, "dump"))
        with open(os.path.join(conf, "config")) as f:
            lines = f.read().splitlines()
        sound = {
            "audio_player": "audio_player\t\taufile,/dev/null",
            "audio_source": "audio_source\t\taufile,%s" % os.path.join(conf, "voice.wav"),
            "audio_alert": "audio_alert\t\tnone,none",
        }
        out = []
        for line in lines:
            key = line.split()[0] if line.split() else ""
            if key in sound:
                out.append(sound.pop(key))
            elif line.split()[:2] == ["module", "alsa.so"]:
                continue
            else:
                out.append(line)
        self.config_text = "\n".join(out)
        out += ["module\t\t\taufile.so", "module\t\t\tsndfile.so", "snd_path\t\t%s" % os.path.join(conf, "dump")]
        with open(os.path.join(conf, "config"), "w") as f:
            f.write("\n".join(out) + "\n")
        self.conf = conf
        self.log = open(os.path.join(self.dir, "baresip.log"), "w")
        self.proc = subprocess.Popen(["baresip", "-f", conf, "-e", "/dial sip:kestrin@127.0.0.1", "-t", str(seconds)],
                                     env=env, stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def wait(self, timeout):
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def heard(self):
        d = os.path.join(self.conf, "dump")
        dumps = sorted(f for f in os.listdir(d) if f.endswith("-dec.wav"))
        return read_wav(os.path.join(d, dumps[-1]))[1] if dumps else []

    def output(self):
        self.log.flush()
        with open(os.path.join(self.dir, "baresip.log")) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# --- A scripted caller over raw UDP -----------------------------------------------------------

class ScriptedCall:
    """One call played by hand over UDP on 127.0.0.1, for what baresip does not do on demand: a
    200 that is never acknowledged, a caller that sends no RTP, RTP from another port than the
    SDP names. Plain SIP text; every wait has a timeout."""

    def __init__(self, line_port, user="5551234", name="Scripted Caller"):
        self.line_port = line_port
        self.user, self.name = user, name
        self.sip = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sip.bind(("127.0.0.1", 0))
        self.rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rtp.bind(("127.0.0.1", 0))
        self.call_id = "scripted-%d@127.0.0.1" % self.sip.getsockname()[1]
        self.cseq = 1
        self.to = "<sip:kestrin@127.0.0.1>"
        self.line_rtp = None
        self.seq, self.ts = 1000, 8000

    def close(self):
        self.sip.close()
        self.rtp.close()

    def offer(self):
        port = self.rtp.getsockname()[1]
        return ("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                "m=audio %d RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\n"
                "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=ptime:20\r\n" % port)

    def request(self, method, body="", cseq=None):
        me = self.sip.getsockname()[1]
        text = ("%s sip:kestrin@127.0.0.1:%d SIP/2.0\r\n"
                "Via: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bK-%s-%d-%f\r\n"
                "Max-Forwards: 70\r\nFrom: \"%s\" <sip:%s@127.0.0.1>;tag=sc1\r\nTo: %s\r\n"
                "Call-ID: %s\r\nCSeq: %d %s\r\nContact: <sip:%s@127.0.0.1:%d>\r\n"
                % (method, self.line_port, me, method, self.cseq, time.monotonic(), self.name,
                   self.user, self.to, self.call_id, self.cseq if cseq is None else cseq, method,
                   self.user, me))
        if body:
            text += "Content-Type: application/sdp\r\n"
        text += "Content-Length: %d\r\n\r\n%s" % (len(body), body)
        self.sip.sendto(text.encode(), ("127.0.0.1", self.line_port))

    def wait_status(self, status, timeout=5):
        """The next answer with this status, as (status line, headers dict, body); None if none
        comes, or if a refusal comes while a success is waited for."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sip.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                data = self.sip.recv(65536).decode(errors="replace")
            except socket.timeout:
                return None
            head, _, body = data.partition("\r\n\r\n")
            lines = head.split("\r\n")
            if not lines[0].startswith("SIP/2.0 %d" % status):
                # A refusal is final: the success waited for will not come.
                if status < 300 and re.match(r"SIP/2\.0 [3-6]\d\d ", lines[0]):
                    return None
                continue
            headers = {}
            for line in lines[1:]:
                k, _, v = line.partition(":")
                headers.setdefault(k.strip().lower(), v.strip())
            return lines[0], headers, body
        return None

    def first_answer(self, timeout=5):
        """The status of the next answer that is not 100 Trying, or None."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sip.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                data = self.sip.recv(65536).decode(errors="replace")
            except socket.timeout:
                return None
            found = re.match(r"SIP/2\.0 (\d{3}) ", data)
            if found and found.group(1) != "100":
                return int(found.group(1))
        return None

    def invite(self):
        self.request("INVITE", self.offer())

    def answered(self, acknowledge=True, timeout=30):
        ok = self.wait_status(200, timeout)
        if ok:
            self.to = ok[1].get("to", self.to)
            found = re.search(r"m=audio (\d+) ", ok[2])
            self.line_rtp = int(found.group(1)) if found else None
            if acknowledge:
                self.request("ACK")
        return ok

    def audio(self, packets, value=0x20):
        """Paced 20 ms PCMU packets of one value to the line's RTP port."""
        start = time.monotonic()
        for i in range(packets):
            header = struct.pack("!BBHII", 0x80, 0, self.seq & 0xFFFF, self.ts & 0xFFFFFFFF, 0x5C417)
            self.rtp.sendto(header + bytes([value]) * 160, ("127.0.0.1", self.line_rtp))
            self.seq += 1
            self.ts += 160
            time.sleep(max(0, start + 0.02 * (i + 1) - time.monotonic()))

    def bye(self):
        self.cseq += 1
        self.request("BYE")
        return self.wait_status(200, 5)
