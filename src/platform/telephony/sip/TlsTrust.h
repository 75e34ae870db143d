#pragma once

#include <QString>
#include <string>

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

// The TLS context of a line that speaks TLS to its provider. libre's SIP transport checks no
// server certificate of its own accord; this context does: the chain must lead to a CA of the
// system's store (or of `caFile`, when set, in its place), and the certificate must be for
// `host`, the name or IP address the line connects to. A connection that fails the check does
// not carry a single message. Throws nothing: an errno value, with `fault` saying what failed.
// SIP loop only.
int clientTls(struct tls** out, const std::string& host, const QString& caFile, QString& fault);

// Why the last handshake on `tls` failed its certificate check ("certificate not trusted:
// ..."), and forgets it; empty when none failed since the last call.
QString takeCertificateFault(struct tls* tls);

}  // namespace platform::telephony::sip
