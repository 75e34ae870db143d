/*
 * Turns call records into table cells and gives each outcome its wording and icon. The rows come
 * from two vectors, the loaded calls and those recorded since, which call() joins into the one
 * newest-first sequence that data() reads. The store's signals drive the changes: a load replaces
 * the rows, a recorded call goes in at row 0 and a clear empties the list. The constructor
 * connects to these signals before it asks for the load, and the destructor tells the store that
 * this list no longer needs its calls.
 */
#include "app/CallListModel.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <QStyle>

#include "app/MessageListModel.h"
#include "history/HistoryStore.h"

namespace kestrin {

using history::Outcome;

// A free function has no tr() of its own, so the texts are looked up in CallListModel's
// translation context. The switch has no default, which lets a compiler warn when a new outcome
// lacks a text; the empty string after it is for a value outside the enum.
QString outcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Message:
            return CallListModel::tr("Message");
        case Outcome::NoMessage:
            return CallListModel::tr("Missed: no message");
        case Outcome::Busy:
            return CallListModel::tr("Missed: line busy");
        case Outcome::RefusedOff:
            return CallListModel::tr("Missed: machine off");
        case Outcome::Blocked:
            return CallListModel::tr("Blocked");
        case Outcome::RemotePlayed:
            return CallListModel::tr("Remote: played");
        case Outcome::RemoteWrongCode:
            return CallListModel::tr("Remote: wrong code");
        case Outcome::RemoteLockedOut:
            return CallListModel::tr("Remote: locked out");
    }
    return {};
}

QIcon outcomeIcon(Outcome outcome) {
    QStyle* style = QApplication::style();
    switch (outcome) {
        case Outcome::Message:
            return style->standardIcon(QStyle::SP_MediaVolume);
        // The three outcomes that CallHistory counts as missed share the warning icon.
        case Outcome::NoMessage:
        case Outcome::Busy:
        case Outcome::RefusedOff:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case Outcome::Blocked:
            return style->standardIcon(QStyle::SP_DialogCancelButton);
        case Outcome::RemotePlayed:
            return style->standardIcon(QStyle::SP_DialogYesButton);
        case Outcome::RemoteWrongCode:
        case Outcome::RemoteLockedOut:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
    }
    return {};
}

CallListModel::CallListModel(history::HistoryStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(&store) {
    connect(&store, &history::HistoryStore::callsLoaded, this,
            [this](std::shared_ptr<const std::vector<history::CallRecord>> calls) {
                beginResetModel();
                loadedCalls_ = std::move(calls);
                newer_.clear();
                // Set before endResetModel(), so that whoever handles modelReset already finds
                // loaded() true.
                loaded_ = true;
                endResetModel();
                emit loadedChanged();
            });
    connect(&store, &history::HistoryStore::recorded, this,
            [this](const history::CallRecord& call) {
                // Before the first load, the load brings it (another list's load may have
                // started the announcements).
                if (!loaded_) return;
                // The view is told of an insertion at row 0 although the record is appended,
                // because call() reads newer_ backwards.
                beginInsertRows({}, 0, 0);
                newer_.push_back(call);
                endInsertRows();
            });
    connect(&store, &history::HistoryStore::cleared, this, [this] {
        beginResetModel();
        // Drops only this model's share of the vector. loaded_ stays as it is, so after a first
        // load calls recorded later still appear.
        loadedCalls_.reset();
        newer_.clear();
        endResetModel();
    });
    store.loadCalls();
}

CallListModel::~CallListModel() {
    // The QPointer is null if the store was destroyed first.
    if (store_) store_->releaseCalls();
}

int CallListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(newer_.size() + (loadedCalls_ ? loadedCalls_->size() : 0));
}

// The row must lie between 0 and rowCount() - 1. With three calls in newer_, row 0 gives
// newer_[2], row 2 gives newer_[0] and row 3 gives the first loaded call. The reference holds only
// until the next insertion, load or clear.
const history::CallRecord& CallListModel::call(int row) const {
    const auto r = static_cast<size_t>(row);
    if (r < newer_.size()) return newer_[newer_.size() - 1 - r];
    return loadedCalls_->at(r - newer_.size());
}

int CallListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CallListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const history::CallRecord& c = call(index.row());
    if (role == CallRole) return QVariant::fromValue(c);
    // Inside the class, Outcome names the column and hides history::Outcome, the enum that the
    // free functions above switch on.
    if (role == Qt::DecorationRole && index.column() == Outcome) return outcomeIcon(c.outcome);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case When:
            return QLocale().toString(QDateTime::fromMSecsSinceEpoch(c.startedMs).toLocalTime(),
                                      QLocale::ShortFormat);
        case From:
            return c.name;
        case Number:
            return c.number;
        case Outcome:
            return outcomeText(c.outcome);
        case Duration:
            return lengthText(c.durationMs);
        default:
            return {};
    }
}

QVariant CallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case When:
            return tr("When");
        case From:
            return tr("From");
        case Number:
            return tr("Number");
        case Outcome:
            return tr("Outcome");
        case Duration:
            return tr("Length");
        default:
            return {};
    }
}

}  // namespace kestrin
