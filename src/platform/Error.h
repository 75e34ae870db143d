#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// Every failing platform operation throws this (or a subclass). The description is the text the
// machine shows to the user after its own prefix, so it is written for a person.
class Error : public std::runtime_error {
  public:
    explicit Error(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}
    const QString& description() const { return description_; }

  private:
    QString description_;
};

}  // namespace platform
