#include "app/CellTextDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace kestrin {

bool CellTextDelegate::paintsPanel(const QStyleOptionViewItem& opt, const QStyle& style) const {
    const PanelKey key{&style,
                       opt.state.toInt(),
                       opt.rect.size(),
                       opt.viewItemPosition,
                       opt.features.toInt(),
                       opt.backgroundBrush.style(),
                       opt.backgroundBrush.color().rgba(),
                       opt.palette.cacheKey()};
    const auto known = panels_.constFind(key);
    if (known != panels_.cend()) return *known;
    QImage probe(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter p(&probe);
        QStyleOptionViewItem o = opt;
        o.rect.moveTo(0, 0);
        style.drawControl(QStyle::CE_ItemViewItem, &o, &p, opt.widget);
    }
    QImage clear(probe.size(), probe.format());
    clear.fill(Qt::transparent);
    const bool paints = probe != clear;
    panels_.insert(key, paints);
    return paints;
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool icon = opt.features & QStyleOptionViewItem::HasDecoration;
    // Beside an icon, the text goes where a table's style puts it, in all of the cell the icon
    // leaves; where the style fits the text's place to the text instead, it paints the cell.
    if (!(opt.features & QStyleOptionViewItem::HasDisplay) || opt.text.isEmpty() ||
        opt.features & QStyleOptionViewItem::HasCheckIndicator ||
        (icon && !opt.showDecorationSelected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    // The panel, the selection, the icon and the focus frame as the style draws them; the text
    // below.
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    if (icon || paintsPanel(opt, *style))
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The text's place as the common style gives it: the cell, less the icon's place where it
    // has one (asked of the style without the text, which it would lay out only to measure),
    // less a margin on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect beside =
        icon ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget) : opt.rect;
    const QRect rect = beside.adjusted(margin, 0, -margin, 0);
    // New messages are bold beside plain ones: the weight is part of a text's key, so that the
    // two do not take each other's place; another font makes every text anew.
    QFont plain = opt.font;
    plain.setBold(false);
    if (plain != font_) {
        texts_.clear();
        font_ = plain;
    }
    const QString key = QString::number(rect.width()) + QChar(opt.textElideMode) +
                        QChar(opt.font.bold() ? u'b' : u'n') + text;
    QStaticText* laidOut = texts_.object(key);
    if (!laidOut) {
        const QString shown =
            QFontMetrics(opt.font).elidedText(text, opt.textElideMode, rect.width());
        laidOut = new QStaticText(shown);
        laidOut->setTextFormat(Qt::PlainText);
        laidOut->setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut->prepare(QTransform(), opt.font);
        texts_.insert(key, laidOut);
    }

    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled)  ? QPalette::Disabled
                                       : !(opt.state & QStyle::State_Active) ? QPalette::Inactive
                                                                             : QPalette::Normal;
    const QPalette::ColorRole role =
        opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    const QSizeF size = laidOut->size();
    const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    qreal x = rect.left();
    if (align & Qt::AlignRight)
        x = rect.right() + 1 - size.width();
    else if (align & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - size.width()) / 2;
    qreal y = rect.top() + (rect.height() - size.height()) / 2;
    if (align & Qt::AlignTop)
        y = rect.top();
    else if (align & Qt::AlignBottom)
        y = rect.bottom() + 1 - size.height();

    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    painter->drawStaticText(QPointF(x, y), *laidOut);
    painter->restore();
}

}  // namespace kestrin
