#pragma once

#include <QLabel>

namespace kestrin {

// A one-line label that keeps its whole text but shows as much as fits, ending in "…", and
// offers the whole text as its tool tip while it is cut.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrin
