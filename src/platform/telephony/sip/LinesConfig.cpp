/*
 * Turns the text of the lines file into LineConfig records plus a list of problems, and writes a
 * commented example when no file exists. loadLines reads the file and hands its text to
 * parseLines, which splits it into groups, passes each SIP group's keys in order through setField,
 * and then checks the finished lines for combinations that do not fit. An empty optional means a
 * key was accepted, otherwise it holds the fault's text. Problems are gathered so that the user
 * sees them together, and loadLines drops the SIP lines if there is even one. checkLineKey runs a
 * single key through the same setField.
 */
#include "platform/telephony/sip/LinesConfig.h"

#include "platform/telephony/LinesIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::telephony::sip {

namespace {
// The texts of this file, in the user's language.
struct Text {
    // Gives the free functions here a static tr(), as they belong to no QObject. The class name in
    // it is the context under which translations are looked up, so changing it would lose them.
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::sip::LinesConfig)
};
}  // namespace

namespace {

// The one spelling of each transport, used both to recognise a value and to name it in a fault's
// text. The switch has no default, so a compiler that warns about unhandled enumerators points
// here when a transport is added.
const char* transportName(SipTransport t) {
    switch (t) {
        case SipTransport::Tcp:
            return "tcp";
        case SipTransport::Tls:
            return "tls";
        case SipTransport::Udp:
            break;
    }
    return "udp";
}

// Compares the name with transportName's spellings, ignoring case: "TLS" gives Tls, while "sctp"
// or an empty name gives nullopt. A new transport has to join this list as well, or its name is
// refused.
std::optional<SipTransport> transportNamed(const QString& name) {
    for (SipTransport t : {SipTransport::Udp, SipTransport::Tcp, SipTransport::Tls})
        if (name.compare(QLatin1String(transportName(t)), Qt::CaseInsensitive) == 0) return t;
    return std::nullopt;
}

// What one line's keys said so far, beyond its fields: a later key that disagrees with an
// earlier one about the transport is a fault of the later one.
struct LineState {
    // Needed because line.transport holds a value from the start: a default udp could not be told
    // from one that was asked for. A sip: address without a transport parameter leaves this false.
    bool transportChosen = false;
};

// Takes the transport a line's key asks for, unless an earlier key asked for another.
Fault chooseTransport(LineConfig& line, LineState& state, SipTransport t) {
    // Asking twice for the same transport is fine. With registrar=sips:example.com first,
    // transport=tls passes but transport=tcp is a fault, and the line stays on tls.
    if (state.transportChosen && line.transport != t)
        return Text::tr("asks for transport %1, but the line already uses %2")
            .arg(QLatin1String(transportName(t)), QLatin1String(transportName(line.transport)));
    line.transport = t;
    state.transportChosen = true;
    return std::nullopt;
}

// A SIP or SIPS URI; the transport it asks for, if any, becomes the line's.
Fault readUri(LineConfig& line, LineState& state, const QString& value, const QString& example,
              QString& out) {
    const bool secure = value.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive);
    const bool plain = value.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive);
    // Something must follow the scheme: "sips:" has five characters and "sip:" four, so the
    // shortest values accepted have six and five.
    if ((!secure && !plain) || value.size() < (secure ? 6 : 5))
        return Text::tr("not a SIP address such as %1").arg(example);
    std::optional<SipTransport> wanted;
    if (secure) wanted = SipTransport::Tls;
    // Whatever follows '?' is the URI's headers and is cut off first, so a "transport=" there does
    // not count. Piece 0 is the address itself, hence the loop starts at 1.
    const QStringList params = value.section(QLatin1Char('?'), 0, 0).split(QLatin1Char(';'));
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QString p = params[i].trimmed();
        if (!p.startsWith(QLatin1String("transport="), Qt::CaseInsensitive)) continue;
        // "transport=" is ten characters long, so mid(10) is its value:
        // "sip:example.com;transport=tcp" yields "tcp".
        const auto t = transportNamed(p.mid(10));
        if (!t) return Text::tr("the transport is none of udp, tcp and tls");
        if (secure && *t != SipTransport::Tls)
            return Text::tr("a sips: address travels over tls only");
        wanted = t;
    }
    // An address that names no transport makes no choice, which leaves a later key free to make
    // one.
    if (wanted)
        if (auto f = chooseTransport(line, state, *wanted)) return f;
    // Stored whole, parameters included, and not before the checks have passed: a refused address
    // leaves the field as it was.
    out = value;
    return std::nullopt;
}

// Applies one key to the line. Key names are compared exactly, in lower case. Keys may come in any
// order and may repeat, so a rule that involves two fields belongs in parseLines' second pass; the
// transport is the exception, tracked through the state.
Fault setField(LineConfig& line, LineState& state, const QString& key, const QString& value) {
    if (key == QLatin1String("name")) {
        if (value.isEmpty()) return Text::tr("the name is empty");
        line.name = value;
    } else if (key == QLatin1String("listen")) {
        // host:port, the host optional; [v6]:port for IPv6.
        QString host = value;
        // Starts from the line's present port, so a value without one keeps it. Working on a copy
        // means that a bad port changes neither the host nor the port.
        uint16_t port = line.listenPort;
        const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
        // More than one colon without a leading bracket is an IPv6 address with no port: "::1"
        // must not be split at its last colon.
        const bool bareV6 = value.count(QLatin1Char(':')) > 1 && !value.startsWith('[');
        // "[::1]:5070" is split at the last colon, while "[::1]" ends with the bracket, so its
        // last colon is part of the address.
        if (colon >= 0 && !value.endsWith(QLatin1Char(']')) && !bareV6) {
            host = value.left(colon);
            if (auto f = readPort(value.mid(colon + 1), port)) return f;
        }
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        if (host.isEmpty() && colon < 0) return Text::tr("no address or port");
        // ":5070" has a colon but no host: it changes the port and keeps the host the line already
        // has.
        if (!host.isEmpty()) line.listenHost = host;
        line.listenPort = port;
    } else if (key == QLatin1String("port")) {
        return readPort(value, line.listenPort);
    } else if (key == QLatin1String("rtp_ports")) {
        uint lo = 0, hi = 0;
        if (auto f = readRange(value, 1, 65535, lo, hi)) return f;
        line.rtpPortMin = static_cast<uint16_t>(lo);
        line.rtpPortMax = static_cast<uint16_t>(hi);
    } else if (key == QLatin1String("ring_interval")) {
        return readSeconds(value, 0.5, 60, line.ringIntervalMs);
    } else if (key == QLatin1String("media_timeout")) {
        return readSeconds(value, 0.1, 3600, line.mediaTimeoutMs);
    } else if (key == QLatin1String("registration_timeout")) {
        return readSeconds(value, 0.1, 60, line.registrationTimeoutMs);
    } else if (key == QLatin1String("retry_interval")) {
        uint lo = 0, hi = 0;
        // The limits are in seconds and the fields in milliseconds: "30-600" becomes 30000 and
        // 600000. The upper limit of 86400 gives 86400000, which still fits an int.
        if (auto f = readRange(value, 1, 86400, lo, hi)) return f;
        line.retryMinMs = static_cast<int>(lo * 1000);
        line.retryMaxMs = static_cast<int>(hi * 1000);
    } else if (key == QLatin1String("keepalive")) {
        bool ok = false;
        const uint v = value.toUInt(&ok);
        // toUInt also refuses a sign of minus or a fraction, so "-1" and "2.5" are faults, while 0
        // passes and means off.
        if (!ok || v > 3600) return Text::tr("not a number of seconds from 0 (off) to 3600");
        line.keepaliveS = v;
    } else if (key == QLatin1String("registrar")) {
        return readUri(line, state, value, QStringLiteral("sip:sip.example.com"), line.registrar);
    } else if (key == QLatin1String("user")) {
        line.user = value;
    } else if (key == QLatin1String("auth_user")) {
        line.authUser = value;
    } else if (key == QLatin1String("password")) {
        line.password = value;
    } else if (key == QLatin1String("expires")) {
        bool ok = false;
        const uint v = value.toUInt(&ok);
        if (!ok || v < 60) return Text::tr("not a whole number of seconds of at least 60");
        line.expires = v;
    } else if (key == QLatin1String("outbound_proxy")) {
        return readUri(line, state, value, QStringLiteral("sip:proxy.example.com:5060"),
                       line.outboundProxy);
    } else if (key == QLatin1String("transport")) {
        const auto t = transportNamed(value);
        if (!t) return Text::tr("none of udp, tcp and tls");
        return chooseTransport(line, state, *t);
    } else if (key == QLatin1String("srtp")) {
        const QString v = value.toLower();
        if (v == QLatin1String("off"))
            line.srtp = SrtpMode::Off;
        else if (v == QLatin1String("offer"))
            line.srtp = SrtpMode::Offer;
        else if (v == QLatin1String("require"))
            line.srtp = SrtpMode::Require;
        else
            return Text::tr("none of off, offer and require");
    } else if (key == QLatin1String("tls_ca")) {
        if (value.isEmpty()) return Text::tr("no file named");
        // A relative path is taken from the home directory, not from the working directory, and an
        // absolute one stays as it is. The file is opened just to report an unreadable one now;
        // its contents are not examined here.
        QFile ca(QDir::home().absoluteFilePath(value));
        if (!ca.open(QIODevice::ReadOnly))
            return Text::tr("cannot read it: %1").arg(ca.errorString());
        line.tlsCa = ca.fileName();
    } else if (key == QLatin1String("keyring")) {
        return readYesNo(value, line.passwordInKeyring);
    } else if (key == QLatin1String("accept_direct")) {
        return readYesNo(value, line.acceptDirect);
    } else {
        return noSuchKey();
    }
    return std::nullopt;
}

}  // namespace

// Works on the text alone, except that a tls_ca key opens the file it names. Lines with faults
// stay in the result beside the problems, so the caller decides what to do with them.
LinesFile parseLines(const QString& text) {
    LinesFile file;
    IniRows rows = tokeniseLines(text);
    file.problems = rows.problems;
    for (const IniGroup& group : rows.groups) {
        // Modem groups are counted but their keys are not checked here; the count lets loadLines
        // accept a file that has no SIP line.
        if (group.isModem()) {
            ++file.modemLines;
            continue;
        }
        // This reference holds until the next emplace_back, which may move the lines, so it must
        // not outlive the group's turn.
        LineConfig& line = file.lines.emplace_back();
        // The title serves as the name until a name key replaces it; the group field keeps the
        // title either way.
        line.name = group.title;
        line.group = group.title;
        LineState state;
        // The problem text never carries the value: it may be a password.
        for (const IniKey& key : group.keys)
            if (auto fault = setField(line, state, key.key, key.value))
                file.problems << keyProblem(key, *fault);
    }
    // A second pass, because these rules compare fields whose keys may stand in any order: tls_ca
    // may come before the transport=tls that justifies it.
    for (auto& l : file.lines) {
        if (l.authUser.isEmpty()) l.authUser = l.user;
        if (l.registers() && l.user.isEmpty())
            file.problems << Text::tr("line \"%1\": a registrar without a user").arg(l.name);
        // Its calls come over the connection it opens to the registrar: it has no certificate
        // to take connections of its own with.
        if (l.transport == SipTransport::Tls && !l.registers())
            file.problems << Text::tr("line \"%1\": tls without a registrar").arg(l.name);
        if (l.passwordInKeyring && !l.password.isEmpty())
            file.problems
                << Text::tr("line \"%1\": a password in the file and keyring=yes").arg(l.name);
        if (!l.tlsCa.isEmpty() && l.transport != SipTransport::Tls)
            file.problems
                << Text::tr("line \"%1\": tls_ca on a line that does not use tls").arg(l.name);
    }
    return file;
}

// Checks a key against a fresh line, so a conflict with the line's other keys does not show here.
// The key is lowered first because setField compares it exactly.
std::optional<QString> checkLineKey(const QString& key, const QString& value) {
    LineConfig line;
    LineState state;
    return setField(line, state, key.toLower(), value);
}

QString LinesFile::problemText() const {
    if (problems.isEmpty()) return {};
    // Both arguments go into one arg() call, which fills the places in a single pass: a "%1"
    // inside the path or a line's name is left alone.
    return Text::tr(
               "The file %1 cannot be read as written, so no telephone line of it is "
               "used:\r%2\rCorrect the file and start Kestrin again.")
        .arg(path.isEmpty() ? QStringLiteral("lines.ini") : path, problems.join(QLatin1Char('\r')));
}

// The defaults quoted in this text are plain words with no link to LineConfig, so a changed
// default has to be changed here too. Everything up to [local] is a comment, which leaves one live
// group.
QString exampleLinesFile() {
    return QStringLiteral(
        "; Kestrin's telephone lines. One [group] per line, in the order the machine lists them.\n"
        "; The file holds passwords: keep it readable by you only (mode 0600).\n"
        ";\n"
        "; name           the line's name, as the Setup dialog lists it\n"
        "; listen         local address and UDP port for SIP, e.g. 127.0.0.1:5060 or 0.0.0.0:5070\n"
        "; rtp_ports      local UDP ports for the audio, e.g. 10000-20000\n"
        "; ring_interval  seconds between rings of an offered call (default 6)\n"
        "; media_timeout  seconds without any RTP from the caller after which a call is hung up\n"
        ";                (default 60)\n"
        ";\n"
        "; To receive calls through a provider, register with it:\n"
        "; registrar      the provider's registrar, e.g. sip:sip.example.com\n"
        "; user           your user name at the provider (the user part of your SIP address)\n"
        "; auth_user      the name to authenticate with, when it differs from user\n"
        "; password       the password to authenticate with\n"
        "; keyring        yes: the password is in the desktop's keyring, not here (the Lines\n"
        ";                window puts it there)\n"
        "; expires        seconds a registration lasts (refreshed before it ends; default 3600)\n"
        "; registration_timeout  seconds switching on waits for the registrar to accept the\n"
        ";                line before it reports that it has not (default 5)\n"
        "; outbound_proxy a proxy every request goes through, e.g. sip:proxy.example.com:5060\n"
        "; accept_direct  yes: take calls from anyone, not only from the registrar and the\n"
        ";                outbound proxy (default no)\n"
        "; keepalive      seconds between keep-alives to the registrar, which keep a NAT router\n"
        ";                passing the provider's calls (default 25; 0 = off)\n"
        "; retry_interval seconds before a failed registration is tried again: the first wait,\n"
        ";                then doubling up to the second (default 30-600)\n"
        "; transport      udp, tcp or tls (default udp, or what the registrar's address asks\n"
        ";                for: sips:... or ;transport=tcp); the line speaks that one only\n"
        "; tls_ca         a file of CA certificates a tls line trusts in place of the system's\n"
        "; srtp           off, offer or require: encrypt a call's audio (SDES-SRTP) never, when\n"
        ";                the caller offers it, or always, refusing callers who do not (default\n"
        ";                off); the keys travel in the SIP messages, so use it over tls\n"
        ";\n"
        "; Example of a registered line:\n"
        "; [provider]\n"
        "; name=My provider\n"
        "; listen=0.0.0.0:5070\n"
        "; registrar=sip:sip.example.com\n"
        "; user=5551234\n"
        "; password=secret\n"
        "\n"
        "[local]\n"
        "name=Local SIP line\n"
        "listen=127.0.0.1:5060\n");
}

// Has three outcomes: a readable file is parsed, one that exists but cannot be opened yields a
// problem and no lines, and a missing one is created from the example while a default line is
// returned.
LinesFile loadLines() {
    QFile f(linesIniPath());
    const QString dir = QFileInfo(f.fileName()).path();
    if (f.open(QIODevice::ReadOnly)) {
        LinesFile file = parseLines(QString::fromUtf8(f.readAll()));
        file.path = f.fileName();
        // A file of nothing but comments would otherwise pass silently with no line at all. One
        // with modem groups alone is fine.
        if (file.lines.empty() && file.modemLines == 0 && file.problems.isEmpty())
            file.problems << Text::tr("no [group], so no line");
        // All or nothing: one fault in one group takes away every SIP line, so none runs on
        // half-read settings. The modem count is kept.
        if (!file.problems.isEmpty()) file.lines.clear();
        return file;
    }
    if (f.exists()) {
        LinesFile file;
        file.path = f.fileName();
        file.problems << f.errorString();
        return file;
    }
    // NewOnly makes the open fail if the file has appeared since the check above, so it is never
    // overwritten.
    if (!f.exists() && QDir().mkpath(dir) && f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Narrowed to the owner before any text is written, matching the mode 0600 that the
        // example asks for.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(exampleLinesFile().toUtf8());
        f.close();
    }
    // Reached whether or not the example could be written: a read-only home still gets one line
    // with LineConfig's defaults.
    return LinesFile{{LineConfig{}}, {}, {}};
}

}  // namespace platform::telephony::sip
