#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <optional>

#include "app/FramePacer.h"

namespace kestrin {

// A label whose text changes often (a caller's name, a call's time) over a parent that is
// costly to paint, such as a group box: it paints the parent's look beneath it from a picture
// made once, and so counts as opaque, and a new text repaints the label alone, not the parent.
// The picture is made again when the label moves or changes size, or the parent's look may have
// changed (its palette, font, style, language or enabled state); a parent that changes beneath
// the label in any other way is not for this label. Plain text is drawn as QLabel draws it, with
// the one painter of the picture, and an empty text is the picture alone.
//
// On a window paced by a FramePacer, a new text (setText, clear) marks nothing at once: it asks
// for the frame, and at the frame the label is marked only if its text differs from what it
// last painted, so that a text set and set back within a frame costs no paint, and no frame if
// nothing else asked for one. text(), the size hint and accessibility see the new text at once,
// and any paint of the label to the window in between (for its parent, an exposure) shows it and
// counts as painted. These two are not virtual in QLabel: call them through this class.
class BackdropLabel : public QLabel, private FramePacer::Client {
  public:
    explicit BackdropLabel(QWidget* parent);
    ~BackdropLabel() override;

    void setText(const QString& text);
    void clear();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    bool plain() const;
    // Whether the window shows the label as it is now.
    bool shown() const;
    // Makes a change of what the label shows, deferred to the frame where there is one.
    template <typename Change>
    void atNextFrame(Change change);
    bool atFrame() override;

    QPixmap backdrop_;
    // The plain text the label was last painted with on the window, whole; none when it has not
    // been, or shows something else.
    std::optional<QString> painted_;
    // The pacer the label asked for a frame.
    QPointer<FramePacer> pacer_;
};

}  // namespace kestrin
