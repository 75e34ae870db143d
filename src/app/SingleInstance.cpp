#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace kestrin {

namespace {

constexpr int answerWaitMs = 5000;
constexpr qint64 longestRequest = 4096;

QString runtimeFolder() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir;
}

// One socket per program folder: two machines on two folders are two machines (a test's, a
// second line's), two on one folder would record over and delete each other's messages.
QString socketPathFor(const QString& programFolder) {
    const QFileInfo folder(programFolder);
    const QString canonical = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath()
                                                                   : folder.canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(runtimeFolder())
        .filePath(QStringLiteral("kestrin-%1.socket").arg(QString::fromLatin1(hash)));
}

}  // namespace

SingleInstance::SingleInstance(const QString& programFolder, QObject* parent)
    : QObject(parent), path_(socketPathFor(programFolder)) {}

SingleInstance::~SingleInstance() = default;

void SingleInstance::onCommand(const QString& word, std::function<void()> handler) {
    handlers_[word] = std::move(handler);
}

bool SingleInstance::handOverOrListen(const QStringList& commands) {
    // Two starts at the same moment: one of them listens, the other hands over to it.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    lock.tryLock(answerWaitMs);

    QLocalSocket socket;
    socket.connectToServer(path_);
    if (socket.waitForConnected(answerWaitMs)) {
        socket.write((commands.join(QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8());
        socket.flush();
        while (!socket.canReadLine() && socket.waitForReadyRead(answerWaitMs)) {
        }
        if (socket.readLine().trimmed() == "ok") return true;
        // Connected but never answered: a hung instance cannot be served, nor wait forever.
    }
    socket.abort();

    // Nobody answers: what is there is left by an instance that has ended.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) serve(s);
    });
    if (!server_->listen(path_))
        qWarning().noquote() << "kestrin: a second start cannot reach this one:"
                             << server_->errorString();
    return false;
}

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            // Only ever a short line; anything longer is no request of ours.
            if (socket->bytesAvailable() > longestRequest) socket->abort();
            return;
        }
        const QString line = QString::fromUtf8(socket->readLine(longestRequest)).trimmed();
        socket->write("ok\n");
        socket->flush();
        socket->disconnectFromServer();
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const auto handler = handlers_.find(word);
            if (handler != handlers_.end()) handler->second();
        }
    });
}

}  // namespace kestrin
