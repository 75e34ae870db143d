#pragma once

#include <QLoggingCategory>

namespace kestrin {

// The log of remote access: failed tries, lockouts. It never holds a keyed digit.
Q_DECLARE_LOGGING_CATEGORY(lcRemote)

}  // namespace kestrin
