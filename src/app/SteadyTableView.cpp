#include "app/SteadyTableView.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <cstdlib>

namespace kestrin {

void SteadyTableView::setModel(QAbstractItemModel* newModel) {
    for (const QMetaObject::Connection& c : connections_) disconnect(c);
    connections_.clear();
    QTableView::setModel(newModel);
    fullPending_ = true;
    moved_ = false;
    if (!newModel) return;
    // Connected after the table's own handlers: the row header already holds the new rows when
    // these run, and the table has taken in whatever the change did to the chosen rows.
    connections_ = {
        connect(newModel, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex& parent, int start, int end) {
                    if (!parent.isValid()) rowsCame(start, end);
                }),
        connect(newModel, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex& parent) {
                    if (!parent.isValid()) rowsWent();
                }),
    };
    // Whatever else lays the rows out again is painted in full by the table's next layout.
    auto full = [this] { fullPending_ = true; };
    for (const auto& signal :
         {&QAbstractItemModel::layoutChanged, &QAbstractItemModel::layoutAboutToBeChanged})
        connections_.push_back(connect(newModel, signal, this, full));
    connections_.push_back(connect(newModel, &QAbstractItemModel::rowsMoved, this, full));
    connections_.push_back(connect(newModel, &QAbstractItemModel::columnsInserted, this, full));
    connections_.push_back(connect(newModel, &QAbstractItemModel::columnsRemoved, this, full));
    connections_.push_back(connect(newModel, &QAbstractItemModel::columnsMoved, this, full));
    connections_.push_back(connect(newModel, &QAbstractItemModel::modelReset, this, full));
}

void SteadyTableView::reset() {
    fullPending_ = true;
    QTableView::reset();
}

void SteadyTableView::doItemsLayout() {
    if (moved_ && !fullPending_) {
        // What the table would do after a change of the row count, less painting the viewport:
        // the rows are already where they belong on the screen.
        moved_ = false;
        QScrollBar* bar = verticalScrollBar();
        const int step = verticalScrollMode() == ScrollPerItem ? movedRows_ : movedPixels_;
        if (bar->maximum() > 0 && bar->maximum() + step > 0) {
            // Rows of one height in a list longer than the viewport before and after: the rows
            // that fit at its end are as many as before, and the range grows or shrinks by what
            // came or went (a full layout of the geometries would find the same).
            bar->setMaximum(bar->maximum() + step);
        } else {
            updateGeometries();
        }
        placeRowHeader();
        if (!verticalHeader()->updatesEnabled()) verticalHeader()->setUpdatesEnabled(true);
        return;
    }
    moved_ = false;
    fullPending_ = false;
    QTableView::doItemsLayout();
}

bool SteadyTableView::canMoveRows() const {
    return !fullPending_ && isVisible() && !alternatingRowColors() && !showGrid() &&
           verticalHeader()->sectionResizeMode(0) == QHeaderView::Fixed;
}

void SteadyTableView::rowsCame(int start, int end) {
    if (!canMoveRows()) {
        fullPending_ = true;
        return;
    }
    // The new rows are in the row header; the view's offset is still the one before them.
    const int top = rowViewportPosition(start);
    const int height = rowViewportPosition(end) + rowHeight(end) - top;
    if (top < 0 || (top == 0 && verticalOffset() > 0)) {
        // The range takes in the new rows before the offset moves past them.
        layOutMoved(end - start + 1, height);
        keepVisibleRows(end - start + 1, height);
    } else {
        moveRows(top, height);
        layOutMoved(end - start + 1, height);
    }
}

void SteadyTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    removedRows_ = end - start + 1;
    removedTop_ = rowViewportPosition(start);
    removedBottom_ = rowViewportPosition(end) + rowHeight(end);
    // Rows that take the current or chosen rows with them change more than their place: the
    // table chooses again and paints what it chose.
    bool chosen = false;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() >= start && current.row() <= end) chosen = true;
    if (!chosen && selectionModel()) {
        for (const QItemSelectionRange& range : selectionModel()->selection())
            if (range.top() <= end && range.bottom() >= start) {
                chosen = true;
                break;
            }
    }
    removedMovable_ =
        !parent.isValid() && !chosen && canMoveRows() && !(removedTop_ < 0 && removedBottom_ > 0);
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void SteadyTableView::rowsWent() {
    const bool movable = removedMovable_;
    removedMovable_ = false;
    if (!movable || !canMoveRows()) {
        fullPending_ = true;
        return;
    }
    const int height = removedBottom_ - removedTop_;
    // The offset moves before the range shrinks, which could otherwise move it a second time.
    if (removedBottom_ <= 0)
        keepVisibleRows(-removedRows_, -height);
    else
        moveRows(removedTop_, -height);
    layOutMoved(-removedRows_, -height);
}

void SteadyTableView::layOutMoved(int rows, int dy) {
    // The table's layout after the change, at once, so that the scroll bar is painted in the
    // same pass as the rows; one that was already due for another reason is not this one.
    moved_ = true;
    movedRows_ = rows;
    movedPixels_ = dy;
    executeDelayedItemsLayout();
    moved_ = false;
}

void SteadyTableView::moveRows(int top, int dy) {
    const QRect area = viewport()->rect();
    if (top >= area.height()) return;  // below the visible rows: nothing on the screen moves
    const QRect moving(0, top, area.width(), area.height() - top);
    // Updates the table has asked for but not yet handed to the viewport go with the pixels.
    scrollDirtyRegion(0, dy);
    // Many rows coming or going before the next paint (files removed by the hundred) would
    // copy the pixels again for each: once they add up to the viewport's height, it is all
    // painted once instead.
    movedSincePaint_ += std::abs(dy);
    if (movedSincePaint_ >= area.height())
        viewport()->update();
    else
        viewport()->scroll(0, dy, moving);
}

bool SteadyTableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) movedSincePaint_ = 0;
    return QTableView::viewportEvent(event);
}

void SteadyTableView::keepVisibleRows(int rows, int dy) {
    QScrollBar* bar = verticalScrollBar();
    const int wanted = bar->value() + (verticalScrollMode() == ScrollPerItem ? rows : dy);
    holding_ = true;
    bar->setValue(wanted);
    holding_ = false;
    if (bar->value() != wanted) {
        // The range would not take it: show the rows as the table lays them out.
        placeRowHeader();
        viewport()->update();
    }
}

void SteadyTableView::scrollContentsBy(int dx, int dy) {
    if (holding_) {
        // The rows moved by as much as the offset: the screen shows what it showed.
        placeRowHeader();
        return;
    }
    QTableView::scrollContentsBy(dx, dy);
}

void SteadyTableView::placeRowHeader() {
    if (verticalScrollMode() == ScrollPerItem)
        verticalHeader()->setOffsetToSectionPosition(verticalScrollBar()->value());
    else
        verticalHeader()->setOffset(verticalScrollBar()->value());
}

}  // namespace kestrin
