#pragma once

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace kestrin {

// Paints a list's cells as the style does, but keeps each cell's text laid out: when a message
// comes or goes, every row below it moves and is painted again, and laying out the same texts
// anew (shaping and eliding them) was most of what a change cost with the window open.
class CellTextDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    // By width and text; for one font at a time (a new font starts afresh).
    mutable QCache<QString, QStaticText> texts_{4096};
    mutable QFont font_;
};

}  // namespace kestrin
