#include "app/SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace kestrin {

SteadyScrollBar::Look SteadyScrollBar::look() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change) {
    // A new range or step that leaves the picture as it was painted needs no paint; a new value
    // or orientation is always painted (and told as the base class tells it).
    if ((change == SliderRangeChange || change == SliderStepsChange) && everPainted_ &&
        look() == painted_)
        return;
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
    painted_ = look();
    everPainted_ = true;
    QScrollBar::paintEvent(event);
}

}  // namespace kestrin
