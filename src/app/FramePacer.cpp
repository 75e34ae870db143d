#include "app/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "platform/desktop/Timer.h"

namespace kestrin {

namespace {

// The refresh interval of the screen the window is on, in whole milliseconds (60 Hz: 17).
int frameInterval(const QWidget& window) {
    const QScreen* screen = window.screen();
    const qreal rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    return int(std::ceil(1000 / rate));
}

}  // namespace

FramePacer::FramePacer(QWidget& window)
    : QObject(&window), window_(window), frame_(new platform::desktop::Timer(this)) {
    connect(frame_, &platform::desktop::Timer::timeout, this, [this] { paintFrame(); });
    window_.installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::UpdateRequest || painting_) return false;
    // Qt asks once until the window is painted (its later updates add to what is marked), or at
    // each repaint(); either way the frame paints all of it.
    if (!frame_->isEnabled()) {
        frame_->setInterval(frameInterval(window_));
        frame_->setEnabled(true);
    }
    return true;
}

void FramePacer::paintFrame() {
    frame_->setEnabled(false);
    painting_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window_, &request);
    painting_ = false;
}

}  // namespace kestrin
