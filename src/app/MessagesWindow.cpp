/*
 * Shows the waiting messages in a table and lets the owner play, stop, delete, save and drag them,
 * with a second page for calls where a call history exists. The table reads new_, which is made
 * over model_, and the actions take their files from its current or selected rows. Playback goes
 * through player_, while positionTimer_ polls it through showPosition(); a timer still running
 * after the player has stopped is the sign that a message was heard to its end. The window's place
 * and the last save folder are kept in the window state.
 */
#include "app/MessagesWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/Accessibility.h"
#include "app/BlockedCallersDialog.h"
#include "app/CallHistory.h"
#include "app/CallsView.h"
#include "app/CellTextDelegate.h"
#include "app/Icon.h"
#include "app/LinesEntry.h"
#include "app/ListenIn.h"
#include "app/MachineStatus.h"
#include "app/MessageListModel.h"
#include "app/MessageWaiting.h"
#include "app/NewMessages.h"
#include "app/SingleInstance.h"
#include "app/SteadyScrollBar.h"
#include "app/SteadyTableView.h"
#include "app/WindowState.h"
#include "app/frmMain.h"
#include "audio/MessagePlayer.h"
#include "messages/DeleteMessage.h"
#include "messages/MessageStore.h"
#include "platform/Error.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Timer.h"

namespace kestrin {

using platform::desktop::MsgBox;

namespace {
const QString section = QStringLiteral("Messages Window");
const QString geometryKey = QStringLiteral("Geometry");
const QString saveFolderKey = QStringLiteral("SaveFolder");

// The first place of the window's frame (where move() puts it): beside the main window, on its
// right where the screen has room, else on its left, and wholly on the screen that holds the main
// window. The window is not shown yet, so it is taken to wear the same frame as the main window.
QPoint firstPlace(const QWidget& main, QSize size) {
    const QRect m = main.frameGeometry();
    // The difference between the main window's frame and its inside is the border and title bar:
    // 310 by 230 around 300 by 200 adds 10 by 30, so a 560 by 360 window takes 570 by 390.
    const QSize frame = size + (m.size() - main.geometry().size());
    const QScreen* screen = main.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(m.topLeft(), frame);
    const int gap = 16;
    // QRect::right() is the last column inside, hence the + 1. A main window from column 100, 300
    // wide, ends at 399, and this one starts at 416.
    int left = m.right() + 1 + gap;
    if (left + frame.width() > area.right() + 1) left = m.left() - gap - frame.width();
    // A frame wider than the screen would make the upper bound smaller than the lower, which
    // std::clamp() does not allow; std::max() then pins the window to the left edge.
    left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int top =
        std::clamp(m.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    return {left, top};
}

// Where Save As starts: the folder saved into last, else the owner's music folder, else the
// documents folder, else home. Only a folder that exists: a file dialog shown a missing one
// opens in the working directory instead.
QString saveFolder() {
    const QString last = GetWindowState(section, saveFolderKey);
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    for (const auto location : {QStandardPaths::MusicLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return QDir::homePath();
}

// Copies a file so that the target is either the whole copy or what it was before.
std::optional<QString> copyWhole(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
    // QSaveFile writes to a temporary file and puts the copy in the target's place only at
    // commit(). Each early return leaves without that call, so the half-written copy is dropped.
    // The result is the error's text, or nothing on success.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return in.errorString();
        if (n == 0) break;
        if (out.write(buffer, n) != n) return out.errorString();
    }
    if (!out.commit()) return out.errorString();
    return std::nullopt;
}
}  // namespace

MessagesWindow::MessagesWindow(frmMain& machine)
    : QWidget(&machine, Qt::Window),
      m_(machine),
      model_(new MessageListModel(machine.messageStore(), this)),
      new_(new NewMessages(CallHistory::instance(), *model_, this)),
      player_(std::make_unique<MessagePlayer>(machine.services.sound)),
      listenIn_(new ListenIn(machine, this)),
      status_(new MachineStatus(machine, this)),
      positionTimer_(new platform::desktop::Timer(this)) {
    // The widgets have to exist before anything below sets them up. buildLayout() itself ends in
    // showPosition(), which needs player_ and positionTimer_ from the initialisers above.
    buildLayout();
    // The list sorts itself (the header's clicks reach it through the marks), so no proxy maps
    // its rows.
    lstMessages->setModel(new_);
    QHeaderView* header = lstMessages->horizontalHeader();
    // Only From takes up the spare width; a stretched last section would override the width set
    // for Length below.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(MessageListModel::From, QHeaderView::Stretch);
    header->resizeSection(MessageListModel::Number, 130);
    // Wide enough for the locale's date and time and for the longest length text, measured
    // once instead of from every row.
    const QFontMetrics fm(lstMessages->font());
    // A sample with two digits in the day, month, hour and minute stands for the longest text.
    const QString sampleTime =
        QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    header->resizeSection(MessageListModel::Received, fm.horizontalAdvance(sampleTime) + 24);
    // The header's text with room for the sort mark; a length, or the longer word for a file
    // that is not a WAV file, with the cell's margins.
    header->resizeSection(
        MessageListModel::Length,
        std::max({fm.horizontalAdvance(
                      model_->headerData(MessageListModel::Length, Qt::Horizontal).toString()) +
                      32,
                  fm.horizontalAdvance(QStringLiteral("88:88")) + 24,
                  fm.horizontalAdvance(MessageListModel::notAWaveText()) + 24}));
    // Sorted once, newest first, before the header may sort: turned on earlier, sorting would
    // first order the rows by the header's first column only to order them again here.
    lstMessages->sortByColumn(MessageListModel::Received, Qt::DescendingOrder);
    lstMessages->setSortingEnabled(true);

    connect(lstMessages, &QTableView::activated, this, [this] { Play(); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] { Play(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(cmdSaveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
    auto* del = new QShortcut(QKeySequence::Delete, lstMessages);
    // The key deletes only while the list itself has the focus, not from elsewhere in the window.
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] { Delete(); });
    // setModel() gives the view a new selection model, so this connection has to come after it;
    // another model set later would leave it on the old one.
    connect(lstMessages->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { enableButtons(); });
    // Rows can also go or be rearranged by the store or the filter, without a click in the list,
    // and the buttons have to follow.
    connect(new_, &QAbstractItemModel::rowsRemoved, this, [this] { enableButtons(); });
    connect(new_, &QAbstractItemModel::modelReset, this, [this] { enableButtons(); });
    connect(new_, &QAbstractItemModel::layoutChanged, this, [this] { enableButtons(); });

    connect(chkListenIn, &QCheckBox::toggled, listenIn_, &ListenIn::setEnabled);
    connect(chkNewOnly, &QCheckBox::toggled, new_, &NewMessages::setNewOnly);
    connect(listenIn_, &ListenIn::failed, this,
            [this](const QString& why) { lblStatus->setToolTip(tr("Listen in: ") + why); });
    lblStatus->setText(status_->text());
    connect(status_, &MachineStatus::changed, lblStatus, &QLabel::setText);

    positionTimer_->setInterval(100);
    connect(positionTimer_, &platform::desktop::Timer::timeout, this,
            &MessagesWindow::showPosition);

    askSavePath = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, tr("Save Message As"), suggested,
                                            tr("WAV files (*.wav)"));
    };

    // The count panel of the main window opens this window.
    for (QWidget* panel :
         {static_cast<QWidget*>(machine.lblNumMsg), static_cast<QWidget*>(machine.Label1)}) {
        // Double-clicks on these labels, which belong to the main window, arrive in eventFilter().
        panel->installEventFilter(this);
        panel->setToolTip(tr("Double-click to see the messages"));
    }
    connect(&machine, &frmMain::messagesWindowRequested, this, &MessagesWindow::open);

    // The geometry is binary and the window state holds text, hence Base64. If nothing was stored,
    // or restoreGeometry() refuses it, placed_ is false and open() picks the first place.
    const QByteArray geometry =
        QByteArray::fromBase64(GetWindowState(section, geometryKey).toLatin1());
    placed_ = !geometry.isEmpty() && restoreGeometry(geometry);
    enableButtons();
}

MessagesWindow::~MessagesWindow() = default;

QAbstractItemModel& MessagesWindow::sorted() const {
    return *new_;
}

void MessagesWindow::buildLayout() {
    setObjectName(QStringLiteral("MessagesWindow"));
    setWindowTitle(tr("Messages"));
    setAccessibleName(windowTitle());
    describeWindow(*this);
    setWindowIcon(kestrinIcon());
    resize(560, 360);

    // A table rather than a tree: a tree lays out every row again when one comes or goes,
    // which with thousands of messages costs milliseconds per change. The rows that a message
    // coming or going moves are moved on the screen, not painted again.
    lstMessages = new SteadyTableView(this);
    lstMessages->setObjectName(QStringLiteral("lstMessages"));
    lstMessages->setAccessibleName(tr("Messages waiting"));
    lstMessages->setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, lstMessages));
    lstMessages->setShowGrid(false);
    lstMessages->setWordWrap(false);
    lstMessages->setItemDelegate(new CellTextDelegate(lstMessages));
    lstMessages->verticalHeader()->hide();
    // Every row has the same height, so none is measured from its contents: a font 17 pixels high
    // gives rows of 23.
    lstMessages->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstMessages->verticalHeader()->setDefaultSectionSize(lstMessages->fontMetrics().height() + 6);
    lstMessages->horizontalHeader()->setHighlightSections(false);
    lstMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstMessages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstMessages->setDragEnabled(true);
    lstMessages->setDragDropMode(QAbstractItemView::DragOnly);
    lstMessages->setDefaultDropAction(Qt::CopyAction);

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cmdPlay = button("cmdPlay", tr("&Play"));
    cmdStop = button("cmdStop", tr("&Stop"));
    cmdDelete = button("cmdDelete", tr("&Delete"));
    cmdSaveAs = button("cmdSaveAs", tr("Save &As…"));

    barPosition = new QProgressBar(this);
    barPosition->setObjectName(QStringLiteral("barPosition"));
    barPosition->setAccessibleName(tr("Playing position"));
    barPosition->setTextVisible(false);
    // A range of 0 to 0 would show the moving busy bar, so an idle bar has 0 to 1.
    barPosition->setRange(0, 1);
    barPosition->setValue(0);
    lblPosition = new QLabel(this);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));

    chkListenIn = new QCheckBox(tr("&Listen in"), this);
    chkListenIn->setObjectName(QStringLiteral("chkListenIn"));
    chkListenIn->setToolTip(tr("Hear a caller on the PC while the message is being recorded"));
    chkNewOnly = new QCheckBox(tr("&New only"), this);
    chkNewOnly->setObjectName(QStringLiteral("chkNewOnly"));
    chkNewOnly->setToolTip(tr("Show only the messages not yet heard to their end"));
    // Which messages have been heard is kept in the call history, so without one the box is
    // hidden.
    chkNewOnly->setVisible(CallHistory::instance() != nullptr);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdPlay, cmdStop, cmdDelete, cmdSaveAs}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(chkNewOnly);
    if (LinesEntry::answered()) {
        cmdLines = button("cmdLines", tr("Li&nes…"));
        connect(cmdLines, &QPushButton::clicked, this, &LinesEntry::request);
        buttons->addWidget(cmdLines);
    }
    auto* position = new QHBoxLayout;
    position->addWidget(barPosition, 1);
    position->addWidget(lblPosition);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(chkListenIn);

    tabViews = new QTabWidget(this);
    tabViews->setObjectName(QStringLiteral("tabViews"));
    tabViews->setDocumentMode(true);
    tabViews->addTab(lstMessages, tr("Messages"));
    // The Calls page and the Block action both work on the call history, so neither is made
    // without one; the tab bar is then hidden as well, with a single page left.
    if (CallHistory* history = CallHistory::instance()) {
        calls = new CallsView(*history, tabViews);
        tabViews->addTab(calls, tr("Calls"));
        connect(calls, &CallsView::playRequested, this, &MessagesWindow::PlayMessage);
        actBlockCaller = new QAction(tr("&Block this caller"), lstMessages);
        connect(actBlockCaller, &QAction::triggered, this, &MessagesWindow::BlockCaller);
        lstMessages->addAction(actBlockCaller);
        lstMessages->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    tabViews->tabBar()->setVisible(calls != nullptr);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabViews, 1);
    layout->addLayout(position);
    layout->addLayout(buttons);
    layout->addLayout(bottom);

    showPosition();
}

void MessagesWindow::open() {
    // Only the first opening without a restored geometry picks a place; after that the window
    // stays where the owner left it.
    if (!placed_) {
        move(firstPlace(m_, size()));
        placed_ = true;
    }
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    lstMessages->setFocus();
    // The first row is made current so that the keys and buttons have a message to act on; a
    // choice already made is kept.
    if (!lstMessages->currentIndex().isValid() && new_->rowCount() > 0)
        lstMessages->setCurrentIndex(new_->index(0, 0));
}

void MessagesWindow::openOnCommand(SingleInstance& instance) {
    // The handler keeps a pointer to this window, which has to live as long as instance may call
    // it.
    instance.onCommand(QStringLiteral("messages"), [this] { open(); });
}

QString MessagesWindow::currentFile() const {
    const QModelIndex i = lstMessages->currentIndex();
    return i.isValid() ? i.data(MessageListModel::PathRole).toString() : QString();
}

// Paths are copied out as text, so the list may change while a caller works through them. Where
// nothing is selected, the current row alone counts, in line with enableButtons().
QStringList MessagesWindow::selectedFiles() const {
    QStringList files;
    for (const QModelIndex& i : lstMessages->selectionModel()->selectedRows())
        files << i.data(MessageListModel::PathRole).toString();
    if (files.isEmpty() && !currentFile().isEmpty()) files << currentFile();
    return files;
}

void MessagesWindow::Play() {
    const QString file = currentFile();
    if (file.isEmpty()) return;
    try {
        player_->play(file);
    } catch (const platform::Error& e) {
        MsgBox(tr("The message cannot be played: ") + e.description(), this);
    }
    // After a failed start the player may not be playing, and the timer is then turned off. This
    // has to come before showPosition(), which would take a running timer with a silent player for
    // a message heard to its end.
    positionTimer_->setEnabled(player_->playing());
    showPosition();
    enableButtons();
}

void MessagesWindow::PlayMessage(const QString& fileName) {
    // The row comes from model_ but is used on new_, so the two must have the same rows in the
    // same order.
    const int row = model_->rowOf(fileName);
    if (row >= 0) {
        lstMessages->setCurrentIndex(new_->index(row, 0));
        Play();
        return;
    }
    MsgBox(tr("The message of this call is no longer waiting."), this);
}

void MessagesWindow::BlockCaller() {
    CallHistory* history = CallHistory::instance();
    const QString file = currentFile();
    if (!history || file.isEmpty()) return;
    const Caller c = callerFromFileName(file);
    // The word UNKNOWN in the file name counts as no number. As a name it is passed on below as
    // empty, so that the word is not given as the caller's name.
    if (c.number.isEmpty() || c.number == QLatin1String("UNKNOWN")) {
        MsgBox(tr("The caller of this message left no number to block."), this);
        return;
    }
    blockCaller(history->store(), c.number,
                c.name == QLatin1String("UNKNOWN") ? QString() : c.name);
}

void MessagesWindow::Stop() {
    player_->stop();
    // Turned off before showPosition(), which then clears the display without marking the message
    // as heard.
    positionTimer_->setEnabled(false);
    showPosition();
    enableButtons();
}

void MessagesWindow::Delete() {
    QStringList failed;
    for (const QString& file : selectedFiles()) {
        // A message that is playing is stopped before its file goes. One that cannot be deleted
        // does not end the loop: the failures are gathered and told in one message.
        if (file == player_->file()) Stop();
        if (DeleteMessage(file) == Deleted::Failed) failed << QFileInfo(file).fileName();
    }
    // The list follows at once rather than at the folder's next notification.
    m_.ShowMessageCount();
    if (!failed.isEmpty())
        MsgBox(tr("The message could not be deleted: ") + failed.join(QStringLiteral(", ")), this);
}

void MessagesWindow::SaveAs() {
    const QString file = currentFile();
    if (file.isEmpty()) return;
    const QString target = askSavePath(QDir(saveFolder()).filePath(QFileInfo(file).fileName()));
    if (target.isEmpty()) return;
    // Choosing the message's own path would only replace the file with a copy of itself, so
    // nothing is done.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(file).absoluteFilePath()) return;
    if (const auto error = copyWhole(file, target)) {
        MsgBox(tr("The message could not be saved as %1: %2").arg(target, *error), this);
        return;
    }
    SaveWindowState(section, saveFolderKey, QFileInfo(target).absolutePath());
}

void MessagesWindow::showPosition() {
    const bool playing = player_->playing();
    const qint64 length = player_->lengthMs();
    const qint64 at = playing ? player_->positionMs() : 0;
    // At least 1 keeps the busy bar away when the length is 0. With a length of 12000 ms and 4400
    // ms played, the bar stands at 4400 of 12000 and the text is "0:04 / 0:12".
    barPosition->setRange(0, static_cast<int>(std::max<qint64>(length, 1)));
    barPosition->setValue(static_cast<int>(at));
    lblPosition->setText(playing ? lengthText(at) + QStringLiteral(" / ") + lengthText(length)
                                 : QString());
    if (!playing && positionTimer_->isEnabled()) {
        // It ran to its end (a stop turns the timer off first): the message has been heard.
        positionTimer_->setEnabled(false);
        // Relies on the player still naming its file after the end; the history is given the bare
        // file name.
        if (CallHistory* history = CallHistory::instance())
            history->markHeard(QFileInfo(player_->file()).fileName());
        enableButtons();
    }
}

void MessagesWindow::enableButtons() {
    // A row can be current without being selected, for example after Ctrl+click takes its
    // selection away, and the actions still work on it.
    const bool chosen =
        lstMessages->currentIndex().isValid() || lstMessages->selectionModel()->hasSelection();
    cmdPlay->setEnabled(chosen);
    cmdDelete->setEnabled(chosen);
    cmdSaveAs->setEnabled(chosen);
    cmdStop->setEnabled(player_->playing());
}

bool MessagesWindow::eventFilter(QObject* watched, QEvent* event) {
    // The constructor sets this filter on the two labels of the count panel, so watched is not
    // checked. Returning true ends the event here, before the label sees it.
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            open();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MessagesWindow::closeEvent(QCloseEvent* event) {
    saveGeometrySetting();
    event->accept();
}

void MessagesWindow::hideEvent(QHideEvent* event) {
    // A window can also be hidden without being closed, so the place is saved here too.
    saveGeometrySetting();
    QWidget::hideEvent(event);
}

void MessagesWindow::saveGeometrySetting() {
    // A window that was neither shown nor placed still has its default geometry. Stored, that
    // would be restored at the next start and keep firstPlace() from being used.
    if (!isVisible() && !placed_) return;
    SaveWindowState(section, geometryKey, QString::fromLatin1(saveGeometry().toBase64()));
}

}  // namespace kestrin
