/*
 * Lays the "new" marks over the message list and narrows the list to new messages on request.
 * Views read through data() or multiData(), which fetch the list's own value and let mark()
 * replace it for the new flag, the font and the icon. The narrowing happens in the list itself,
 * through a filter installed here that reads newOnly_, so rows keep the same numbers in both
 * models. When the call history reports messages heard, the affected rows are filtered and drawn
 * again.
 */
#include "app/NewMessages.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <vector>

#include "app/CallHistory.h"
#include "app/MessageListModel.h"
#include "messages/MessageStore.h"

namespace kestrin {

namespace {
// Drawn once, on the first call, and shared afterwards; being a pixmap it needs the running GUI
// application. The 8-pixel dot leaves 4 transparent pixels on each side of the 16-pixel square.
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

NewMessages::NewMessages(CallHistory* history, MessageListModel& list, QObject* parent)
    : QIdentityProxyModel(parent), history_(history), list_(list) {
    // Only the weight is set; the view takes the rest from its own font.
    QFont bold;
    bold.setBold(true);
    bold_ = bold;
    setSourceModel(&list);
    // The list calls this back for its entries, so a change of newOnly_ shows only after
    // refilter().
    list.setFilter([this](const MessageEntry& e) { return !newOnly_ || isNew(e.fileName); });
    if (history_) connect(history_, &CallHistory::heardChanged, this, &NewMessages::heardChanged);
}

bool NewMessages::isNew(const QString& fileName) const {
    return !history_ || history_->isNew(fileName);
}

bool NewMessages::isNew(const QModelIndex& index) const {
    if (!history_) return true;
    return isNew(index.data(MessageListModel::FileNameRole).toString());
}

// A font the list supplies keeps its family and size and gains only the weight; bold_ serves when
// it supplies none. Messages that are not new get the list's value unchanged, except under
// NewRole, which is always answered here.
QVariant NewMessages::mark(const QModelIndex& index, int role, bool fresh,
                           const QVariant& listed) const {
    if (role == NewRole) return fresh;
    if (role == Qt::FontRole && fresh) {
        if (listed.isValid()) {
            QFont bold = listed.value<QFont>();
            bold.setBold(true);
            return bold;
        }
        return bold_;
    }
    if (role == Qt::DecorationRole && index.column() == MessageListModel::From && fresh)
        return newDot();
    return listed;
}

namespace {
bool isMarked(int role) {
    return role == NewMessages::NewRole || role == Qt::FontRole || role == Qt::DecorationRole;
}
}  // namespace

QVariant NewMessages::data(const QModelIndex& index, int role) const {
    const QVariant listed = QIdentityProxyModel::data(index, role);
    return isMarked(role) ? mark(index, role, isNew(index), listed) : listed;
}

void NewMessages::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    // The list asked once for every role and the file's name, which says whether it is new.
    std::vector<QModelRoleData> listed;
    listed.reserve(static_cast<size_t>(roleDataSpan.size()) + 1);
    listed.emplace_back(MessageListModel::FileNameRole);
    for (const QModelRoleData& d : roleDataSpan) listed.emplace_back(d.role());
    // Slot 0 holds the file name, so the answer for the caller's role i sits in slot i + 1: a
    // request for display and font goes out as name, display, font, and the font comes back in
    // slot 2.
    list_.multiData(mapToSource(index), listed);
    const bool fresh = isNew(listed[0].data().toString());
    for (qsizetype i = 0; i < roleDataSpan.size(); ++i) {
        QModelRoleData& d = roleDataSpan[i];
        const QVariant& value = listed[static_cast<size_t>(i) + 1].data();
        d.setData(isMarked(d.role()) ? mark(index, d.role(), fresh, value) : value);
    }
}

void NewMessages::setNewOnly(bool on) {
    if (on == newOnly_) return;
    newOnly_ = on;
    list_.refilter();
}

void NewMessages::heardChanged(const QStringList& fileNames) {
    // Filtering goes first so that the row looked up below is the one in the narrowed list; a
    // negative row means there is nothing to draw again.
    if (newOnly_) list_.refilter();
    // One file: its row alone is drawn again.
    if (fileNames.size() == 1) {
        const int row = list_.rowOf(fileNames[0]);
        if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    // Without the test an empty list would ask for row -1.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

}  // namespace kestrin
