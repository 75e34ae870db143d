#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QAction;
class QAbstractItemModel;
class QTabWidget;
class QTableView;

namespace platform::desktop {
class Timer;
}

namespace kestrin {

class CallsView;
class frmMain;
class ListenIn;
class MachineStatus;
class MessageListModel;
class MessagePlayer;
class NewMessages;
class SingleInstance;

// The Messages window, beside the main window: the waiting messages with who called and when,
// played, deleted or saved one by one at the owner's choice, what the machine is doing, and
// listening in on a caller. Playing a message here never deletes it; a deleted message goes to
// the desktop's trash.
//
// Opened by a double-click on the main window's count panel and by the machine's
// messagesWindowRequested(). Closing it hides it; its size and place are kept for next time.
// GUI thread only.
class MessagesWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MessagesWindow(frmMain& machine);
    ~MessagesWindow() override;

    // Shows the window (as it was left), in front.
    void open();
    // A later start with --messages (the word "messages" handed over) opens this window.
    void openOnCommand(SingleInstance& instance);

    // Where "Save As…" asks for the target: a file dialog in the program, a test's answer in
    // tests ("" is Cancel).
    std::function<QString(const QString& suggested)> askSavePath;

    // The file of the message in the list's current row, "" when none.
    QString currentFile() const;

    // --- Controls. ------------------------------------------------------------------------------
    // The two views: the messages, and (where the program keeps a call history) the calls.
    QTabWidget* tabViews;
    QTableView* lstMessages;
    CallsView* calls = nullptr;
    QAction* actBlockCaller = nullptr;
    QPushButton* cmdPlay;
    QPushButton* cmdStop;
    QPushButton* cmdDelete;
    QPushButton* cmdSaveAs;
    QPushButton* cmdLines = nullptr;  // where the program has a Lines window
    QProgressBar* barPosition;
    QLabel* lblPosition;
    QCheckBox* chkListenIn;
    QCheckBox* chkNewOnly;
    QLabel* lblStatus;

    MessagePlayer& player() const { return *player_; }
    ListenIn& listenIn() const { return *listenIn_; }
    // The list as the view shows it: sorted, marked and filtered.
    QAbstractItemModel& sorted() const;

    void Play();
    void Stop();
    void Delete();
    void SaveAs();
    // Plays the message of this bare file name, chosen in the list, if it is still waiting.
    void PlayMessage(const QString& fileName);
    // Puts the caller of the current message on the block list.
    void BlockCaller();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void buildLayout();
    void showPosition();
    void enableButtons();
    QStringList selectedFiles() const;
    void saveGeometrySetting();

    frmMain& m_;
    MessageListModel* model_;
    NewMessages* new_;
    std::unique_ptr<MessagePlayer> player_;
    ListenIn* listenIn_;
    MachineStatus* status_;
    platform::desktop::Timer* positionTimer_;
    bool placed_ = false;
};

}  // namespace kestrin
