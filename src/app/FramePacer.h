#pragma once

#include <QObject>

class QWidget;

namespace platform::desktop {
class Timer;
}

namespace kestrin {

// Paints a window at most once a frame, as a screen shows no more: the window's requests to be
// painted (Qt's UpdateRequest, which every update() of it or its children posts) are held, and
// what they marked is painted together one frame interval after the first of them. A state
// shown and replaced within the frame (a caller whose call is cancelled a moment after it rang)
// is never painted. Exposure and grab() still paint at once, as they do not ask by that request;
// nothing runs while nothing asks to be painted.
class FramePacer : public QObject {
  public:
    // Paces `window`, a top-level widget; a child of it.
    explicit FramePacer(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void paintFrame();

    QWidget& window_;
    platform::desktop::Timer* frame_;
    bool painting_ = false;
};

}  // namespace kestrin
