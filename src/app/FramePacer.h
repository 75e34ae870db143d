#pragma once

#include <QObject>
#include <vector>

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
//
// A widget may also ask for the frame without marking anything (a Client): at the frame, before
// the window is painted, it marks what it must. One that withdraws before the frame leaves no
// frame, unless the window was asked to be painted too.
class FramePacer : public QObject {
    Q_OBJECT
  public:
    class Client {
      public:
        // Marks what must be painted again at this frame; true when it marked anything.
        virtual bool atFrame() = 0;

      protected:
        ~Client() = default;
    };

    // Paces `window`, a top-level widget; a child of it.
    explicit FramePacer(QWidget& window);

    // The pacer of the window `widget` is on, if that window has one.
    static FramePacer* of(const QWidget& widget);

    // A frame for `client`, which is asked once at it (asking again changes nothing).
    void ask(Client& client);
    // No frame for `client` after all; it is not asked at the frame.
    void withdraw(Client& client);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void startFrame();
    void paintFrame();

    QWidget& window_;
    platform::desktop::Timer* frame_;
    std::vector<Client*> asking_;
    bool windowAsked_ = false;
    bool painting_ = false;
};

}  // namespace kestrin
