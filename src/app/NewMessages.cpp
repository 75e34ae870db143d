#include "app/NewMessages.h"

#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "app/CallHistory.h"
#include "app/MessageListModel.h"

namespace kestrin {

namespace {
QIcon newDot() {
    static const QIcon icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 102, 204));
        p.drawEllipse(QRectF(4, 4, 8, 8));
        return QIcon(pm);
    }();
    return icon;
}
}  // namespace

NewMessages::NewMessages(CallHistory* history, QObject* parent)
    : QSortFilterProxyModel(parent), history_(history) {
    if (history_) connect(history_, &CallHistory::heardChanged, this, &NewMessages::heardChanged);
}

bool NewMessages::isNew(const QModelIndex& sourceIndex) const {
    if (!history_) return true;
    const QString path = sourceIndex.siblingAtColumn(0).data(MessageListModel::PathRole).toString();
    return history_->isNew(QFileInfo(path).fileName());
}

QVariant NewMessages::data(const QModelIndex& index, int role) const {
    if (role == NewRole) return isNew(mapToSource(index));
    if (role == Qt::FontRole && isNew(mapToSource(index))) {
        QFont bold = QSortFilterProxyModel::data(index, role).value<QFont>();
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::DecorationRole && index.column() == MessageListModel::From &&
        isNew(mapToSource(index)))
        return newDot();
    return QSortFilterProxyModel::data(index, role);
}

bool NewMessages::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    return !newOnly_ || isNew(sourceModel()->index(sourceRow, 0, sourceParent));
}

void NewMessages::setNewOnly(bool on) {
    if (on == newOnly_) return;
    newOnly_ = on;
    invalidateRowsFilter();
}

void NewMessages::heardChanged(const QStringList& fileNames) {
    if (newOnly_) invalidateRowsFilter();
    // One file: its row alone is drawn again (looked up among the rows shown).
    if (fileNames.size() == 1) {
        for (int row = 0; row < rowCount(); ++row) {
            const QModelIndex i = index(row, 0);
            if (QFileInfo(i.data(MessageListModel::PathRole).toString()).fileName() != fileNames[0])
                continue;
            emit dataChanged(i, i.siblingAtColumn(columnCount() - 1));
            return;
        }
        return;
    }
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

}  // namespace kestrin
