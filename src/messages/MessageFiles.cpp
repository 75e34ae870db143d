#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "app/frmMain.h"
#include "messages/MessageInfo.h"
#include "messages/MessageName.h"
#include "messages/MessageStore.h"
#include "platform/desktop/Desktop.h"

namespace kestrin {

QString frmMain::messagesFolder() const {
    return QDir(platform::desktop::programFolder()).filePath(QStringLiteral("Messages"));
}

namespace {

// Ordinary visible files only, extension in any letter case.
QDir messageListing(const QString& folder) {
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.wav")});
    dir.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Unsorted);
    return dir;
}

}  // namespace

QStringList frmMain::GetMessages() {
    // Oldest first, as the calls came: by the time the file was written, then by name for
    // files of the same moment (the directory's own order is arbitrary).
    struct Entry {
        qint64 modified;
        QString name;
    };
    std::vector<Entry> entries;
    for (const QFileInfo& f : messageListing(messagesFolder()).entryInfoList())
        entries.push_back(
            {f.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(), f.fileName()});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.modified != b.modified) return a.modified < b.modified;
        return a.name < b.name;
    });
    QStringList names;
    names.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& e : entries) names << std::move(e.name);
    return names;
}

MessageStore& frmMain::messageStore() {
    if (!messageStore_) {
        messageStore_ = new MessageStore(messagesFolder(), this);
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
    const QDateTime now = QDateTime::currentDateTime();
    // The long time without its time-zone name, which has no place in a file name.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    const QString text = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(now.time(), timeFormat.trimmed());
    return ReplaceTimeSeparators(text);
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
