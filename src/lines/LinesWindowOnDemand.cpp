/*
 * Opens the Lines window on a request from LinesEntry or on the command "lines", and keeps one
 * window for later requests.
 */
#include "lines/LinesWindowOnDemand.h"

#include "app/LinesEntry.h"
#include "app/SingleInstance.h"

namespace kestrin::lines {

LinesWindowOnDemand::LinesWindowOnDemand(LinesWindow::Services services, SingleInstance& instance,
                                         QWidget& beside)
    : QObject(&beside), services_(std::move(services)), beside_(beside) {
    connect(&LinesEntry::instance(), &LinesEntry::requested, this, &LinesWindowOnDemand::open);
    instance.onCommand(QStringLiteral("lines"), [this] { open(); });
}

void LinesWindowOnDemand::open() {
    // The QPointer turns null if the window is deleted, so the next request makes a new one.
    if (!window_) {
        window_ = new LinesWindow(services_, &beside_);
        // A window beside the main one: closing it leaves the machine running.
        window_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    window_->open();
}

}  // namespace kestrin::lines
