#include "messages/RemoteCode.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

#include "app/Conversions.h"

namespace kestrin {

namespace {

constexpr char prefix[] = "pbkdf2-sha256";
constexpr int iterations = 20000;

// PBKDF2-HMAC-SHA256 with one output block, which is all a 32-byte key needs.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int rounds) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < rounds; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < out.size(); ++j) out[j] = static_cast<char>(out[j] ^ u[j]);
    }
    return out;
}

QByteArray codeBytes(int16_t code) {
    return QByteArray::number(static_cast<int>(code));
}

QString encode(const QByteArray& salt, int rounds, int16_t code) {
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(prefix))
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64()))
        .arg(QString::fromLatin1(pbkdf2(codeBytes(code), salt, rounds).toBase64()));
}

}  // namespace

QString RemoteCode::protect(int16_t code) {
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    return encode(salt, iterations, code);
}

bool RemoteCode::isProtected(const QString& stored) {
    return stored.startsWith(QLatin1String(prefix) + QLatin1Char('$'));
}

std::optional<RemoteCode> RemoteCode::fromStored(const QString& stored) {
    if (stored.isEmpty()) return std::nullopt;
    if (isProtected(stored)) return RemoteCode(stored);
    // Plain digits from an earlier run: protect them in memory at once.
    return RemoteCode(protect(CInt16(stored)));
}

bool RemoteCode::matches(double keyed) const {
    if (!std::isfinite(keyed) || keyed != std::floor(keyed) || keyed < -32768 || keyed > 32767)
        return false;
    const QStringList parts = stored_.split(QLatin1Char('$'));
    if (parts.size() != 4) return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    return encode(salt, rounds, static_cast<int16_t>(keyed)) == stored_;
}

}  // namespace kestrin
