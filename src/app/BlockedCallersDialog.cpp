/*
 * Shows the blocked numbers in a table and lets the user add, change and remove them, or block
 * callers who withhold their number. The history store holds the data; the table is only a picture
 * of it. An edit goes to the store, and the rows are rebuilt when the store signals blocksChanged,
 * while blockFailed brings up a message box. The dialog keeps a reference to the store, which must
 * therefore outlive it.
 */
#include "app/BlockedCallersDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "history/BlockList.h"
#include "history/HistoryStore.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/WallClock.h"

namespace kestrin {

namespace {
qint64 nowMs() {
    return platform::desktop::currentDateTimeUtc().toMSecsSinceEpoch();
}
}  // namespace

// Stamps the entry with the current time in UTC milliseconds, which the table later shows as local
// time. The number is passed on without a check here; Add tests it with blockPattern first.
void blockCaller(history::HistoryStore& store, const QString& number, const QString& name) {
    store.addBlock({0, number, name, nowMs(), 0});
}

BlockedCallersDialog::BlockedCallersDialog(history::HistoryStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName(QStringLiteral("BlockedCallersDialog"));
    setWindowTitle(tr("Blocked callers"));
    lstBlocked = new QTableWidget(0, ColumnCount, this);
    lstBlocked->setObjectName(QStringLiteral("lstBlocked"));
    lstBlocked->setHorizontalHeaderLabels(
        {tr("Number"), tr("Name"), tr("Added"), tr("Calls since")});
    lstBlocked->verticalHeader()->hide();
    lstBlocked->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    lstBlocked->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstBlocked->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only: an entry is edited in the fields below and written by Change, so the
    // pattern check can't be passed by.
    lstBlocked->setEditTriggers(QAbstractItemView::NoEditTriggers);

    txtPattern = new QLineEdit(this);
    txtPattern->setObjectName(QStringLiteral("txtPattern"));
    txtPattern->setPlaceholderText(tr("0301234567, or 0900* for every number that begins so"));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    cmdAdd = new QPushButton(tr("&Add"), this);
    cmdChange = new QPushButton(tr("C&hange"), this);
    cmdRemove = new QPushButton(tr("&Remove"), this);
    chkWithheld = new QCheckBox(tr("Block callers who &withhold their number"), this);
    chkWithheld->setObjectName(QStringLiteral("chkWithheld"));

    auto* form = new QFormLayout;
    form->addRow(tr("N&umber:"), txtPattern);
    form->addRow(tr("&Name:"), txtName);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdChange, cmdRemove}) buttons->addWidget(b);
    buttons->addStretch();
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstBlocked, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(chkWithheld);
    layout->addWidget(close);
    resize(520, 360);

    // Close has the reject role in Qt, so the button box emits rejected for it.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cmdAdd, &QPushButton::clicked, this, &BlockedCallersDialog::Add);
    connect(cmdChange, &QPushButton::clicked, this, &BlockedCallersDialog::Change);
    connect(cmdRemove, &QPushButton::clicked, this, &BlockedCallersDialog::Remove);
    // Connected to clicked, not toggled: setChecked in showEntries emits toggled as well, and
    // would send the store's own value back to it.
    connect(chkWithheld, &QCheckBox::clicked, this,
            [this](bool on) { store_.setBlockWithheld(on); });
    connect(lstBlocked, &QTableWidget::currentCellChanged, this,
            &BlockedCallersDialog::currentChanged);
    connect(&store_, &history::HistoryStore::blocksChanged, this,
            &BlockedCallersDialog::showEntries);
    connect(&store_, &history::HistoryStore::blockFailed, this,
            [this](const QString& why) { platform::desktop::MsgBox(why, this); });
    // Comes last, as it uses the table, the check box and the buttons made above.
    showEntries();
}

void BlockedCallersDialog::showEntries() {
    // Read before the rows go, since the id lives in the table's items.
    const qint64 keep = currentId();
    // Keeps the refill from running currentChanged, which would overwrite what the user is typing
    // in the fields. The buttons are therefore set by hand at the end.
    const QSignalBlocker quiet(lstBlocked);
    lstBlocked->setRowCount(0);
    int row = 0;
    for (const history::BlockEntry& e : store_.blocks()) {
        lstBlocked->insertRow(row);
        auto* pattern = new QTableWidgetItem(e.pattern);
        // The id rides on the Pattern cell, where currentId looks for it whichever column is
        // current.
        pattern->setData(Qt::UserRole, e.id);
        lstBlocked->setItem(row, Pattern, pattern);
        lstBlocked->setItem(row, Name, new QTableWidgetItem(e.name));
        lstBlocked->setItem(
            row, Added,
            new QTableWidgetItem(QLocale().toString(
                QDateTime::fromMSecsSinceEpoch(e.addedMs).toLocalTime(), QLocale::ShortFormat)));
        lstBlocked->setItem(row, Calls, new QTableWidgetItem(QString::number(e.calls)));
        // Finds the entry by id, as its row may have moved. If it has been removed, no row is made
        // current here.
        if (e.id == keep) lstBlocked->setCurrentCell(row, Pattern);
        ++row;
    }
    chkWithheld->setChecked(store_.blockWithheld());
    cmdChange->setEnabled(currentId() != 0);
    cmdRemove->setEnabled(currentId() != 0);
}

// Gives 0 when no row is current: currentRow is then -1, for which item returns null. The callers
// take 0 to mean no entry.
qint64 BlockedCallersDialog::currentId() const {
    const QTableWidgetItem* item = lstBlocked->item(lstBlocked->currentRow(), Pattern);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void BlockedCallersDialog::currentChanged() {
    const int row = lstBlocked->currentRow();
    // With no current row the fields keep their text. The Name cell needs no null test, because
    // showEntries fills every column of a row while signals are blocked.
    if (const QTableWidgetItem* item = lstBlocked->item(row, Pattern)) {
        txtPattern->setText(item->text());
        txtName->setText(lstBlocked->item(row, Name)->text());
    }
    cmdChange->setEnabled(currentId() != 0);
    cmdRemove->setEnabled(currentId() != 0);
}

void BlockedCallersDialog::Add() {
    // Said here at once, rather than after a trip to the database.
    QString why;
    // Fills in the reason when the pattern is refused; the fields stay as they are, so the user
    // can correct them.
    if (!history::blockPattern(txtPattern->text(), &why)) {
        platform::desktop::MsgBox(why, this);
        return;
    }
    // Adds no row itself; that follows from the store's blocksChanged.
    blockCaller(store_, txtPattern->text(), txtName->text().trimmed());
}

void BlockedCallersDialog::Change() {
    const qint64 id = currentId();
    if (id == 0) return;
    QString why;
    if (!history::blockPattern(txtPattern->text(), &why)) {
        platform::desktop::MsgBox(why, this);
        return;
    }
    // Works on a copy of the stored entry, so the added time and the call count go back unchanged
    // with the new pattern and name. If the entry has left the store meanwhile, nothing matches
    // and nothing is written.
    for (history::BlockEntry e : store_.blocks()) {
        if (e.id != id) continue;
        e.pattern = txtPattern->text();
        e.name = txtName->text().trimmed();
        store_.updateBlock(e);
    }
}

void BlockedCallersDialog::Remove() {
    // An id of 0 tests false, so nothing is removed without a current row.
    if (const qint64 id = currentId()) store_.removeBlock(id);
}

}  // namespace kestrin
