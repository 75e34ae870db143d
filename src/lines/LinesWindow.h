#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/telephony/sip/LinesConfig.h"

class QFileSystemWatcher;
class QLabel;
class QMessageBox;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace platform::telephony {
class ITAddress;
class LinesText;
namespace modem {
class ModemProvider;
}
namespace sip {
class SipProvider;
}
}  // namespace platform::telephony

namespace kestrin::lines {

class ModemForm;
class ProviderForm;

// The Lines window, beside the main window: the telephone lines of lines.ini with their kind and
// what each is doing in words, and Add and Edit of a line with a SIP provider or a voice modem. It
// writes lines.ini as the owner keeps it (comments, order and keys it does not know stay), and a
// hand edit made while it is open is offered for reload, never overwritten. A saved line, a
// change and a removal take effect at once, for Setup's list and for the machine; only a change
// to the line the machine is switched on to waits for its next switch-on (the window says so),
// and that line cannot be removed while the machine is on it. GUI thread only.
class LinesWindow : public QWidget {
    Q_OBJECT
  public:
    struct Services {
        // Every line of the program, to say what each is doing.
        std::function<std::vector<std::shared_ptr<platform::telephony::ITAddress>>()> addresses;
        // Takes a saved line without a restart and tries a provider's registration (may be null).
        platform::telephony::sip::SipProvider* sip = nullptr;
        // The number of the next line's audio devices, one no line of the program uses.
        std::function<uint32_t()> nextDeviceIndex;
        // The name of the line the machine is on while it is switched on; empty while off.
        std::function<QString()> lineInUse;
        // Takes a saved modem line without a restart (may be null).
        platform::telephony::modem::ModemProvider* modem = nullptr;
    };

    explicit LinesWindow(Services services, QWidget* parent = nullptr);
    ~LinesWindow() override;

    // Reads lines.ini again and shows the window in front.
    void open();
    void reload();
    void Add();
    void Edit();
    // Adds (`group` empty) or edits a voice modem's line.
    void EditModem(const QString& group);
    // Takes the chosen line out of lines.ini once the owner confirms; refused for the line the
    // machine is on.
    void Remove();
    // The machine was switched on or off: a change held for the line it was on applies once
    // the machine is off it.
    void machineSwitched();

    // Where the form is shown: exec() in the program; a test's hook gets the shown form instead.
    std::function<void(ProviderForm&)> formHook;
    std::function<void(ModemForm&)> modemFormHook;
    std::function<void(QMessageBox&)> confirmHook;

    QTreeWidget* lstLines;
    QPushButton* cmdAdd;
    QPushButton* cmdAddModem;
    QPushButton* cmdEdit;
    QPushButton* cmdRemove;
    QPushButton* cmdReload;
    QLabel* lblNotice;

    // A change from Add or Edit is in the file (or was refused, lblNotice says why).
    Q_SIGNAL void stored();

  private:
    // What Add or Edit is to write.
    struct Change {
        QString title;  // the line's [group]
        bool isNew = false;
        std::vector<std::pair<QString, QString>> keys;
        bool toKeyring = false;     // the password goes to the keyring
        bool wasInKeyring = false;  // it is there already
        platform::telephony::sip::LineConfig line;
    };
    // Puts the password where the owner chose (the keyring when it answers), then the keys in
    // the file.
    void store(Change change);
    void finish(Change change, const QString& passwordNote);
    static void setPassword(Change& change, const QString& password);
    // Applies a change to the running line of [title] now, or holds it while the machine is on
    // that line; true when it applied.
    bool applyOrHold(const QString& title, std::function<void()> change);
    // The name the running program knows the line of [title] by (the file's name when it runs
    // no such line), and whether the machine is switched on to it.
    QString runningName(const QString& title) const;
    bool inUse(const QString& title) const;
    bool runsSipLine(const QString& title) const;
    bool runsModemLine(const QString& title) const;

    void fill();
    void showStates();
    // Compares the file with what was read; a difference is offered for reload.
    void checkFile();
    // Writes the changed text; false (and the reason shown) when nothing was written.
    bool save(const platform::telephony::LinesText& text);
    void tell(const QString& notice);

    Services services_;
    QString path_;
    std::optional<QByteArray> read_;  // what the file held when it was read; nothing: no file
    QFileSystemWatcher* watcher_;
    QTimer* states_;
    // Changes held for the line the machine is on, by [title], for its next switch-on.
    std::vector<std::pair<QString, std::function<void()>>> held_;
};

}  // namespace kestrin::lines
