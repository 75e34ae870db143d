#pragma once

#include <QCoreApplication>
#include <QString>

namespace kestrin {

// The longest message a caller may leave, in seconds. Below one second every message would be
// an empty file; above an hour a stuck call fills the disk.
constexpr int minMessageLength = 1;
constexpr int maxMessageLength = 3600;

inline bool messageLengthInRange(int seconds) {
    return seconds >= minMessageLength && seconds <= maxMessageLength;
}

inline QString messageLengthRange() {
    return QCoreApplication::translate("kestrin::MessageLength", "from %1 to %2")
        .arg(minMessageLength)
        .arg(maxMessageLength);
}

}  // namespace kestrin
