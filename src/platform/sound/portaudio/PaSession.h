#pragma once

#include <portaudio.h>
#include <QLoggingCategory>
#include <QString>

namespace platform::sound {

// Where the sound libraries' own diagnostics go: off unless asked for with
// QT_LOGGING_RULES="kestrin.sound.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSound)

// One initialisation of PortAudio, shared by the backend, its devices and their streams, so that
// PortAudio ends only after the last of them. Never throws: when PortAudio cannot start, the
// session lists no devices and error() says why.
class PaSession {
  public:
    PaSession();
    ~PaSession();
    PaSession(const PaSession&) = delete;
    PaSession& operator=(const PaSession&) = delete;

    bool ok() const { return ok_; }
    const QString& error() const { return error_; }

  private:
    bool ok_ = false;
    QString error_;
};

// A PortAudio error as a sentence part, with the host's own text when PortAudio has only
// "unanticipated host error" to say.
QString paErrorText(PaError error);

}  // namespace platform::sound
