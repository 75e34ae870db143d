#include "app/frmMain.h"

namespace kestrin {

using namespace platform::telephony;

void frmMain::ShowLineState() {
    QString text;
    if (isOn() && objAddress) {
        try {
            if (objAddress->State() == AS_OUTOFSERVICE) {
                const QString reason = objAddress->OutOfServiceReason();
                text = objAddress->Registers() ? tr("not registered: %1").arg(reason) : reason;
            }
        } catch (const platform::Error&) {
            // A line that cannot say counts as one that works: the next event will tell.
        }
    }
    if (text == notRegistered) return;
    const QString base = tr("Answering Machine Kestrin");
    const auto titled = [&base](const QString& t) {
        return t.isEmpty() ? base : base + QStringLiteral(" - ") + t;
    };
    // A failure text that an unattended call left in the title stays until the owner saw it.
    if (windowTitle() == titled(notRegistered)) setWindowTitle(titled(text));
    notRegistered = text;
    emit lineStateChanged(text);
}

void frmMain::AddressStateChanged(const std::shared_ptr<ITAddress>& address) {
    if (!isOn() || !objAddress || address != objAddress) return;
    ShowLineState();
    // Registering for calls failed while the line could not take them; now it can.
    if (lngRegister == 0 && objAddress->State() == AS_INSERVICE) RegisterForCalls();
}

}  // namespace kestrin
