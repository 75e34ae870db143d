/*
 * Puts off building the Messages window until the first left double-click on either count label,
 * the first messagesWindowRequested() or the first "messages" command, all of which end in open().
 * That first call takes down the label filters and the signal connection before it builds the
 * window. The command handler stays registered, so a later command still comes through here and
 * merely shows the window already made.
 */
#include "app/MessagesWindowOnDemand.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTableView>

#include "app/FirstPaint.h"
#include "app/MessagesWindow.h"
#include "app/SingleInstance.h"
#include "app/frmMain.h"

namespace kestrin {

MessagesWindowOnDemand::MessagesWindowOnDemand(frmMain& machine, SingleInstance& instance)
    : QObject(&machine), machine_(machine) {
    for (QWidget* panel :
         {static_cast<QWidget*>(machine.lblNumMsg), static_cast<QWidget*>(machine.Label1)}) {
        panel->installEventFilter(this);
        panel->setToolTip(MessagesWindow::tr("Double-click to see the messages"));
    }
    requested_ =
        connect(&machine, &frmMain::messagesWindowRequested, this, &MessagesWindowOnDemand::open);
    instance.onCommand(QStringLiteral("messages"), [this] { open(); });
}

void MessagesWindowOnDemand::open() {
    if (!window_) {
        // The window follows the panel and the machine's requests from now on.
        disconnect(requested_);
        machine_.lblNumMsg->removeEventFilter(this);
        machine_.Label1->removeEventFilter(this);
        window_ = new MessagesWindow(machine_);
        logFirstPaint(*window_->lstMessages->viewport(), "messages list");
    }
    window_->open();
}

// Returning true swallows the double-click that opened the window, so the label never sees it;
// other events take the default path.
bool MessagesWindowOnDemand::eventFilter(QObject* watched, QEvent* event) {
    if (!window_ && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        open();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrin
