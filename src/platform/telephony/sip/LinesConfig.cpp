#include "platform/telephony/sip/LinesConfig.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform::telephony::sip {

namespace {

bool setField(LineConfig& line, const QString& key, const QString& value) {
    bool ok = true;
    auto port = [&](uint16_t& out) {
        const uint v = value.toUInt(&ok);
        ok = ok && v > 0 && v < 65536;
        if (ok) out = static_cast<uint16_t>(v);
    };
    if (key == QLatin1String("name")) {
        line.name = value;
    } else if (key == QLatin1String("listen")) {
        // host:port, the host optional; [v6]:port for IPv6.
        const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
        if (colon < 0 || value.endsWith(QLatin1Char(']'))) {
            line.listenHost = value;
        } else {
            if (colon > 0) line.listenHost = value.left(colon);
            const uint v = value.mid(colon + 1).toUInt(&ok);
            ok = ok && v > 0 && v < 65536;
            if (ok) line.listenPort = static_cast<uint16_t>(v);
        }
        if (line.listenHost.startsWith(QLatin1Char('[')) &&
            line.listenHost.endsWith(QLatin1Char(']')))
            line.listenHost = line.listenHost.mid(1, line.listenHost.size() - 2);
    } else if (key == QLatin1String("port")) {
        port(line.listenPort);
    } else if (key == QLatin1String("rtp_ports")) {
        const QStringList range = value.split(QLatin1Char('-'));
        uint16_t lo = 0, hi = 0;
        ok = range.size() == 2;
        if (ok) {
            const uint a = range[0].trimmed().toUInt(&ok), b = range[1].trimmed().toUInt(&ok);
            ok = ok && a > 0 && a <= b && b < 65536;
            lo = static_cast<uint16_t>(a);
            hi = static_cast<uint16_t>(b);
        }
        if (ok) {
            line.rtpPortMin = lo;
            line.rtpPortMax = hi;
        }
    } else if (key == QLatin1String("ring_interval")) {
        const double s = value.toDouble(&ok);
        ok = ok && s >= 0.5 && s <= 60;
        if (ok) line.ringIntervalMs = static_cast<int>(s * 1000);
    } else if (key == QLatin1String("media_timeout")) {
        const double s = value.toDouble(&ok);
        ok = ok && s >= 0.1 && s <= 3600;
        if (ok) line.mediaTimeoutMs = static_cast<int>(s * 1000);
    } else if (key == QLatin1String("registration_timeout")) {
        const double s = value.toDouble(&ok);
        ok = ok && s >= 0.1 && s <= 60;
        if (ok) line.registrationTimeoutMs = static_cast<int>(s * 1000);
    } else if (key == QLatin1String("registrar")) {
        line.registrar = value;
    } else if (key == QLatin1String("user")) {
        line.user = value;
    } else if (key == QLatin1String("auth_user")) {
        line.authUser = value;
    } else if (key == QLatin1String("password")) {
        line.password = value;
    } else if (key == QLatin1String("expires")) {
        const uint v = value.toUInt(&ok);
        ok = ok && v >= 60;
        if (ok) line.expires = v;
    } else if (key == QLatin1String("outbound_proxy")) {
        line.outboundProxy = value;
    } else if (key == QLatin1String("accept_direct")) {
        const QString v = value.toLower();
        ok = v == QLatin1String("yes") || v == QLatin1String("no");
        if (ok) line.acceptDirect = v == QLatin1String("yes");
    } else {
        ok = false;
    }
    return ok;
}

QString unquote(QString v) {
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

}  // namespace

LinesFile parseLines(const QString& text) {
    LinesFile file;
    LineConfig* current = nullptr;
    bool named = false;
    QString group;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString row = rows[i].trimmed();
        if (row.isEmpty() || row.startsWith(QLatin1Char(';')) || row.startsWith(QLatin1Char('#')))
            continue;
        if (row.startsWith(QLatin1Char('[')) && row.endsWith(QLatin1Char(']'))) {
            if (current && !named) current->name = group;
            group = row.mid(1, row.size() - 2).trimmed();
            file.lines.emplace_back();
            current = &file.lines.back();
            named = false;
            continue;
        }
        const qsizetype eq = row.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? row : row.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : unquote(row.mid(eq + 1).trimmed());
        // The problem text never carries the value: it may be a password.
        if (!current || eq < 0 || !setField(*current, key, value)) {
            file.problems << QStringLiteral("line %1: \"%2\" not understood").arg(i + 1).arg(key);
            continue;
        }
        if (key == QLatin1String("name")) named = true;
    }
    if (current && !named) current->name = group;
    for (auto& l : file.lines)
        if (l.authUser.isEmpty()) l.authUser = l.user;
    return file;
}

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
        "; expires        seconds a registration lasts (refreshed before it ends; default 3600)\n"
        "; registration_timeout  seconds switching on waits for the registrar to accept the\n"
        ";                line before it reports that it has not (default 5)\n"
        "; outbound_proxy a proxy every request goes through, e.g. sip:proxy.example.com:5060\n"
        "; accept_direct  yes: take calls from anyone, not only from the registrar and the\n"
        ";                outbound proxy (default no)\n"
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

LinesFile loadLines() {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Kestrin";
    QFile f(dir + QStringLiteral("/lines.ini"));
    if (f.open(QIODevice::ReadOnly)) {
        LinesFile file = parseLines(QString::fromUtf8(f.readAll()));
        if (file.lines.empty()) file.problems << QStringLiteral("no line in %1").arg(f.fileName());
        return file;
    }
    if (!f.exists() && QDir().mkpath(dir) && f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(exampleLinesFile().toUtf8());
        f.close();
    }
    return LinesFile{{LineConfig{}}, {}};
}

}  // namespace platform::telephony::sip
