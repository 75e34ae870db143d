#pragma once

#include <QDateTime>
#include <QString>

// What the machine says, in the language of the program's texts (German under the German
// translation) and with dates in the words of the current locale. Each is a whole text for
// speech::Speech.
namespace speech::prompts {

// Said to a caller when no greeting has been recorded; the beep follows.
QString defaultGreeting();

// The first thing a remote listener hears: how many messages there are.
QString messageCount(int count);
// Said once after the count: what the keys do.
QString keys();
// Before a message: its number (from 1), when it came and who left it. `name` and `number` are
// caller-ID as the message's name carries it; "UNKNOWN" or empty is not known.
QString announcement(int position, const QDateTime& when, const QString& name,
                     const QString& number);
// After the last message.
QString endOfMessages();

}  // namespace speech::prompts
