#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <vector>

#include "app/frmMain.h"
#include "messages/MessageInfo.h"
#include "messages/MessageName.h"
#include "messages/MessageStore.h"
#include "messages/MessageTime.h"
#include "platform/desktop/Desktop.h"

namespace kestrin {

QString frmMain::messagesFolder() const {
    return QDir(platform::desktop::programFolder()).filePath(QStringLiteral("Messages"));
}

QStringList frmMain::GetMessages() {
    // Oldest first, as the calls came: by the time the name gives, else the file's time, then by
    // name for messages of the same moment (the directory's own order is arbitrary). The store
    // has the folder's names and keeps each message's time once read.
    MessageStore& store = messageStore();
    store.sync();
    std::vector<const MessageEntry*> entries;
    entries.reserve(store.entries().size());
    for (const MessageEntry& e : store.entries()) entries.push_back(&e);
    std::sort(entries.begin(), entries.end(), [](const MessageEntry* a, const MessageEntry* b) {
        if (a->receivedMs() != b->receivedMs()) return a->receivedMs() < b->receivedMs();
        return a->fileName < b->fileName;
    });
    QStringList names;
    names.reserve(static_cast<qsizetype>(entries.size()));
    for (const MessageEntry* e : entries) names << e->fileName;
    return names;
}

MessageStore& frmMain::messageStore() {
    if (!messageStore_) {
        // Made ahead by the program (its first listing may still be running), or now.
        messageStore_ = services.messages ? services.messages : new MessageStore(messagesFolder());
        messageStore_->setParent(this);
        // A message that comes or goes on its own (dropped in or deleted by hand) shows too.
        connect(messageStore_, &MessageStore::countChanged, this, [this](int count) {
            lblNumMsg->setText(QString::number(count));
            emit messageCountChanged(count);
        });
    }
    return *messageStore_;
}

void frmMain::ShowMessageCount() {
    // The store has followed the folder's changes; it takes in those not yet delivered, so the
    // count is the folder's at this moment without listing it again.
    MessageStore& store = messageStore();
    store.sync();
    const int count = store.count();
    lblNumMsg->setText(QString::number(count));
    emit messageCountChanged(count);
}

QString frmMain::GetTimeStamp() {
    const QLocale locale;
    // Every call's arrival asks for it: the locale's format is made once, not each time, and
    // calls that come in the same second (a flood) share its text, whose local conversion
    // reads the time zone anew each time.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (!timeStampLocale_ || *timeStampLocale_ != locale) {
        timeStampLocale_ = locale;
        timeStampFormat_ = timeStampFormat(locale);
        timeStampSecond_.reset();
    }
    if (timeStampSecond_ != second) {
        timeStampText_ = ReplaceTimeSeparators(
            locale.toString(QDateTime::fromSecsSinceEpoch(second), timeStampFormat_));
        timeStampSecond_ = second;
    }
    return timeStampText_;
}

void frmMain::ShowMessageInfo(QString t) {
    // Each step that cannot be done (a comma missing, a tail too short) leaves its label as it
    // was and the next step goes on. A file put into the folder by other means may carry format
    // characters the machine's own names never do; they are shown inert.
    const MessageInfoParts parts = readMessageInfo(InertCallerText(t));
    if (parts.time) lblTime->setText(*parts.time);
    if (parts.name) lblName->setText(*parts.name);
    if (parts.number) lblNumber->setText(*parts.number);
}

}  // namespace kestrin
