/*
 * Keeps a sorted, filtered list of pointers to the message store's entries and shows it as table
 * rows. The store's signals drive insert(), remove() and change(), which each announce a single
 * row, while build() makes the whole list anew after a store reset, a sort or a new filter. The
 * binary searches in find() and insert() rest on rows_ being ordered by before(), so a key that
 * changes must be followed by change(). A view reads its cells through data() or multiData(), and
 * both end in value().
 */
#include "app/MessageListModel.h"

#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <set>

#include "messages/MessageName.h"
#include "messages/MessageStore.h"

namespace kestrin {

QString lengthText(qint64 ms) {
    // Half a second rounds up: 1499 ms gives "0:01" and 1500 ms gives "0:02". 3661000 ms gives
    // "61:01".
    const qint64 s = (ms + 500) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

MessageListModel::MessageListModel(MessageStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(&store) {
    // A row comes once the store holds its entry, and goes while the store still holds it, so
    // that its key can be read to find it.
    connect(&store, &MessageStore::inserted, this, &MessageListModel::insert);
    connect(&store, &MessageStore::aboutToRemove, this, &MessageListModel::remove);
    connect(&store, &MessageStore::entryChanged, this, &MessageListModel::change);
    // The view has to be told before the store changes its entries, as rows_ holds pointers to
    // them; the reset signal below ends the pair once the rows are built again.
    connect(&store, &MessageStore::aboutToReset, this, [this] { beginResetModel(); });
    connect(&store, &MessageStore::reset, this, [this] {
        receivedTexts_.clear();
        build();
        endResetModel();
    });
    build();
}

MessageListModel::~MessageListModel() = default;

int MessageListModel::rowCount(const QModelIndex& parent) const {
    // Without the store there are no rows, whatever rows_ still holds. data(), multiData() and
    // mimeData() check their row against this count, which also keeps them from following store_
    // or an entry once the store is gone.
    return parent.isValid() || !store_ ? 0 : static_cast<int>(rows_.size());
}

int MessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString MessageListModel::notAWaveText() {
    return tr("not a WAV file");
}

// Only the key comparison turns round with order_, while equal keys fall back to the rising serial
// in both directions: two messages of the same length with serials 4 and 9 stand as 4, 9 whether
// ascending or descending. No two different entries therefore compare equal, which find() relies
// on. With column_ at -1 the serial alone decides.
bool MessageListModel::before(Row a, Row b) const {
    const bool up = order_ == Qt::AscendingOrder;
    switch (column_) {
        case From:
        case Number: {
            const int c = column_ == From ? a->callerName().compare(b->callerName())
                                          : a->callerNumber().compare(b->callerNumber());
            if (c != 0) return up ? c < 0 : c > 0;
            break;
        }
        case Received: {
            const qint64 x = a->receivedMs(), y = b->receivedMs();
            if (x != y) return up ? x < y : x > y;
            break;
        }
        case Length: {
            // A file without a length counts as -1, so it sorts below even a message of 0 ms.
            const qint64 x = a->lengthMs().value_or(-1), y = b->lengthMs().value_or(-1);
            if (x != y) return up ? x < y : x > y;
            break;
        }
        default:
            break;
    }
    return a->serial < b->serial;
}

// Searches by key, then checks that the row at that place is this very entry. The entry's key must
// still be the one it was placed by. An entry that the filter left out is not there and gives -1.
int MessageListModel::find(const MessageEntry& e) const {
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), &e,
                                     [this](Row a, Row b) { return before(a, b); });
    return at != rows_.end() && *at == &e ? static_cast<int>(at - rows_.begin()) : -1;
}

void MessageListModel::insert(int storeRow) {
    const MessageEntry& e = store_->at(storeRow);
    if (!accepts(e)) return;
    const auto at = std::upper_bound(rows_.begin(), rows_.end(), &e,
                                     [this](Row a, Row b) { return before(a, b); });
    const int row = static_cast<int>(at - rows_.begin());
    beginInsertRows({}, row, row);
    rows_.insert(at, &e);
    endInsertRows();
}

void MessageListModel::remove(int storeRow) {
    const MessageEntry& e = store_->at(storeRow);
    receivedTexts_.remove(e.serial);
    const int row = find(e);
    if (row < 0) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void MessageListModel::change(int storeRow) {
    // The file was written again and its entry read anew: its key may be another now, so the
    // row is looked for as the entry, and moves to where the new key puts it. The other rows
    // keep their order, so each side of it can still be searched.
    const MessageEntry& e = store_->at(storeRow);
    const auto old = std::find(rows_.begin(), rows_.end(), &e);
    if (old == rows_.end()) {
        insert(storeRow);
        return;
    }
    const int from = static_cast<int>(old - rows_.begin());
    receivedTexts_.remove(e.serial);
    if (!accepts(e)) {
        beginRemoveRows({}, from, from);
        rows_.erase(old);
        endRemoveRows();
        return;
    }
    // Where it goes among the other rows, counted as they are before the move.
    const auto less = [this](Row a, Row b) { return before(a, b); };
    // The row itself may be out of order now, so the parts before and after it are searched apart.
    // If the first search stops at from, no row ahead has to come after the entry, and its place
    // is looked for behind it.
    int to = static_cast<int>(std::upper_bound(rows_.begin(), old, &e, less) - rows_.begin());
    if (to == from)
        to = static_cast<int>(std::upper_bound(old + 1, rows_.end(), &e, less) - rows_.begin());
    // Both values mean that the row stays where it is, and beginMoveRows() refuses such a move, so
    // only the cells are announced.
    if (to == from || to == from + 1) {
        emit dataChanged(index(from, 0), index(from, ColumnCount - 1));
        return;
    }
    // Taking the row out shifts the later ones up by one. Moving row 1 to before row 4 gives to =
    // 4 and now = 3; moving row 4 to before row 1 gives 1 for both.
    const int now = to > from ? to - 1 : to;
    beginMoveRows({}, from, from, {}, to);
    rows_.erase(old);
    rows_.insert(rows_.begin() + now, &e);
    endMoveRows();
    emit dataChanged(index(now, 0), index(now, ColumnCount - 1));
}

namespace {
// Sorts rows by a key found once for each: beside its key, a row is compared with what is at
// hand rather than through its entry (twice as fast at fifty thousand rows). The serials settle
// ties, so the keys are unique and an unstable sort gives the one order.
template <typename Row, typename KeyOf, typename Compare>
void sortByKey(std::deque<Row>& rows, KeyOf keyOf, Compare compare, bool up) {
    using Key = decltype(keyOf(rows.front()));
    // The keys of the text columns are pointers to the entries' strings, so filling this copies no
    // text; the entries have to stay as they are until the sort is done.
    std::vector<std::pair<Key, Row>> keyed;
    keyed.reserve(rows.size());
    for (Row r : rows) keyed.emplace_back(keyOf(r), r);
    std::sort(keyed.begin(), keyed.end(), [&compare, up](const auto& a, const auto& b) {
        const int c = compare(a.first, b.first);
        if (c != 0) return up ? c < 0 : c > 0;
        return a.second->serial < b.second->serial;
    });
    std::transform(keyed.begin(), keyed.end(), rows.begin(),
                   [](const auto& k) { return k.second; });
}
}  // namespace

// Replaces rows_ without any signal of its own, so callers wrap it in a reset or a layout change;
// the constructor calls it before any view can know the model.
void MessageListModel::build() {
    rows_.clear();
    if (!store_) return;
    for (const MessageEntry& e : store_->entries())
        if (accepts(e)) rows_.push_back(&e);
    // Until sorted, the store's order, which is that of the serials.
    if (rows_.empty() || column_ < 0) return;
    const bool up = order_ == Qt::AscendingOrder;
    const auto text = [](const QString* a, const QString* b) { return a->compare(*b); };
    const auto number = [](qint64 a, qint64 b) { return a < b ? -1 : a > b ? 1 : 0; };
    switch (column_) {
        case From:
            sortByKey(
                rows_, [](Row r) { return &r->callerName(); }, text, up);
            break;
        case Number:
            sortByKey(
                rows_, [](Row r) { return &r->callerNumber(); }, text, up);
            break;
        case Received:
            sortByKey(
                rows_, [](Row r) { return r->receivedMs(); }, number, up);
            break;
        default:
            sortByKey(
                rows_, [](Row r) { return r->lengthMs().value_or(-1); }, number, up);
            break;
    }
}

void MessageListModel::rebuildKeepingChoice() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList kept = persistentIndexList();
    // Row numbers mean nothing once build() has run, so the serial behind each persistent index is
    // noted first.
    std::vector<quint32> serials;
    serials.reserve(static_cast<size_t>(kept.size()));
    for (const QModelIndex& i : kept)
        serials.push_back(rows_[static_cast<size_t>(i.row())]->serial);
    build();
    // Each kept row's new place, found in one pass over the rows: there are few of them.
    std::vector<quint32> wanted = serials;
    // A row may have persistent indexes for several of its cells. Serials 7, 7, 3 become 3, 7, and
    // place then holds one row number for each, or -1 for a message that the filter no longer
    // takes.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<int> place(wanted.size(), -1);
    for (size_t row = 0; row < rows_.size(); ++row) {
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), rows_[row]->serial);
        if (at != wanted.end() && *at == rows_[row]->serial)
            place[static_cast<size_t>(at - wanted.begin())] = static_cast<int>(row);
    }
    QModelIndexList moved;
    moved.reserve(kept.size());
    for (qsizetype k = 0; k < kept.size(); ++k) {
        const auto at =
            std::lower_bound(wanted.begin(), wanted.end(), serials[static_cast<size_t>(k)]);
        const int row = place[static_cast<size_t>(at - wanted.begin())];
        // kept and moved must match item by item, so a row that is gone gets an invalid index
        // rather than being left out.
        moved << (row < 0 ? QModelIndex() : index(row, kept[k].column()));
    }
    changePersistentIndexList(kept, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MessageListModel::sort(int column, Qt::SortOrder order) {
    // Any column outside the table, such as the -1 a view passes for no sorting, gives the store's
    // own order.
    if (column < 0 || column >= ColumnCount) column = -1;
    if (column == column_ && order == order_) return;
    column_ = column;
    order_ = order;
    rebuildKeepingChoice();
}

void MessageListModel::setFilter(std::function<bool(const MessageEntry&)> accepts) {
    accepts_ = std::move(accepts);
    refilter();
}

void MessageListModel::refilter() {
    rebuildKeepingChoice();
}

int MessageListModel::rowOf(const QString& fileName) const {
    if (!store_) return -1;
    const int storeRow = store_->indexOf(fileName);
    return storeRow < 0 ? -1 : find(store_->at(storeRow));
}

namespace {
// Most of what a painted cell asks for is none of this model's.
bool isOwnRole(int role) {
    return role == Qt::DisplayRole || role == MessageListModel::SortRole ||
           role == MessageListModel::PathRole || role == MessageListModel::FileNameRole ||
           role == Qt::ToolTipRole;
}
}  // namespace

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!isOwnRole(role) || !index.isValid() || index.row() >= rowCount()) return {};
    return value(*rows_[static_cast<size_t>(index.row())], index.column(), role);
}

void MessageListModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    for (QModelRoleData& d : roleDataSpan) {
        // The span may come with values from an earlier cell, so a role that is not answered has
        // to be cleared, not skipped.
        if (!isOwnRole(d.role()) || !index.isValid() || index.row() >= rowCount()) {
            d.clearData();
            continue;
        }
        d.setData(value(*rows_[static_cast<size_t>(index.row())], index.column(), d.role()));
    }
}

// The text returned lives in the cache and lasts only until the cache changes; value() copies it
// into its QVariant at once.
const QString& MessageListModel::shownReceived(const MessageEntry& e) const {
    // Made once per row as it is painted: a change moves every row below it, and each shown row
    // is painted again.
    if (receivedLocale_ != QLocale()) {
        receivedLocale_ = QLocale();
        receivedTexts_.clear();
    }
    auto text = receivedTexts_.constFind(e.serial);
    if (text != receivedTexts_.cend()) return *text;
    if (receivedTexts_.size() >= kReceivedTextsKept) receivedTexts_.clear();
    return *receivedTexts_.insert(e.serial,
                                  receivedLocale_.toString(e.received(), QLocale::ShortFormat));
}

QVariant MessageListModel::value(const MessageEntry& e, int column, int role) const {
    if (role == PathRole) return store_->path(e.fileName);
    if (role == FileNameRole) return e.fileName;
    if (role == Qt::ToolTipRole) return InertCallerText(e.fileName);
    switch (column) {
        case From:
            return e.callerName();
        case Number:
            return e.callerNumber();
        case Received:
            if (role == SortRole) return e.receivedMs();
            return shownReceived(e);
        case Length: {
            const std::optional<qint64> length = e.lengthMs();
            if (role == SortRole) return length.value_or(-1);
            return length ? lengthText(*length) : notAWaveText();
        }
        default:
            return {};
    }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case From:
            return tr("From");
        case Number:
            return tr("Number");
        case Received:
            return tr("Received");
        case Length:
            return tr("Length");
        default:
            return {};
    }
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList MessageListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* MessageListModel::mimeData(const QModelIndexList& indexes) const {
    // A chosen row comes as one index for each of its cells; the set leaves one URL for each row,
    // in the order of the list.
    std::set<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && i.row() < rowCount()) rows.insert(i.row());
    QList<QUrl> urls;
    for (int row : rows)
        urls << QUrl::fromLocalFile(store_->path(rows_[static_cast<size_t>(row)]->fileName));
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

}  // namespace kestrin
