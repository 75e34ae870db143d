#include "app/MessageListModel.h"

#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <set>

#include "messages/MessageName.h"
#include "messages/MessageStore.h"

namespace kestrin {

QString lengthText(qint64 ms) {
    const qint64 s = (ms + 500) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

MessageListModel::MessageListModel(MessageStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(&store) {
    connect(&store, &MessageStore::aboutToInsert, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(&store, &MessageStore::inserted, this, [this] { endInsertRows(); });
    connect(&store, &MessageStore::aboutToRemove, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(&store, &MessageStore::removed, this, [this] { endRemoveRows(); });
    connect(&store, &MessageStore::aboutToReset, this, [this] { beginResetModel(); });
    connect(&store, &MessageStore::reset, this, [this] { endResetModel(); });
    connect(&store, &MessageStore::entryChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); });
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !store_ ? 0 : store_->count();
}

int MessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString MessageListModel::notAWaveText() {
    return tr("not a WAV file");
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!store_ || !index.isValid() || index.row() >= store_->count()) return {};
    const MessageEntry& e = store_->at(index.row());
    if (role == PathRole) return store_->path(e.fileName);
    if (role == Qt::ToolTipRole) return InertCallerText(e.fileName);
    if (role != Qt::DisplayRole && role != SortRole) return {};
    switch (index.column()) {
        case From:
            return e.callerName();
        case Number:
            return e.callerNumber();
        case Received:
            if (role == SortRole) return e.receivedMs();
            return QLocale().toString(e.received(), QLocale::ShortFormat);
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
    std::set<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && store_ && i.row() < store_->count()) rows.insert(i.row());
    QList<QUrl> urls;
    for (int row : rows) urls << QUrl::fromLocalFile(store_->path(store_->at(row).fileName));
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

}  // namespace kestrin
