#pragma once

#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace kestrin {

class CallHistory;
class CallListModel;

// The Messages window's second view: every call of the history, newest first, with what
// became of it. A double-click on a call that left a message asks for that message to be
// played; "Block this caller" puts the call's number on the block list. GUI thread only.
class CallsView : public QWidget {
    Q_OBJECT
  public:
    explicit CallsView(CallHistory& history, QWidget* parent = nullptr);

    QTableView* lstCalls;
    QPushButton* cmdBlock;
    QPushButton* cmdBlocked;
    QPushButton* cmdClear;

    CallListModel& model() const { return *model_; }

    void BlockCaller();
    void ShowBlocked();
    void Clear();

    // Tests: what the owner answers to "clear the history?" (true: clear).
    std::function<bool()> confirmClear;

  signals:
    // The owner asked to hear this message (its bare file name).
    void playRequested(const QString& messageFile);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void enableButtons();

    CallHistory& history_;
    CallListModel* model_;
};

}  // namespace kestrin
