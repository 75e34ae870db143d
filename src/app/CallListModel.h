#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <memory>
#include <vector>

#include "history/CallRecord.h"

namespace kestrin {

namespace history {
class HistoryStore;
}

// What a call's outcome is called in the Calls view, and its picture.
QString outcomeText(history::Outcome outcome);
QIcon outcomeIcon(history::Outcome outcome);

// The calls of the history as rows of When, From, Number, Outcome and Duration, newest first.
// It loads them once through the store (off the GUI thread) and then adds each new call at the
// top as the store records it; the store announces its calls only while a list follows them.
// Under CallRole a row gives its CallRecord.
class CallListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { When, From, Number, Outcome, Duration, ColumnCount };
    static constexpr int CallRole = Qt::UserRole;

    explicit CallListModel(history::HistoryStore& store, QObject* parent = nullptr);
    ~CallListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const history::CallRecord& call(int row) const;
    // Whether the first load has arrived.
    bool loaded() const { return loaded_; }

  signals:
    void loadedChanged();

  private:
    QPointer<history::HistoryStore> store_;
    // The calls as loaded, newest first, shared with the thread that read them; and those
    // recorded since, oldest first, so that each one is appended.
    std::shared_ptr<const std::vector<history::CallRecord>> loadedCalls_;
    std::vector<history::CallRecord> newer_;
    bool loaded_ = false;
};

}  // namespace kestrin
