#pragma once

#include <QCache>
#include <QFont>
#include <QHash>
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
    // Whether the style paints anything at all for a cell like this one without its text (no
    // icon): found once for each look of such a cell by painting one on a clear image. Most
    // styles paint nothing for a cell that is not chosen, and it is then left to the list's
    // background.
    bool paintsPanel(const QStyleOptionViewItem& opt, const QStyle& style) const;

    // By width and text; for one font at a time (a new font starts afresh).
    mutable QCache<QString, QStaticText> texts_{4096};
    mutable QFont font_;
    // What a panel's look may follow: the style, the cell's state, size and place in its row,
    // its features, background and colours.
    struct PanelKey {
        const QStyle* style;
        uint state;
        QSize size;
        int position;
        uint features;
        int brushStyle;
        QRgb brushColor;
        qint64 palette;
        bool operator==(const PanelKey&) const = default;
        friend size_t qHash(const PanelKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.style, k.state, k.size.width(), k.size.height(), k.position,
                              k.features, k.brushStyle, k.brushColor, k.palette);
        }
    };
    mutable QHash<PanelKey, bool> panels_;
};

}  // namespace kestrin
