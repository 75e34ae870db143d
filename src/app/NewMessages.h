#pragma once

#include <QIdentityProxyModel>

namespace kestrin {

class CallHistory;
class MessageListModel;

// The message list with the new messages marked: bold, with a dot before the caller, and,
// when asked, only they. Under NewRole a row says whether its message is new. Without a call
// history every message counts as new.
//
// The marks are laid over the list row for row; "only the new ones" is the list's own filter,
// so that the list stays one model that keeps its order with no proxy to map rows through.
class NewMessages : public QIdentityProxyModel {
    Q_OBJECT
  public:
    static constexpr int NewRole = Qt::UserRole + 16;

    NewMessages(CallHistory* history, MessageListModel& list, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A cell's roles at once, as a painted cell asks for them: the list is asked once, and
    // whether the message is new is looked up once, not once per mark.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    void setNewOnly(bool on);
    bool newOnly() const { return newOnly_; }

  private:
    bool isNew(const QString& fileName) const;
    bool isNew(const QModelIndex& index) const;
    // A marked role's value, from whether the message is new and what the list gives.
    QVariant mark(const QModelIndex& index, int role, bool fresh, const QVariant& listed) const;
    void heardChanged(const QStringList& fileNames);

    CallHistory* history_;
    MessageListModel& list_;
    bool newOnly_ = false;
    QVariant bold_;  // the font of a new message's cells
};

}  // namespace kestrin
