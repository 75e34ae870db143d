#pragma once

#include <QRect>
#include <QScrollBar>

namespace kestrin {

// A scroll bar painted again only when what it shows changes. In a list of thousands of rows
// the range grows or shrinks with every row that comes or goes, while the handle, at its
// smallest, stays where it was: a plain scroll bar paints itself anew for each of them.
class SteadyScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // What a change of range can alter in the picture: the handle's place and size, and
    // whether either end is reached (the arrows' look).
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    Look painted_;
    bool everPainted_ = false;
};

}  // namespace kestrin
