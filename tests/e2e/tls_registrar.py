"""A provider over TLS for the end-to-end tests: a CA of the test's own, and kamailio as the
registrar and proxy with a certificate from it for 127.0.0.1."""

import os
import shutil
import socket
import subprocess
import tempfile
import time

from kestrin_e2e import free_port

KAMAILIO = shutil.which("kamailio", path="/usr/sbin:/sbin:" + os.environ.get("PATH", ""))
OPENSSL = shutil.which("openssl")

CONFIG = """#!KAMAILIO
debug=1
log_stderror=yes
children=1
auto_aliases=no
enable_tls=yes
listen=udp:127.0.0.1:%(port)d
listen=tcp:127.0.0.1:%(port)d
listen=tls:127.0.0.1:%(tls)d
alias="127.0.0.1:%(port)d"
alias="127.0.0.1:%(tls)d"

loadmodule "tls.so"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "auth.so"

modparam("tls", "config", "%(dir)s/tls.cfg")
modparam("usrloc", "db_mode", 0)

request_route {
    if (!mf_process_maxfwd_header("10")) { sl_send_reply("483", "Too Many Hops"); exit; }
    if (has_totag()) {
        if (loose_route()) { t_relay(); exit; }
        if (is_method("ACK")) { if (t_check_trans()) { t_relay(); } exit; }
        sl_send_reply("404", "Not here");
        exit;
    }
    if (is_method("CANCEL")) { if (t_check_trans()) { t_relay(); } exit; }
    if (is_method("REGISTER")) {
        if (!pv_www_authenticate("kestrin.test", "%(password)s", "0")) {
            www_challenge("kestrin.test", "0");
            exit;
        }
        if (!save("location")) { sl_reply_error(); }
        exit;
    }
    if (!lookup("location")) { sl_send_reply("404", "Not Found"); exit; }
    record_route();
    t_relay();
}
"""

TLS = """[server:default]
method = TLSv1.2+
verify_certificate = no
require_certificate = no
private_key = %(dir)s/server.key
certificate = %(dir)s/server.crt
[client:default]
verify_certificate = no
require_certificate = no
"""


def available():
    return bool(KAMAILIO and OPENSSL and os.path.exists(
        "/usr/lib/x86_64-linux-gnu/kamailio/modules/tls.so"))


class TlsRegistrar:
    """kamailio on 127.0.0.1, its TLS port serving a certificate of `ca_file`."""

    def __init__(self, password="pw-secret"):
        self.dir = tempfile.mkdtemp(prefix="kamailio-e2e-")
        self.port = free_port()
        self.tls_port = free_port(socket.SOCK_STREAM)
        self.ca_file = os.path.join(self.dir, "ca.crt")
        self._openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                      "-nodes", "-keyout", self._path("ca.key"), "-out", self.ca_file, "-days", "2",
                      "-subj", "/CN=Kestrin Test CA")
        with open(self._path("server.ext"), "w") as f:
            f.write("subjectAltName = IP:127.0.0.1\n")
        self._openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", self._path("server.key"), "-out", self._path("server.csr"),
                      "-subj", "/CN=server")
        self._openssl("x509", "-req", "-in", self._path("server.csr"), "-CA", self.ca_file,
                      "-CAkey", self._path("ca.key"), "-CAcreateserial", "-out",
                      self._path("server.crt"), "-days", "2", "-extfile", self._path("server.ext"))
        values = {"port": self.port, "tls": self.tls_port, "dir": self.dir, "password": password}
        with open(self._path("kamailio.cfg"), "w") as f:
            f.write(CONFIG % values)
        with open(self._path("tls.cfg"), "w") as f:
            f.write(TLS % values)
        self.log = open(self._path("log"), "w")
        self.proc = subprocess.Popen(
            [KAMAILIO, "-f", self._path("kamailio.cfg"), "-DD", "-E", "-Y", self.dir,
             "-P", self._path("pid"), "-w", self.dir],
            stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self._wait_listening()

    def _path(self, name):
        return os.path.join(self.dir, name)

    def _openssl(self, *args):
        subprocess.run([OPENSSL] + list(args), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def _wait_listening(self, timeout=15):
        """It resolves its own addresses at start: its TLS port is up once a connection takes."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.proc.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.tls_port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("kamailio does not listen: " + self.output())

    def registrar(self):
        return "sips:127.0.0.1:%d" % self.tls_port

    def address_of(self, user):
        """The address a caller dials to reach `user`'s registered line over TLS."""
        return "sip:%s@127.0.0.1:%d;transport=tls" % (user, self.tls_port)

    def output(self):
        self.log.flush()
        with open(self._path("log")) as f:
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
