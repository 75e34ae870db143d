#include "app/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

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

FramePacer* FramePacer::of(const QWidget& widget) {
    return widget.window()->findChild<FramePacer*>(QString(), Qt::FindDirectChildrenOnly);
}

void FramePacer::ask(Client& client) {
    if (std::find(asking_.begin(), asking_.end(), &client) == asking_.end())
        asking_.push_back(&client);
    startFrame();
}

void FramePacer::withdraw(Client& client) {
    std::erase(asking_, &client);
    if (asking_.empty() && !windowAsked_) frame_->setEnabled(false);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::UpdateRequest || painting_) return false;
    // Qt asks once until the window is painted (its later updates add to what is marked), or at
    // each repaint(); either way the frame paints all of it.
    windowAsked_ = true;
    startFrame();
    return true;
}

void FramePacer::startFrame() {
    if (frame_->isEnabled()) return;
    frame_->setInterval(frameInterval(window_));
    frame_->setEnabled(true);
}

void FramePacer::paintFrame() {
    frame_->setEnabled(false);
    bool marked = std::exchange(windowAsked_, false);
    for (Client* client : std::exchange(asking_, {})) marked |= client->atFrame();
    if (!marked) return;
    // What the clients marked asked for a request of its own, which this paint answers: left
    // queued, it would only ask for another frame with nothing to paint.
    QCoreApplication::removePostedEvents(&window_, QEvent::UpdateRequest);
    painting_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window_, &request);
    painting_ = false;
}

}  // namespace kestrin
