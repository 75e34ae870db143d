/*
 * Builds the sentences for taking and playing back messages, each looked up in the installed
 * translation when it is asked for. They are text only; nothing here makes sound. An announcement
 * joins position, time and caller, and leaves out a name or number that is not known.
 */
#include "speech/Prompts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

namespace speech::prompts {

namespace {

QString tr(const char* text, const char* comment = nullptr) {
    return QCoreApplication::translate("speech::prompts", text, comment);
}

bool known(const QString& part) {
    return !part.trimmed().isEmpty() && part.trimmed() != QLatin1String("UNKNOWN");
}

// A telephone number is read digit by digit, not as one large number.
QString spokenNumber(const QString& number) {
    // Spaces make each character a word of its own, and other punctuation is dropped: "+49 (30)
    // 1-2" gives "+ 4 9 3 0 1 2".
    QStringList digits;
    for (QChar c : number)
        if (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('*') ||
            c == QLatin1Char('#'))
            digits << QString(c);
    return digits.join(QLatin1Char(' '));
}

}  // namespace

QString defaultGreeting() {
    return tr("Hello. Please leave a message after the tone.");
}

QString messageCount(int count) {
    if (count <= 0) return tr("You have no messages.");
    if (count == 1) return tr("You have one message.");
    return tr("You have %1 messages.").arg(count);
}

QString keys() {
    return tr("Press 1 for the next message, 2 to repeat, 9 to keep it, 3 to stop.");
}

QString announcement(int position, const QDateTime& when, const QString& name,
                     const QString& number) {
    const QLocale locale;
    const QString time = locale.toString(
        when, tr("dddd, MMMM d, h:mm AP", "how a message's time is said (a QDateTime format)"));
    // A number without a speakable character, such as "-", leaves this empty and so counts as
    // unknown too.
    const QString digits = known(number) ? spokenNumber(number) : QString();
    QString caller;
    if (known(name) && !digits.isEmpty())
        caller = tr("from %1, %2").arg(name.trimmed(), digits);
    else if (known(name))
        caller = tr("from %1").arg(name.trimmed());
    else if (!digits.isEmpty())
        caller = tr("from %1").arg(digits);
    else
        caller = tr("from an unknown caller");
    // One arg() call fills the three places in a single pass, so a "%1" inside a caller's name
    // stays as it is.
    return tr("Message %1. %2, %3.").arg(QString::number(position), time, caller);
}

QString endOfMessages() {
    return tr("End of messages. Goodbye.");
}

}  // namespace speech::prompts
