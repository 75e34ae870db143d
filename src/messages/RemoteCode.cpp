#include "messages/RemoteCode.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <QRandomGenerator>
#include <QStringList>

#include "app/Conversions.h"

namespace kestrin {

namespace {

// The current form hashes the digit string; the earlier one hashed the decimal text of a 16-bit
// number. The prefixes tell them apart: "$" ends the earlier one.
constexpr char digitsPrefix[] = "pbkdf2-sha256-digits";
constexpr char numberPrefix[] = "pbkdf2-sha256";
constexpr int iterations = 20000;
// The longest decimal text of a 16-bit number, "32767".
constexpr int numberDigits = 5;

// PBKDF2-HMAC-SHA256, 32 bytes. OpenSSL's is several times faster than one built on Qt's HMAC,
// which keeps each check of a keyed code short on the GUI thread.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int rounds) {
    QByteArray out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), rounds, EVP_sha256(),
                          static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

QString encode(const char* prefix, int rounds, const QByteArray& salt, const QByteArray& hash) {
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(prefix))
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool hasPrefix(const QString& stored, const char* prefix) {
    return stored.startsWith(QLatin1String(prefix) + QLatin1Char('$'));
}

// Every byte is looked at whatever the first difference, so the time tells nothing.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    return a.size() == 32 && a.size() == b.size() &&
           CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

// Whether `keyed` hashes to the hash in `stored`; false for a stored text that is malformed.
bool hashMatches(const QString& stored, const QByteArray& keyed) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4) return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1 || rounds > 10 * iterations) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
    return sameBytes(pbkdf2(keyed, salt, rounds), hash);
}

bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

bool RemoteCode::isDigitString(const QString& text) {
    return !text.isEmpty() && text.size() <= maxDigits && allDigits(text);
}

QString RemoteCode::protect(const QString& digits) {
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    return encode(digitsPrefix, iterations, salt, pbkdf2(digits.toLatin1(), salt, iterations));
}

bool RemoteCode::isProtected(const QString& stored) {
    return hasPrefix(stored, digitsPrefix) || hasPrefix(stored, numberPrefix);
}

bool RemoteCode::isCurrentForm(const QString& stored) {
    return hasPrefix(stored, digitsPrefix);
}

std::optional<QString> RemoteCode::inCurrentForm(const QString& stored) {
    if (hasPrefix(stored, digitsPrefix)) return stored;
    if (hasPrefix(stored, numberPrefix))
        return QLatin1String(digitsPrefix) + stored.mid(qsizetype(sizeof(numberPrefix) - 1));
    const QString digits = stored.trimmed();
    if (isDigitString(digits)) return protect(digits);
    return std::nullopt;
}

std::optional<RemoteCode> RemoteCode::fromStored(const QString& stored) {
    if (stored.isEmpty()) return std::nullopt;
    if (hasPrefix(stored, digitsPrefix)) return RemoteCode(Form::Digits, stored);
    if (hasPrefix(stored, numberPrefix)) return RemoteCode(Form::Number, stored);
    // Plain digits from an earlier run: protected in memory at once.
    const QString digits = stored.trimmed();
    if (!isDigitString(digits)) throw ConversionError(stored);
    return RemoteCode(Form::Digits, protect(digits));
}

RemoteCode::Match RemoteCode::check(const QString& keyed) const {
    if (keyed.isEmpty()) return Match::NotYet;
    // A key that is no digit (*, #, A-D) is in no code, and nothing after it helps.
    if (!allDigits(keyed)) return Match::Never;
    const int longest = form_ == Form::Digits ? maxDigits : numberDigits;
    if (keyed.size() > longest) return Match::Never;
    if (form_ == Form::Number) {
        // A number is written without leading zeros, and no 16-bit number exceeds 32767.
        if (keyed.size() > 1 && keyed.front() == QLatin1Char('0')) return Match::Never;
        if (keyed.toInt() > 32767) return Match::Never;
    }
    if (hashMatches(stored_, keyed.toLatin1())) return Match::Yes;
    return keyed.size() == longest ? Match::Never : Match::NotYet;
}

}  // namespace kestrin
