#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include "app/frmMain.h"
#include "messages/MessageName.h"
#include "platform/desktop/Desktop.h"

namespace kestrin {

QString frmMain::messagesFolder() const {
    return QDir(platform::desktop::programFolder()).filePath(QStringLiteral("Messages"));
}

QStringList frmMain::GetMessages() {
    // Ordinary visible files only, extension in any letter case, in the order the directory
    // delivers them.
    QDir dir(messagesFolder());
    return dir.entryList({QStringLiteral("*.wav")}, QDir::Files | QDir::NoDotAndDotDot,
                         QDir::Unsorted);
}

void frmMain::ShowMessageCount() {
    const auto count = static_cast<int>(GetMessages().size());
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
    t = InertCallerText(t);
    int p = static_cast<int>(t.indexOf(QLatin1Char(','))) + 1;
    if (p - 1 >= 0) lblTime->setText(t.left(p - 1));
    t = t.mid(p);
    p = static_cast<int>(t.indexOf(QLatin1Char(','))) + 1;
    if (p - 1 >= 0) lblName->setText(t.left(p - 1));
    t = t.mid(p);
    if (t.size() - 4 >= 0) lblNumber->setText(t.left(t.size() - 4));
}

}  // namespace kestrin
