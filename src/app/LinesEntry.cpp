/*
 * Passes requests for the Lines window through one shared object's signal, so that askers need not
 * know the receiver.
 */
#include "app/LinesEntry.h"

#include <QMetaMethod>

namespace kestrin {

LinesEntry& LinesEntry::instance() {
    static LinesEntry entry;
    return entry;
}

bool LinesEntry::answered() {
    return instance().isSignalConnected(QMetaMethod::fromSignal(&LinesEntry::requested));
}

void LinesEntry::request() {
    emit instance().requested();
}

}  // namespace kestrin
