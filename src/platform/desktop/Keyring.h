#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

// The desktop's keyring (the freedesktop Secret Service, or KWallet) through QtKeychain: where
// the program keeps the passwords of its lines, so that no file holds them. Asynchronous: the
// answer comes on the thread of `context` (which has an event loop), and not at all once
// `context` is gone. GUI thread.
namespace platform::desktop::keyring {

// What the keyring said: the secret, or why there is none, in words ("the keyring is locked").
struct Answer {
    std::optional<QString> secret;
    QString problem;
};

void read(const QString& key, QObject* context, std::function<void(Answer)> done);
// Empty when the keyring holds it now, else why not.
void write(const QString& key, const QString& secret, QObject* context,
           std::function<void(QString problem)> done);
void remove(const QString& key);

// Calls `again` once, on the thread of `context`, as soon as the keyring may answer otherwise
// than it did: a collection locked, unlocked or changed, or a keyring service come up; where
// none of these is signalled (KWallet), after `fallbackMs`. Not at all once `context` is gone.
void whenChanged(QObject* context, int fallbackMs, std::function<void()> again);

// The key of a line's password: its [group] in lines.ini.
QString lineKey(const QString& group);

}  // namespace platform::desktop::keyring
