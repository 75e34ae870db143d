#include "messages/MessageInfo.h"

namespace kestrin {

MessageInfoParts readMessageInfo(QString t) {
    MessageInfoParts parts;
    int p = static_cast<int>(t.indexOf(QLatin1Char(','))) + 1;
    if (p - 1 >= 0) parts.time = t.left(p - 1);
    t = t.mid(p);
    p = static_cast<int>(t.indexOf(QLatin1Char(','))) + 1;
    if (p - 1 >= 0) parts.name = t.left(p - 1);
    t = t.mid(p);
    if (t.size() - 4 >= 0) parts.number = t.left(t.size() - 4);
    return parts;
}

}  // namespace kestrin
