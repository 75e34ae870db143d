#pragma once

#include <QLabel>
#include <QPixmap>

namespace kestrin {

// A label whose text changes often (a caller's name, a call's time) over a parent that is
// costly to paint, such as a group box: it paints the parent's look beneath it from a picture
// made once, and so counts as opaque, and a new text repaints the label alone, not the parent.
// The picture is made again when the label moves or changes size, or the parent's look may have
// changed (its palette, font, style, language or enabled state); a parent that changes beneath
// the label in any other way is not for this label. Plain text is drawn as QLabel draws it, with
// the one painter of the picture, and an empty text is the picture alone.
class BackdropLabel : public QLabel {
  public:
    explicit BackdropLabel(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    QPixmap backdrop_;
};

}  // namespace kestrin
