#include "app/CallHistory.h"

#include "app/frmMain.h"
#include "history/HistoryStore.h"

namespace kestrin {

namespace {
CallHistory* current = nullptr;

bool isMissed(history::Outcome o) {
    using history::Outcome;
    return o == Outcome::NoMessage || o == Outcome::Busy || o == Outcome::RefusedOff;
}
}  // namespace

CallHistory::CallHistory(frmMain& machine, history::HistoryStore& store)
    : QObject(&machine), store_(store) {
    connect(&machine, &frmMain::callEnded, &store, &history::HistoryStore::record);
    connect(&store, &history::HistoryStore::recorded, this,
            [this](const history::CallRecord& call) {
                if (!isMissed(call.outcome)) return;
                ++missed_;
                emit missedChanged(missed_);
            });
    current = this;
}

CallHistory::~CallHistory() {
    if (current == this) current = nullptr;
}

CallHistory* CallHistory::instance() {
    return current;
}

void CallHistory::seen() {
    if (missed_ == 0) return;
    missed_ = 0;
    emit missedChanged(0);
}

QString CallHistory::missedText() const {
    if (missed_ == 0) return {};
    return missed_ == 1 ? tr("1 missed call") : tr("%1 missed calls").arg(missed_);
}

}  // namespace kestrin
