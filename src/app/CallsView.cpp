/*
 * Builds the call table with its three buttons and turns clicks into requests to the history
 * store. The table reads its rows from a CallListModel owned by the view; the view changes no rows
 * itself but lets the store's signals bring them up to date through the model. The current row
 * decides whether a caller can be blocked, so enableButtons() runs whenever that row changes or
 * the model is reset. Showing the view sets the count of missed calls back to zero.
 */
#include "app/CallsView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/BlockedCallersDialog.h"
#include "app/CallHistory.h"
#include "app/CallListModel.h"
#include "history/HistoryStore.h"
#include "platform/desktop/WallClock.h"

namespace kestrin {

namespace {
// Who can be blocked: a number the line delivered (not withheld, not unknown).
bool blockable(const QString& number) {
    return !number.isEmpty() && number != QLatin1String("UNKNOWN");
}
}  // namespace

CallsView::CallsView(CallHistory& history, QWidget* parent)
    : QWidget(parent), history_(history), model_(new CallListModel(history.store(), this)) {
    setObjectName(QStringLiteral("CallsView"));
    lstCalls = new QTableView(this);
    lstCalls->setObjectName(QStringLiteral("lstCalls"));
    lstCalls->setAccessibleName(tr("Calls"));
    lstCalls->setModel(model_);
    lstCalls->setShowGrid(false);
    lstCalls->setWordWrap(false);
    lstCalls->verticalHeader()->hide();
    // Fixed rows: a hundred thousand calls are laid out without measuring one of them.
    lstCalls->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstCalls->verticalHeader()->setDefaultSectionSize(lstCalls->fontMetrics().height() + 6);
    QHeaderView* header = lstCalls->horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(CallListModel::From, QHeaderView::Stretch);
    // Measured once from sample texts instead of from every row.
    const QFontMetrics fm(lstCalls->font());
    // Day, month and hour all have two digits here, so that the sample is about as wide as a real
    // time gets.
    const QString sampleTime =
        QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    header->resizeSection(CallListModel::When, fm.horizontalAdvance(sampleTime) + 12);
    header->resizeSection(CallListModel::Number,
                          fm.horizontalAdvance(QStringLiteral("0301234567")) + 12);
    // The widest text in the current language sets the width, so an outcome added to the enum must
    // be added to this list too. The extra 36 pixels leave room for the icon in the same column.
    int outcome = 0;
    for (auto o :
         {history::Outcome::Message, history::Outcome::NoMessage, history::Outcome::Busy,
          history::Outcome::RefusedOff, history::Outcome::Blocked, history::Outcome::RemotePlayed,
          history::Outcome::RemoteWrongCode, history::Outcome::RemoteLockedOut})
        outcome = std::max(outcome, fm.horizontalAdvance(outcomeText(o)));
    header->resizeSection(CallListModel::Outcome, outcome + 36);
    header->resizeSection(
        CallListModel::Duration,
        std::max(fm.horizontalAdvance(
                     model_->headerData(CallListModel::Duration, Qt::Horizontal).toString()),
                 fm.horizontalAdvance(QStringLiteral("88:88"))) +
            24);
    lstCalls->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstCalls->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCalls->setEditTriggers(QAbstractItemView::NoEditTriggers);

    cmdBlock = new QPushButton(tr("&Block this caller"), this);
    cmdBlock->setObjectName(QStringLiteral("cmdBlock"));
    cmdBlocked = new QPushButton(tr("Blocked &callers…"), this);
    cmdBlocked->setObjectName(QStringLiteral("cmdBlocked"));
    cmdClear = new QPushButton(tr("C&lear history"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdBlock, cmdBlocked, cmdClear}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstCalls, 1);
    layout->addLayout(buttons);

    // Clear() calls this when it runs, so a replacement set after construction takes effect.
    // Closing the box without choosing Yes counts as no.
    confirmClear = [this] {
        return QMessageBox::question(this, tr("Clear history"),
                                     tr("Forget every call in the history? The messages stay.")) ==
               QMessageBox::Yes;
    };

    // Depending on the platform, Enter activates a row as a double-click does. A call with another
    // outcome, or without a file, does nothing.
    connect(lstCalls, &QTableView::activated, this, [this](const QModelIndex& i) {
        const history::CallRecord& c = model_->call(i.row());
        if (c.outcome == history::Outcome::Message && !c.messageFile.isEmpty())
            emit playRequested(c.messageFile);
    });
    connect(cmdBlock, &QPushButton::clicked, this, &CallsView::BlockCaller);
    connect(cmdBlocked, &QPushButton::clicked, this, &CallsView::ShowBlocked);
    connect(cmdClear, &QPushButton::clicked, this, &CallsView::Clear);
    // setModel() gave the table its selection model, so this connection has to come after it.
    connect(lstCalls->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CallsView::enableButtons);
    // A reset clears the current row without a currentChanged signal; without this connection the
    // block button would stay enabled with no call chosen.
    connect(model_, &QAbstractItemModel::modelReset, this, &CallsView::enableButtons);
    enableButtons();
}

// Checks the row and its number again, as this public method can be called while the button is
// disabled.
void CallsView::BlockCaller() {
    const QModelIndex i = lstCalls->currentIndex();
    if (!i.isValid()) return;
    const history::CallRecord& c = model_->call(i.row());
    if (!blockable(c.number)) return;
    // A name of UNKNOWN is passed on as an empty string, so that the word itself is not handed
    // over as the caller's name.
    blockCaller(history_.store(), c.number,
                c.name == QLatin1String("UNKNOWN") ? QString() : c.name);
}

void CallsView::ShowBlocked() {
    BlockedCallersDialog dialog(history_.store(), this);
    // exec() runs its own event loop until the dialog closes, so calls can still be recorded and
    // rows inserted meanwhile.
    dialog.exec();
}

void CallsView::Clear() {
    if (!confirmClear()) return;
    history_.store().clear();
}

void CallsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    history_.seen();
}

void CallsView::enableButtons() {
    const QModelIndex i = lstCalls->currentIndex();
    cmdBlock->setEnabled(i.isValid() && blockable(model_->call(i.row()).number));
}

}  // namespace kestrin
