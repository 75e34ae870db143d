#pragma once

#include <QString>
#include <optional>

namespace kestrin {

// The remote access code: the string of digits the owner chose, leading zeros included. The
// settings store never holds it in clear, only a salted PBKDF2 hash of the digit string.
//
// Two earlier stored forms are still read: plain digits, taken as the string they are, and the
// hash of a 16-bit number, which matches the digits of that number as written without leading
// zeros (the zeros the owner once typed were not kept). Setup stores either in the current form
// at its next save.
class RemoteCode {
  public:
    static constexpr int maxDigits = 10;

    // Whether a text can be a code: 1 to maxDigits of the digits 0-9, nothing else.
    static bool isDigitString(const QString& text);
    // The protected form of a digit string (one that passes isDigitString), for the store.
    static QString protect(const QString& digits);
    // Whether a stored text is protected in either form, and whether in the current one.
    static bool isProtected(const QString& stored);
    static bool isCurrentForm(const QString& stored);
    // A stored code in the current form: plain digits are protected, and the hash of a number
    // is the hash of its digits already, so it only gets the current name. None for a text
    // that holds no code (it is left as it is).
    static std::optional<QString> inCurrentForm(const QString& stored);
    // The code a stored text holds: none for an absent or empty value. Throws ConversionError
    // (app/Conversions.h) when a plain text is no digit string.
    static std::optional<RemoteCode> fromStored(const QString& stored);

    enum class Match { Yes, NotYet, Never };
    // Whether the digits a caller has keyed so far are the code. Never: no further digit can
    // make them match. Costs one full hash whenever the answer is not plain from the length or
    // the characters alone, and the same time whatever the digits are.
    Match check(const QString& keyed) const;
    bool matches(const QString& keyed) const { return check(keyed) == Match::Yes; }

  private:
    enum class Form { Digits, Number };
    RemoteCode(Form form, QString stored) : form_(form), stored_(std::move(stored)) {}
    Form form_;
    QString stored_;
};

}  // namespace kestrin
