#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kestrin {

namespace history {
class HistoryStore;
}

// Puts a caller's number on the block list, noting when and under what name.
void blockCaller(history::HistoryStore& store, const QString& number, const QString& name);

// The block list: each entry's number or prefix ("0900*"), name, when it was added and how many
// calls it blocked since; the owner adds, changes and removes entries, and chooses whether
// callers who withhold their number are blocked. Changes take effect at once. GUI thread only.
class BlockedCallersDialog : public QDialog {
    Q_OBJECT
  public:
    enum Column { Pattern, Name, Added, Calls, ColumnCount };

    BlockedCallersDialog(history::HistoryStore& store, QWidget* parent = nullptr);

    QTableWidget* lstBlocked;
    QLineEdit* txtPattern;
    QLineEdit* txtName;
    QPushButton* cmdAdd;
    QPushButton* cmdChange;
    QPushButton* cmdRemove;
    QCheckBox* chkWithheld;

    void Add();
    void Change();
    void Remove();

  private:
    void showEntries();
    void currentChanged();
    qint64 currentId() const;

    history::HistoryStore& store_;
};

}  // namespace kestrin
