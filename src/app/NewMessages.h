#pragma once

#include <QSortFilterProxyModel>

namespace kestrin {

class CallHistory;

// The message list with the new messages marked: bold, with a dot before the caller, and,
// when asked, only they. Under NewRole a row says whether its message is new. Without a call
// history every message counts as new.
class NewMessages : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    static constexpr int NewRole = Qt::UserRole + 16;

    explicit NewMessages(CallHistory* history, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void setNewOnly(bool on);
    bool newOnly() const { return newOnly_; }

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    bool isNew(const QModelIndex& sourceIndex) const;
    void heardChanged(const QStringList& fileNames);

    CallHistory* history_;
    bool newOnly_ = false;
};

}  // namespace kestrin
