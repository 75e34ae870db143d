/*
 * Shows the machine's state in a tray icon and passes its events on as desktop notifications. The
 * constructor wires both by signals: the notifications come first, as they work without a tray,
 * and the icon's own connections follow only once the icon exists. A change of the message count
 * redraws picture and tooltip through showCount, while the other changes refresh the tooltip
 * alone. toolTip() keeps no text of its own but asks the count, status, lockout and call history
 * again each time.
 */
#include "app/Tray.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "app/CallHistory.h"
#include "app/DesktopNotifier.h"
#include "app/Icon.h"
#include "app/LinesEntry.h"
#include "app/MachineStatus.h"
#include "app/MessageWaiting.h"
#include "app/RemoteAlerts.h"
#include "app/frmMain.h"

namespace kestrin {

// The badge is a circle 0.6 of the icon's size, set in from the top and right edges by 0.02 of it.
// At size 32 it is 19.2 wide, with its left edge at 12.16 and its top at 0.64.
QPixmap trayPicture(int count, int size) {
    QPixmap pm = deskTelephone(size);
    if (count <= 0) return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
    const qreal d = size * 0.6;
    const QRectF badge(size - d - size * 0.02, size * 0.02, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 0, 0));
    p.drawEllipse(badge);
    QFont f = p.font();
    f.setBold(true);
    // Longer texts get a smaller font to fit the circle: at size 32 a single digit is 14 pixels,
    // while "12" and "99+" are 9, both rounded down by the cast.
    f.setPixelSize(static_cast<int>(d * (text.size() > 1 ? 0.5 : 0.75)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);
    return pm;
}

Tray::Tray(frmMain& window)
    : QObject(&window),
      window_(window),
      model_(new MessageWaiting(window)),
      notifier_(new DesktopNotifier(DesktopNotifier::sessionBus(), this)),
      status_(new MachineStatus(window, this)),
      remote_(new RemoteAlerts(window)) {
    connect(model_, &MessageWaiting::messageArrived, notifier_,
            [this](const QString& summary, const QString& body) {
                notifier_->notify(summary, body, true);
            });
    connect(notifier_, &DesktopNotifier::clicked, &window_, &frmMain::messagesWindowRequested);
    connect(
        &window, &frmMain::unattendedFailure, notifier_,
        [this](const QString& summary, const QString& text) { notifier_->notify(summary, text); });
    connect(
        remote_, &RemoteAlerts::notification, notifier_,
        [this](const QString& summary, const QString& body) { notifier_->notify(summary, body); });
    CallHistory* history = CallHistory::instance();
    if (history) connect(history, &CallHistory::missedChanged, this, &Tray::notifyMissed);
    // From here on icon_ is set. Without a tray it stays null, so whatever uses it, such as
    // showCount and showToolTip, may only be connected below this line.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;

    icon_ = new QSystemTrayIcon(this);
    auto* menu = new QMenu(&window_);
    connect(menu->addAction(tr("&Show Kestrin")), &QAction::triggered, this, [this] {
        window_.showNormal();
        window_.raise();
        window_.activateWindow();
    });
    connect(menu->addAction(tr("&Messages…")), &QAction::triggered, &window_,
            &frmMain::messagesWindowRequested);
    if (LinesEntry::answered())
        connect(menu->addAction(tr("&Lines…")), &QAction::triggered, this, &LinesEntry::request);
    // Closing the window runs frmMain::closeEvent, which switches the machine off, ending a call
    // in progress, before the application quits.
    connect(menu->addAction(tr("&Quit")), &QAction::triggered, &window_, &QWidget::close);
    icon_->setContextMenu(menu);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r != QSystemTrayIcon::Trigger) return;
        // A window that is open but perhaps covered is brought to the front; a hidden or minimized
        // one has to be shown again first.
        if (window_.isVisible() && !window_.isMinimized()) {
            window_.raise();
            window_.activateWindow();
        } else {
            window_.showNormal();
        }
    });
    connect(model_, &MessageWaiting::countChanged, this, &Tray::showCount);
    connect(status_, &MachineStatus::changed, this, &Tray::showToolTip);
    connect(&window_, &frmMain::lineStateChanged, this, &Tray::showToolTip);
    connect(remote_, &RemoteAlerts::lockoutChanged, this, &Tray::showToolTip);
    if (history) {
        connect(history, &CallHistory::missedChanged, this, &Tray::showToolTip);
        connect(history, &CallHistory::heardChanged, this, &Tray::showToolTip);
    }
    // The signals report only later changes, so the first picture and tooltip are set by hand,
    // before the icon appears.
    showCount(model_->count());
    icon_->show();
}

void Tray::showCount(int count) {
    icon_->setIcon(QIcon(trayPicture(count)));
    icon_->setToolTip(toolTip());
}

void Tray::showToolTip() {
    icon_->setToolTip(toolTip());
}

// Runs only through the connection made when the call history exists, hence the unchecked
// instance(). The argument merely decides whether to notify; the missed calls' text comes from the
// history.
void Tray::notifyMissed(int missed) {
    // Its texts are made only where they can be shown.
    if (missed <= 0 || !notifier_->canNotify()) return;
    const int fresh = CallHistory::instance()->newCount();
    const QString messages = fresh == 0   ? tr("No new messages")
                             : fresh == 1 ? tr("1 new message")
                                          : tr("%1 new messages").arg(fresh);
    notifier_->notify(tr("Missed call"),
                      messages + QStringLiteral(", ") + CallHistory::instance()->missedText(),
                      true);
}

QString Tray::toolTip() const {
    const QString line = window_.notRegistered;
    const QString lockout = remote_->lockoutLine();
    QString counts = model_->toolTip();
    if (const CallHistory* history = CallHistory::instance()) {
        const int count = model_->count();
        const int fresh = history->newCount();
        // With 5 messages, 5 new gives "5 new messages" and 2 new gives "5 messages, 2 new". With
        // none new the model's own text stays, and the test for count > 0 keeps 0 of 0 from
        // reading as "0 new messages".
        if (count > 0 && fresh == count)
            counts = fresh == 1 ? tr("Kestrin: 1 new message")
                                : tr("Kestrin: %1 new messages").arg(fresh);
        else if (fresh > 0)
            counts = tr("Kestrin: %1 messages, %2 new").arg(count).arg(fresh);
        if (history->missed() > 0) counts += QStringLiteral(", ") + history->missedText();
    }
    QString tip = counts + QLatin1Char('\n') + status_->text();
    if (!line.isEmpty()) tip += QLatin1Char('\n') + line;
    if (!lockout.isEmpty()) tip += QLatin1Char('\n') + lockout;
    return tip;
}

}  // namespace kestrin
