#pragma once

#include <QString>

namespace kestrin::history {

// What became of an incoming call.
enum class Outcome {
    Message,          // the caller left a message, kept as `messageFile`
    NoMessage,        // answered, but the caller left nothing (hung up before or at the beep)
    Busy,             // turned away: the machine was serving another call
    RefusedOff,       // refused: the machine was off
    Blocked,          // refused: the caller is on the block list
    RemotePlayed,     // the owner called in and the messages were played
    RemoteWrongCode,  // digits keyed, but not the remote code
    RemoteLockedOut,  // a wrong code that started or lengthened the lockout
};

// The outcome's name in the database; these names never change once written.
QString outcomeKey(Outcome outcome);
// The outcome a name read back stands for; false for a name this version does not know.
bool outcomeFromKey(const QString& key, Outcome& outcome);

// One call in the history.
struct CallRecord {
    qint64 id = 0;         // the database's, 0 until stored
    qint64 startedMs = 0;  // when the call came, milliseconds since the epoch (UTC)
    QString line;          // the line it came on
    QString name;          // the caller's name and number as the machine showed them
    QString number;
    Outcome outcome = Outcome::NoMessage;
    QString messageFile;    // the message's bare file name, for Outcome::Message
    qint64 durationMs = 0;  // from the offer to the end of the call
};

}  // namespace kestrin::history
