/*
 * Lets a test act as the server in a SIP registration one step at a time: it takes a request off
 * the socket, inspects it and sends the status it chooses. Nothing is answered unasked, so a test
 * can also stay silent or reply late. The digest helpers serve to read a header's parameters and
 * recompute the hash.
 */
#pragma once

// A registrar played by hand over UDP loopback, for the registration tests.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <regex>

#include "support/SipTestKit.h"

namespace kestrin::siptest {

inline std::string md5(const std::string& s) {
    return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// The value may be quoted or bare and ends at the first quote or comma: nonce in 'realm="a",
// nonce="xyz"' gives xyz. A missing parameter gives an empty string.
inline std::string param(const std::string& header, const std::string& name) {
    std::smatch m;
    std::regex_search(header, m, std::regex(name + "=\"?([^\",]*)\"?"));
    return m.empty() ? std::string() : std::string(m[1]);
}

class Registrar {
  public:
    SipMessage expectRegister() {
        // On silence or another method the failure is recorded and the test goes on, with an empty
        // message or the one that came.
        auto m = socket.receiveSip(3000ms);
        EXPECT_TRUE(m && m->method == "REGISTER") << (m ? m->raw : "nothing came");
        return m.value_or(SipMessage{});
    }
    // The next datagram that comes before `until`, as a SIP message.
    std::optional<SipMessage> receiveBefore(std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        // Less than a millisecond left rounds down to 0 and counts as too late.
        if (left <= 0ms) return std::nullopt;
        const auto d = socket.receive(left);
        return d ? std::optional(SipMessage::parse(*d)) : std::nullopt;
    }
    // `viaParams` are added to the echoed Via (";received=...;rport=...").
    void answer(const SipMessage& req, const std::string& status, const std::string& extra = "",
                const std::string& viaParams = "") {
        uint16_t to = 0;
        std::smatch m;
        std::string via = req.header("Via");
        if (std::regex_search(via, m, std::regex(":([0-9]+)")))
            to = static_cast<uint16_t>(std::stoi(m[1]));
        if (!viaParams.empty()) {
            // The bare ;rport is taken out, since viaParams brings one with a value.
            const auto rport = via.find(";rport");
            if (rport != std::string::npos) via.erase(rport, 6);
            via += viaParams;
        }
        // Each line in extra must end with its own CRLF, as Content-Length follows directly.
        socket.send(
            "SIP/2.0 " + status + "\r\nVia: " + via + "\r\nFrom: " + req.header("From") +
                "\r\nTo: " + req.header("To") + ";tag=reg\r\nCall-ID: " + req.header("Call-ID") +
                "\r\nCSeq: " + req.header("CSeq") + "\r\n" + extra + "Content-Length: 0\r\n\r\n",
            to);
    }
    UdpPeer socket;
};

}  // namespace kestrin::siptest
