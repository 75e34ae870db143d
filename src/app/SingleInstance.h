#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QLocalServer;
class QLocalSocket;

namespace kestrin {

// One running Kestrin per program folder: a second start hands what it was asked to do to the
// running one and ends, instead of answering calls beside it on the same messages.
//
// The running instance listens on a local socket in the user's runtime folder
// ($XDG_RUNTIME_DIR), named after the program folder. A second start connects and sends one
// line of words, its commands (for example "show switch-on"), and waits for "ok". Each word is
// served by the handler registered for it; words without a handler are ignored, so an older
// instance still serves what it knows of a newer start's request. New commands need only a
// handler on one side and the word on the other.
//
// GUI thread only.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(const QString& programFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `commands` to the instance already running on this folder. True when one took them:
    // this start is then to end. False when none runs; this one then listens itself. A running
    // one that takes no request within a few seconds counts as none (the socket is taken over).
    bool handOverOrListen(const QStringList& commands);

    // What to do for a command word that a later start sends.
    void onCommand(const QString& word, std::function<void()> handler);

    // The socket's path (for messages and tests).
    QString socketPath() const { return path_; }

  private:
    void serve(QLocalSocket* socket);

    QString path_;
    QLocalServer* server_ = nullptr;
    std::map<QString, std::function<void()>> handlers_;
};

}  // namespace kestrin
