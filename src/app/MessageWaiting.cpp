#include "app/MessageWaiting.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/frmMain.h"
#include "messages/MessageInfo.h"
#include "messages/MessageName.h"
#include "messages/MessageStore.h"

namespace kestrin {

namespace {
// The texts of the notification, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::MessageWaiting)
};
}  // namespace

Caller callerFromFileName(const QString& fileName) {
    // Read as the main window reads it when the message plays, and as the Messages window lists
    // it: the name is all between the first comma and the last.
    const MessageInfoParts parts = readMessageInfo(QFileInfo(fileName).fileName());
    return {InertCallerText(parts.name.value_or(QString())).trimmed(),
            InertCallerText(parts.number.value_or(QString())).trimmed()};
}

Notification messageNotification(const QString& fileName) {
    const Caller c = callerFromFileName(fileName);
    QString from;
    if (!c.name.isEmpty() && !c.number.isEmpty())
        from = QStringLiteral("%1 (%2)").arg(c.name, c.number);
    else if (!c.name.isEmpty())
        from = c.name;
    else if (!c.number.isEmpty())
        from = c.number;
    else
        from = Text::tr("an unknown caller");
    return {Text::tr("New message"), Text::tr("From %1").arg(from)};
}

MessageWaiting::MessageWaiting(frmMain& window)
    : QObject(&window),
      // Until the folder has been listed, none; the count comes as it changes.
      count_(window.messageStore().listed() ? window.messageStore().count() : 0) {
    connect(&window, &frmMain::messageCountChanged, this, &MessageWaiting::setCount);
    connect(&window, &frmMain::messageRecorded, this, [this](const QString& fileName) {
        const Notification n = messageNotification(fileName);
        emit messageArrived(n.summary, n.body);
    });
}

QString MessageWaiting::toolTip() const {
    if (count_ == 0) return tr("Kestrin: no messages");
    if (count_ == 1) return tr("Kestrin: 1 message");
    return tr("Kestrin: %1 messages").arg(count_);
}

void MessageWaiting::setCount(int count) {
    if (count == count_) return;
    count_ = count;
    emit countChanged(count);
}

}  // namespace kestrin
