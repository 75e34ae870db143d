#include "messages/MessageInfo.h"

namespace kestrin {

MessageInfoParts readMessageInfo(QString t) {
    MessageInfoParts parts;
    const qsizetype first = t.indexOf(QLatin1Char(','));
    if (first >= 0) {
        parts.time = t.left(first);
        t = t.mid(first + 1);
    }
    // A caller's name may hold commas of its own ("Smith, John"); the time and the number never
    // do, so the name is all that lies between the first comma and the last.
    const qsizetype last = t.lastIndexOf(QLatin1Char(','));
    if (last >= 0) {
        parts.name = t.left(last);
        t = t.mid(last + 1);
    }
    if (t.size() - 4 >= 0) parts.number = t.left(t.size() - 4);
    return parts;
}

}  // namespace kestrin
