#pragma once

// A real registrar for the tests: Debian's kamailio (registrar, usrloc and auth modules, digest
// authentication), started by a test on loopback with a configuration the test writes, its log
// in a file the test reads. The test program should run in its own network namespace
// (PrivateNetwork.h) so that parallel runs do not meet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/SipTestKit.h"

extern char** environ;

namespace kestrin::siptest {

using Clock = std::chrono::steady_clock;

inline const char* const kConfig = R"(#!KAMAILIO
debug=1
log_stderror=yes
children=1
disable_tcp=yes
auto_aliases=no
listen=udp:127.0.0.1:%PORT%
alias="127.0.0.1:%PORT%"

loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "xlog.so"
loadmodule "auth.so"

modparam("usrloc", "db_mode", 0)
modparam("registrar", "min_expires", 1)
modparam("registrar", "max_expires", %MAXEXPIRES%)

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
        if (is_present_hf("Authorization")) {
            xlog("L_ALERT", "kestrin-test: REGISTER with credentials, CSeq $cs\n");
        } else {
            xlog("L_ALERT", "kestrin-test: REGISTER without credentials, CSeq $cs\n");
        }
        if (!pv_www_authenticate("kestrin.test", "%PASSWORD%", "0")) {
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
)";

inline QString kamailioBinary() {
    return QStandardPaths::findExecutable(QStringLiteral("kamailio"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// A program run beside the test, its output appended to a file. It is started with
// posix_spawn, not QProcess: Qt starts programs with a clone that shares the parent's memory,
// and ThreadSanitizer's hook for that clone then runs in the child on the parent's bookkeeping,
// so that the starting thread's mutex calls go unseen for the rest of the process and the
// sanitizer reports races on data those mutexes guard. posix_spawn's child runs no such hook.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Empty when it started, else why not. `ownGroup`: in a process group of its own, so that
    // signalAll() reaches its children too.
    std::string start(const QString& program, const QStringList& args, const QString& output,
                      bool ownGroup = false) {
        std::vector<QByteArray> words{program.toLocal8Bit()};
        for (const QString& a : args) words.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const QByteArray out = output.toLocal8Bit();
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out.constData(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        const int err = posix_spawn(&pid_, argv[0], &files, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        if (err == 0) return {};
        pid_ = -1;
        return std::string(argv[0]) + ": " + strerror(err);
    }

    // Waits for it to end (a short tool the test runs); true when it exited with status 0.
    bool finish() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return false;
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // A signal to it and to every process it started (it runs in a group of its own).
    void signalAll(int signal) {
        if (pid_ > 0) ::kill(-pid_, signal);
    }

    // SIGTERM, and SIGKILL if it has not ended within 5 s.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);  // in case it was paused
        ::kill(pid_, SIGTERM);
        if (!reaped(5s)) {
            ::kill(pid_, SIGKILL);
            reaped(5s);
        }
        pid_ = -1;
    }

  private:
    bool reaped(std::chrono::milliseconds within) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    pid_t pid_ = -1;
};

// A CA of the test's own and the server certificates it signs, in a temporary folder, made
// with the openssl program.
class TestCa {
  public:
    TestCa() {
        ok_ = openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", path("ca.key"), "-out", path("ca.crt"), "-days", "2",
                       "-subj", "/CN=Kestrin Test CA"});
    }
    bool ok() const { return ok_; }
    QString caFile() const { return path("ca.crt"); }
    QString log() const {
        QFile f(path("openssl.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A key and a certificate for `altName` ("IP:127.0.0.1"), as <name>.key and <name>.crt.
    bool issue(const QString& name, const QString& altName) {
        QFile ext(path(name + ".ext"));
        if (!ext.open(QIODevice::WriteOnly)) return false;
        ext.write(("subjectAltName = " + altName + "\n").toUtf8());
        ext.close();
        return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", path(name + ".key"), "-out", path(name + ".csr"),
                        "-subj", "/CN=" + name}) &&
               openssl({"x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca.crt"), "-CAkey",
                        path("ca.key"), "-CAcreateserial", "-out", path(name + ".crt"), "-days",
                        "2", "-extfile", path(name + ".ext")});
    }
    QString path(const QString& file) const { return dir_.filePath(file); }

  private:
    bool openssl(const QStringList& args) {
        const QString program = QStandardPaths::findExecutable("openssl");
        Child tool;
        return !program.isEmpty() && tool.start(program, args, path("openssl.log")).empty() &&
               tool.finish();
    }

    QTemporaryDir dir_;
    bool ok_ = false;
};

// What kamailio adds to listen on TCP and TLS too, the server certificate given.
struct TlsListen {
    QString certificate;
    QString key;
};

// A kamailio on 127.0.0.1:port; its log goes to a file the test reads.
class Kamailio {
  public:
    explicit Kamailio(std::string password = "pw-secret", int maxExpires = 3600,
                      std::optional<TlsListen> tls = std::nullopt)
        : port_(freePort()) {
        QString cfg = QString::fromUtf8(kConfig);
        if (tls) {
            tlsPort_ = freePort();
            while (tlsPort_ == port_) tlsPort_ = freePort();
            cfg.replace("disable_tcp=yes\n",
                        "enable_tls=yes\nlisten=tcp:127.0.0.1:%PORT%\n"
                        "listen=tls:127.0.0.1:%TLSPORT%\nalias=\"127.0.0.1:%TLSPORT%\"\n");
            cfg.replace("loadmodule \"tm.so\"\n", "loadmodule \"tls.so\"\nloadmodule \"tm.so\"\n");
            cfg.replace("modparam(\"usrloc\"", "modparam(\"tls\", \"config\", \"" +
                                                   dir_.filePath("tls.cfg") +
                                                   "\")\nmodparam(\"usrloc\"");
            QFile t(dir_.filePath("tls.cfg"));
            EXPECT_TRUE(t.open(QIODevice::WriteOnly));
            t.write(QStringLiteral("[server:default]\nmethod = TLSv1.2+\nverify_certificate = no\n"
                                   "require_certificate = no\nprivate_key = %1\ncertificate = %2\n"
                                   "[client:default]\nverify_certificate = no\n"
                                   "require_certificate = no\n")
                        .arg(tls->key, tls->certificate)
                        .toUtf8());
        }
        cfg.replace("%PORT%", QString::number(port_))
            .replace("%TLSPORT%", QString::number(tlsPort_))
            .replace("%MAXEXPIRES%", QString::number(maxExpires))
            .replace("%PASSWORD%", QString::fromStdString(password));
        QFile f(dir_.filePath("kamailio.cfg"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cfg.toUtf8());
    }
    ~Kamailio() { stop(); }

    uint16_t port() const { return port_; }
    uint16_t tlsPort() const { return tlsPort_; }
    QString registrar() const { return QStringLiteral("sip:127.0.0.1:%1").arg(port_); }

    // Starts it and waits until it answers.
    void start() {
        const std::string failed =
            process_.start(kamailioBinary(),
                           {"-f", dir_.filePath("kamailio.cfg"), "-DD", "-E", "-Y", dir_.path(),
                            "-P", dir_.filePath("pid"), "-w", dir_.path()},
                           dir_.filePath("log"), true);
        ASSERT_EQ(failed, "");
        UdpPeer probe;
        const auto until = Clock::now() + 10s;
        while (Clock::now() < until) {
            probe.send(request("OPTIONS", "sip:ping@127.0.0.1", probe.port()), port_);
            if (probe.receiveSip(200ms)) return;
        }
        FAIL() << "kamailio does not answer:\n" << log().toStdString();
    }
    void stop() {
        process_.signalAll(SIGCONT);
        process_.stop();
    }
    // Stops every process of it without closing anything (a registrar that hangs, or a network
    // that drops everything on the way), and lets them go on again.
    void pause() { process_.signalAll(SIGSTOP); }
    void resume() { process_.signalAll(SIGCONT); }

    QString log() const {
        QFile f(dir_.filePath("log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int registersWithCredentials() const {
        return static_cast<int>(log().count("REGISTER with credentials"));
    }
    // Whether each REGISTER received carried credentials, in order, retransmissions left out.
    std::vector<bool> registersCarryingCredentials() const {
        std::vector<bool> out;
        std::set<int> seen;
        static const QRegularExpression line("REGISTER (with|without) credentials, CSeq (\\d+)");
        for (auto it = line.globalMatch(log()); it.hasNext();) {
            const auto m = it.next();
            if (seen.insert(m.captured(2).toInt()).second) out.push_back(m.captured(1) == "with");
        }
        return out;
    }

    // An out-of-dialog request from `peerPort` through this proxy.
    std::string request(const std::string& method, const std::string& uri, uint16_t peerPort,
                        const std::string& body = "", const std::string& callId = "k-1") const {
        return method + " " + uri +
               " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peerPort) +
               ";branch=z9hG4bK-" + method + callId +
               ";rport\r\nMax-Forwards: 70\r\nFrom: \"Alice\" <sip:alice@127.0.0.1>;tag=a1\r\n"
               "To: <" +
               uri + ">\r\nCall-ID: " + callId + "\r\nCSeq: 1 " + method +
               "\r\nContact: <sip:alice@127.0.0.1:" + std::to_string(peerPort) + ">\r\n" +
               (body.empty() ? "" : "Content-Type: application/sdp\r\n") +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // The status kamailio's route gives a request for the line's address of record: 404 while
    // no binding is held, else what the line answers.
    int probeBinding(const std::string& aor) const {
        UdpPeer peer;
        static int n = 0;
        peer.send(request("OPTIONS", aor, peer.port(), "", "probe-" + std::to_string(++n)), port_);
        auto answer = peer.receiveSip(2000ms);
        return answer ? answer->status : 0;
    }

  private:
    QTemporaryDir dir_;
    uint16_t port_;
    uint16_t tlsPort_ = 0;
    Child process_;
};

}  // namespace kestrin::siptest
