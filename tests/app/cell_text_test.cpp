// The list's cells keep their laid-out text between paints, and look as the style paints them:
// the same picture, elided, selected, aligned, beside an icon, on a background of its own and
// painted again after a change of font.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>

#include "app/CellTextDelegate.h"

namespace kestrin {
namespace {

QImage picture(QTableView& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

TEST(CellText, PaintsWhatTheStylePaints) {
    QStandardItemModel model(0, 2);
    const char* texts[][2] = {
        {"Alice Example", "5551234"},
        {"A caller whose name is far too long for its column to hold", "0:02"},
        {"", "not a WAV file"},
        {"Doe, John", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},  // right to left
    };
    for (const auto& row : texts) {
        QList<QStandardItem*> items{new QStandardItem(QString::fromUtf8(row[0])),
                                    new QStandardItem(QString::fromUtf8(row[1]))};
        items[1]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.appendRow(items);
    }
    // A mark before the text, as new messages have: the text keeps clear of it.
    QPixmap dot(16, 16);
    dot.fill(Qt::blue);
    model.item(0, 0)->setIcon(QIcon(dot));
    model.item(1, 0)->setIcon(QIcon(dot));
    // A cell with a background of its own has it painted, though others are left to the list.
    model.item(3, 1)->setBackground(Qt::yellow);
    auto view = [&](bool cachedText) {
        auto v = std::make_unique<QTableView>();
        v->setModel(&model);
        v->setShowGrid(false);
        v->setWordWrap(false);
        v->verticalHeader()->hide();
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        if (cachedText) v->setItemDelegate(new CellTextDelegate(v.get()));
        v->resize(300, 160);
        v->horizontalHeader()->resizeSection(0, 150);
        v->selectRow(1);
        return v;
    };
    auto styled = view(false);
    auto cached = view(true);
    EXPECT_EQ(picture(*cached), picture(*styled));
    // Painted again from what it kept, and again for another font.
    EXPECT_EQ(picture(*cached), picture(*styled));
    QFont bigger = styled->font();
    bigger.setPointSize(bigger.pointSize() + 4);
    styled->setFont(bigger);
    cached->setFont(bigger);
    EXPECT_EQ(picture(*cached), picture(*styled));
}

}  // namespace
}  // namespace kestrin
