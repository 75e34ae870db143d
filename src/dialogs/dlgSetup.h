#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace kestrin {

class frmMain;

// Places a dialog over the middle of its owner, frame to frame.
void centreOver(QWidget& dialog, const QWidget& owner);

// The Setup dialog: the five settings and the telephone line the machine listens on. It reads
// and writes the settings store only; the running machine takes the new values at its next
// switch-on. Made afresh for every opening, so each opening reads the store and the lines anew.
class dlgSetup : public QDialog {
    Q_OBJECT
  public:
    explicit dlgSetup(frmMain& main);
    ~dlgSetup() override;

    // Fills the dialog before it is shown. Failures of reading the lines pass to the caller.
    void Form_Load();
    void FillDeviceList();
    // Shows the dialog modally and returns when it is closed.
    int showModal();

    // Tests: called with the dialog shown (modally, but without an event loop of its own) in
    // place of the wait for the user; the hook drives the dialog and closes it. A dialog still
    // open when the hook returns is cancelled. nullptr restores the ordinary wait.
    static void setExecHook(std::function<void(dlgSetup&)> hook);

    QLabel* Label1;
    QLineEdit* txtLen;
    QLabel* Label2;
    QLineEdit* txtRTA;
    QLabel* Label3;
    QLineEdit* txtTollSaver;
    QLabel* Label4;
    QLineEdit* txtSecret;
    // Beside the remote code: says when a typed code is short enough to be guessed.
    QLabel* lblCodeStrength;
    QComboBox* cmbDevice;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // The `Card` setting as it stood when the dialog loaded; only used to preselect its line.
    QString strSavedCard;

    // Whether txtSecret stands for the stored remote code (shown masked, never in clear) rather
    // than for a text the owner typed.
    bool keepsStoredSecret() const { return secretKept_; }

  private:
    struct Box {
        QLineEdit* edit;
        QString key;
        QString defaultValue;
    };

    // The constructor's steps, in this order.
    void setUpWindow();
    void addSettingRows();
    void addLineList();
    void addButtons();
    void setKeyboardOrder();
    void connectControls();

    void OKButton_Click();
    void Change(const Box& box);
    void secretChange();
    void secretRefused();
    void showCodeStrength();
    void putStored(const Box& box);

    frmMain& main_;
    Box boxes_[4];
    bool secretKept_ = false;
    // Set while the dialog itself puts a text into a box; the Change check then stays quiet.
    bool assigning_ = false;
};

}  // namespace kestrin
