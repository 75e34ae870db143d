#pragma once

#include <QString>
#include <optional>

namespace kestrin {

// The caller information read back from a message file name, step by step as the main window
// shows it when the message plays: the time up to the first comma, the name up to the last one
// (a name may hold commas), and the number as the rest without its last four characters
// (".wav"). A part that cannot be
// read (a comma missing, a tail too short) is none; the main window then keeps what its label
// showed before.
struct MessageInfoParts {
    std::optional<QString> time;
    std::optional<QString> name;
    std::optional<QString> number;
};
MessageInfoParts readMessageInfo(QString t);

}  // namespace kestrin
