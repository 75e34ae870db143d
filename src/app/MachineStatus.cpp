#include "app/MachineStatus.h"

#include <QCoreApplication>
#include <algorithm>

#include "app/MessageListModel.h"
#include "app/frmMain.h"
#include "calls/BufferStatus.h"
#include "messages/MessageStore.h"

namespace kestrin {

namespace {
// The texts of the status, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::MachineStatus)
};
}  // namespace

QString machineStatus(frmMain& m) {
    if (!m.isOn()) return Text::tr("Off");
    if (m.blnRemote && m.blnPlaying) return Text::tr("Playing to the caller");
    if (m.objCall && m.stream.capturing() && m.stream.isMessage()) {
        // The first notification comes at the start and each later one a second on, each
        // counting one second off.
        const int limit = std::max<int>(m.m_len, 0);
        const int elapsed = std::clamp(limit - 1 - m.intSecondsLeft, 0, limit);
        return Text::tr("Recording %1 of %2")
            .arg(lengthText(qint64{elapsed} * 1000), lengthText(qint64{limit} * 1000));
    }
    if (m.objCall && m.dsBuffer && bufferPlaying(m.dsBuffer)) return Text::tr("Greeting");
    if (m.objCall && m.intRings > 0) {
        const int threshold = m.messageStore().anyWaiting() ? m.intTollSaver : m.intNumRings;
        return Text::tr("Ringing (%1 of %2)").arg(m.intRings).arg(threshold);
    }
    return Text::tr("On — waiting");
}

MachineStatus::MachineStatus(frmMain& m, QObject* parent)
    : QObject(parent), m_(m), text_(machineStatus(m)) {
    connect(&m_, &frmMain::stateChanged, this, &MachineStatus::update);
}

void MachineStatus::update() {
    const QString now = machineStatus(m_);
    if (now == text_) return;
    text_ = now;
    emit changed(text_);
}

}  // namespace kestrin
