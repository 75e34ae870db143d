#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::telephony::sip {

// How a line's SIP messages travel.
enum class SipTransport { Udp, Tcp, Tls };
// Whether a line's calls encrypt their media (SDES-SRTP): never, when the caller offers it, or
// always (a caller who does not offer it is refused).
enum class SrtpMode { Off, Offer, Require };

// One telephone line as lines.ini describes it.
struct LineConfig {
    QString name = QStringLiteral("Local SIP line");
    QString group;  // the [group] of lines.ini that describes it
    QString listenHost = QStringLiteral("127.0.0.1");
    uint16_t listenPort = 5060;
    // Where the line's RTP sockets are taken from.
    uint16_t rtpPortMin = 10000;
    uint16_t rtpPortMax = 20000;
    int ringIntervalMs = 6000;
    // A connected call whose caller sends no RTP for this long is over (the caller's phone or
    // network is gone without a BYE).
    int mediaTimeoutMs = 60000;
    // An answered call whose 200 gets no ACK for this long is over (64 T1 of RFC 3261).
    int ackTimeoutMs = 32000;
    // How long registering for the line's calls waits for the registrar's first verdict, and how
    // long any REGISTER waits for an answer before the attempt counts as failed.
    int registrationTimeoutMs = 5000;
    // After a failed registration the line tries again: first after retryMinMs, each further
    // failure doubling the wait up to retryMaxMs.
    int retryMinMs = 30000;
    int retryMaxMs = 600000;
    // Seconds between CRLF keep-alives to the registrar while registered (0: none). They keep a
    // NAT's binding open so that the provider's INVITEs reach the line.
    uint32_t keepaliveS = 25;

    // Registration, when `registrar` is set (a SIP URI such as "sip:sip.example.com").
    QString registrar;
    QString user;      // the user part of the line's address of record
    QString authUser;  // defaults to `user`
    QString password;  // never logged or shown
    // The password is in the desktop's keyring under the line's group, not in the file; the line
    // registers once the keyring has given it.
    bool passwordInKeyring = false;
    uint32_t expires = 3600;
    QString outboundProxy;  // a SIP URI; requests are routed through it
    // A registered line takes INVITEs only from its registrar and outbound proxy, unless this
    // is set (a provider that sends calls from other servers).
    bool acceptDirect = false;
    // UDP unless the `transport` key, a registrar or outbound proxy URI with ";transport=" or a
    // sips: URI says otherwise. A line speaks this one transport only.
    SipTransport transport = SipTransport::Udp;
    SrtpMode srtp = SrtpMode::Off;
    // A file of CA certificates a TLS line trusts in place of the system's (a private CA).
    QString tlsCa;

    bool registers() const { return !registrar.isEmpty(); }
};

struct LinesFile {
    std::vector<LineConfig> lines;
    // What in the file cannot be read as written, one entry per fault ("line 3, key \"listen\":
    // ..."); never a value, which may be a password.
    QStringList problems;
    QString path;        // the file read, when one was
    int modemLines = 0;  // groups with a modem= key, which the modem provider reads

    // The text that tells the owner why no line of the file is used; empty when all is well.
    QString problemText() const;
};

// Parses the text of lines.ini: one [group] per line, in file order (so line device numbers
// stay put); `;` and `#` start comments; a group without `name` is named after the group.
LinesFile parseLines(const QString& text);

// What the reader says of one key's value on its own (the checks between keys, such as a
// registrar without a user, are parseLines's); nothing when it takes the value.
std::optional<QString> checkLineKey(const QString& key, const QString& value);

// Reads $XDG_CONFIG_HOME/Kestrin/lines.ini (via the user's configuration folder). When the file
// is absent it writes the documented example, readable by the user only, and returns the one
// default line, which is what the example describes. A file that cannot be read as written
// gives no line at all: a line guessed in place of the one the owner wrote would take calls
// somewhere else, or with other credentials.
LinesFile loadLines();

// The documented example written when no file exists.
QString exampleLinesFile();

}  // namespace platform::telephony::sip
