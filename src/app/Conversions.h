#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kestrin {

class ConversionError : public std::runtime_error {
  public:
    explicit ConversionError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// Reads a text as a number the way the settings are read: in the user's locale (the C locale is
// accepted too), surrounding blanks allowed, a fraction rounded to the nearest integer with halves
// to the even neighbour. Throws ConversionError when it is no number or lies outside
// -32768..32767.
int16_t CInt16(const QString& text);

// Reads the whole text as a double; none when it is no number.
std::optional<double> ReadNumber(const QString& text);

// The check of the Setup boxes: digits with an optional sign and the user's decimal separator.
bool IsNumeric(const QString& text);

}  // namespace kestrin
