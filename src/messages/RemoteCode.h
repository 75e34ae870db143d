#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kestrin {

// The remote access code as the settings store keeps it: never in clear text, but a salted
// PBKDF2 hash of the code's 16-bit value. A code left as plain digits by an earlier run is still
// read. The caller's keyed digits match when, read as one number, they equal the code (so leading
// zeros are allowed).
class RemoteCode {
  public:
    // The protected form of a code, for the settings store.
    static QString protect(int16_t code);
    // Whether a stored text is already in the protected form.
    static bool isProtected(const QString& stored);
    // The code a stored text holds: none for an absent or empty value. Throws
    // ConversionError (app/Conversions.h) when plain text is not a 16-bit number.
    static std::optional<RemoteCode> fromStored(const QString& stored);

    bool matches(double keyed) const;

  private:
    explicit RemoteCode(QString stored) : stored_(std::move(stored)) {}
    QString stored_;
};

}  // namespace kestrin
