#pragma once

#include <QTableView>
#include <vector>

namespace kestrin {

// A table whose rows, as they come and go one block at a time, move on the screen instead of
// being painted again. A plain table paints its whole viewport for each row inserted or removed;
// here the rows below the change are moved by copying their pixels, and only the rows that the
// move uncovers are painted. Rows that come or go above the first visible row leave the visible
// rows where they are: the view keeps showing the same messages, and nothing is painted.
//
// Anything else (a sort, a reset, a change of the chosen rows by the change itself, rows of
// different heights, alternating row colours) takes the plain table's full repaint.
class SteadyTableView : public QTableView {
  public:
    using QTableView::QTableView;

    void setModel(QAbstractItemModel* model) override;
    void doItemsLayout() override;
    void reset() override;

  protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    // After rows came or went, as the model tells it.
    void rowsCame(int start, int end);
    void rowsWent();
    // Whether rows may be moved at all: one height for every row, nothing painted by its place.
    bool canMoveRows() const;
    // Moves what the viewport shows from `top` down (dy > 0) or up (dy < 0), and has what that
    // uncovers painted.
    void moveRows(int top, int dy);
    // Shifts the view's offset by these rows, dy pixels, so that the visible rows stay where
    // they are on the screen.
    void keepVisibleRows(int rows, int dy);
    // Lays the table out after rows (dy pixels) came (> 0) or went (< 0) and were moved into
    // place, without painting its viewport.
    void layOutMoved(int rows, int dy);
    // Where the hidden row header stands, as the table sets it after a layout or a scroll.
    void placeRowHeader();

    // The rows of the change were moved into place on the screen: the layout that follows
    // need not paint the viewport.
    bool moved_ = false;
    int movedRows_ = 0;
    int movedPixels_ = 0;
    // How far rows were moved on the screen since the viewport was last painted.
    int movedSincePaint_ = 0;
    // Something since the last layout asks for a full repaint.
    bool fullPending_ = false;
    // A new offset that moves the rows and the offset together: the screen stays as it is.
    bool holding_ = false;
    // The rows about to go: how many, where they are in the viewport before they go (top and
    // bottom), and whether they can be moved out.
    int removedRows_ = 0;
    int removedTop_ = 0;
    int removedBottom_ = 0;
    bool removedMovable_ = false;
    std::vector<QMetaObject::Connection> connections_;  // to the model, this view's own
};

}  // namespace kestrin
