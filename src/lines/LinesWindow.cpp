/*
 * Shows the groups of lines.ini as a list and carries each add, edit or removal first into the
 * file, then into the running providers. read_ holds the bytes last read: new text is built on
 * them, and the writer gets them too, so a file changed meanwhile is reported, not replaced.
 * save() writes the text and calls reload(); only after that is a running line added, replaced or
 * removed. SIP lines pass through store() and finish(), which settle where the password goes. A
 * change to the line in use waits in held_ until machineSwitched() finds the line free.
 */
#include "lines/LinesWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Settings.h"
#include "dialogs/ModalSeam.h"
#include "lines/ModemForm.h"
#include "lines/ProviderForm.h"
#include "platform/desktop/Keyring.h"
#include "platform/telephony/Interfaces.h"
#include "platform/telephony/LinesIni.h"
#include "platform/telephony/LinesWriter.h"
#include "platform/telephony/modem/ModemLine.h"
#include "platform/telephony/modem/ModemProvider.h"
#include "platform/telephony/sip/SipLine.h"
#include "platform/telephony/sip/SipProviderImpl.h"

namespace kestrin::lines {

namespace tel = platform::telephony;
namespace sip = platform::telephony::sip;
namespace modem = platform::telephony::modem;

namespace {

enum Column { ColName, ColKind, ColState };
// The row shows a line's name, which may differ from its [group] title. The title rides along
// under GroupRole, because lookups in the file, the keyring and held_ go by title.
constexpr int GroupRole = Qt::UserRole;
constexpr int ModemRole = Qt::UserRole + 1;

// The last value of each key of a group, as the readers take them.
std::vector<std::pair<QString, QString>> keysOf(const tel::IniGroup& group) {
    std::vector<std::pair<QString, QString>> out;
    for (const tel::IniKey& k : group.keys) {
        auto it = std::find_if(out.begin(), out.end(), [&](auto& p) { return p.first == k.key; });
        if (it != out.end())
            it->second = k.value;
        else
            out.emplace_back(k.key, k.value);
    }
    return out;
}

// A [group] title for a new line, from its name: letters, digits and dashes, not yet taken.
QString titleFor(const QString& name, const tel::LinesText& text) {
    QString base;
    for (QChar c : name.toLower()) base += c.isLetterOrNumber() ? c : QLatin1Char('-');
    if (base.isEmpty()) base = QStringLiteral("line");
    QString title = base;
    for (int n = 2; text.hasGroup(title); ++n) title = base + QLatin1Char('-') + QString::number(n);
    return title;
}

// The machine's choice of line follows a line renamed (its [group] the same).
void keepChoice(const QString& before, const QString& after) {
    // Writes only when the stored choice is the renamed line. With Office renamed to Desk, a
    // stored Office becomes Desk and a stored Home is left alone.
    if (before != after && settings::stored(settings::Card) == before)
        settings::write(settings::Card, after);
}

}  // namespace

LinesWindow::LinesWindow(Services services, QWidget* parent)
    : QWidget(parent, Qt::Window),
      services_(std::move(services)),
      path_(tel::linesIniPath()),
      watcher_(new QFileSystemWatcher(this)),
      states_(new QTimer(this)) {
    setWindowTitle(tr("Lines"));
    setObjectName(QStringLiteral("LinesWindow"));
    auto* top = new QVBoxLayout(this);
    lstLines = new QTreeWidget(this);
    lstLines->setRootIsDecorated(false);
    lstLines->setHeaderLabels({tr("Line"), tr("Kind"), tr("State")});
    lstLines->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    top->addWidget(lstLines);
    lblNotice = new QLabel(this);
    lblNotice->setWordWrap(true);
    lblNotice->hide();
    top->addWidget(lblNotice);
    auto* row = new QHBoxLayout;
    cmdAdd = new QPushButton(tr("&Add provider…"), this);
    cmdAddModem = new QPushButton(tr("Add &modem…"), this);
    cmdEdit = new QPushButton(tr("&Edit…"), this);
    cmdRemove = new QPushButton(tr("Re&move…"), this);
    cmdReload = new QPushButton(tr("&Reload"), this);
    cmdReload->hide();
    row->addWidget(cmdAdd);
    row->addWidget(cmdAddModem);
    row->addWidget(cmdEdit);
    row->addWidget(cmdRemove);
    row->addStretch();
    row->addWidget(cmdReload);
    top->addLayout(row);
    connect(cmdAdd, &QPushButton::clicked, this, &LinesWindow::Add);
    connect(cmdAddModem, &QPushButton::clicked, this, [this] { EditModem(QString()); });
    connect(cmdEdit, &QPushButton::clicked, this, &LinesWindow::Edit);
    connect(cmdRemove, &QPushButton::clicked, this, &LinesWindow::Remove);
    connect(lstLines, &QTreeWidget::itemDoubleClicked, this, &LinesWindow::Edit);
    connect(cmdReload, &QPushButton::clicked, this, &LinesWindow::reload);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &LinesWindow::checkFile);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &LinesWindow::checkFile);
    states_->setInterval(1000);
    connect(states_, &QTimer::timeout, this, &LinesWindow::showStates);
    resize(560, 320);
    // Comes last because it needs the list, the notice label and the reload button, and it starts
    // the timer that refreshes the State column.
    reload();
}

LinesWindow::~LinesWindow() = default;

void LinesWindow::open() {
    reload();
    showNormal();
    raise();
    activateWindow();
}

void LinesWindow::reload() {
    QFile f(path_);
    // Cleared first, so a missing or unreadable file leaves read_ without a value, which
    // checkFile() tells apart from an empty file.
    read_.reset();
    if (f.open(QIODevice::ReadOnly)) read_ = f.readAll();
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    // The folder too: an editor that saves by renaming replaces the file the watch was on.
    if (QFileInfo(path_).dir().exists()) watcher_->addPath(QFileInfo(path_).path());
    if (read_) watcher_->addPath(path_);
    cmdReload->hide();
    // Hidden before fill(), which may show a notice about the file's problems. A successful save()
    // passes through here too, so callers must set their own message after saving, or it would be
    // lost.
    lblNotice->hide();
    fill();
    states_->start();
}

void LinesWindow::fill() {
    lstLines->clear();
    const QString text = QString::fromUtf8(read_.value_or(QByteArray()));
    const auto file = sip::parseLines(text);
    // Counts only the groups that are not modems, to index file.lines. A group beyond its end is
    // shown as local SIP instead of being read out of range.
    size_t sipLine = 0;
    for (const tel::IniGroup& group : tel::tokeniseLines(text).groups) {
        auto* item = new QTreeWidgetItem(lstLines);
        item->setData(ColName, GroupRole, group.title);
        item->setData(ColName, ModemRole, group.isModem());
        QString name = group.title;
        for (const auto& [key, value] : keysOf(group))
            if (key == QLatin1String("name") && !value.isEmpty()) name = value;
        item->setText(ColName, name);
        if (group.isModem()) {
            item->setText(ColKind, tr("voice modem"));
        } else {
            const bool provider = sipLine < file.lines.size() && file.lines[sipLine].registers();
            item->setText(ColKind, provider ? tr("SIP provider") : tr("local SIP"));
            ++sipLine;
        }
    }
    if (!file.problems.isEmpty()) tell(file.problems.join(QLatin1Char('\n')));
    if (lstLines->topLevelItemCount() > 0) lstLines->setCurrentItem(lstLines->topLevelItem(0));
    showStates();
}

// Each row starts as not in use, becomes waiting when a provider lists its name, and last takes
// the live address's own state. Providers and addresses are matched by the shown name, held
// changes by title.
void LinesWindow::showStates() {
    const auto addresses = services_.addresses ? services_.addresses()
                                               : std::vector<std::shared_ptr<tel::ITAddress>>{};
    std::vector<std::shared_ptr<tel::ITAddress>> provided;
    if (services_.sip) provided = services_.sip->addresses();
    if (services_.modem)
        for (auto& a : services_.modem->addresses()) provided.push_back(std::move(a));
    for (int i = 0; i < lstLines->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstLines->topLevelItem(i);
        const bool provider = item->text(ColKind) == tr("SIP provider");
        QString state = tr("not in use until Kestrin starts again");
        // A line the program runs, before the machine's first switch-on puts the lines to use.
        for (const auto& a : provided)
            if (a->AddressName() == item->text(ColName))
                state = tr("in use once the machine is switched on");
        const QString title = item->data(ColName, GroupRole).toString();
        // A held change ends the row before the name match: the list already shows the file's new
        // name while the running line keeps its old one, so a held rename would find no address.
        if (std::any_of(held_.begin(), held_.end(),
                        [&](const auto& h) { return h.first == title; })) {
            item->setText(ColState, tr("changed: the change applies at the next switch-on"));
            continue;
        }
        for (const auto& a : addresses) {
            if (a->AddressName() != item->text(ColName)) continue;
            const QString reason = a->OutOfServiceReason();
            if (a->State() == tel::AS_INSERVICE)
                state = provider ? tr("registered") : tr("ready");
            else if (reason == QLatin1String("registering"))
                state = tr("registering");
            else
                state = provider ? tr("not registered: %1").arg(reason) : reason;
            break;
        }
        item->setText(ColState, state);
    }
}

// Also runs when another file appears in or leaves the folder; comparing whole contents keeps that
// silent. A file that vanished or appeared counts as a change, since one side then has no value.
// read_ stays as it was, so a later save still compares against the old contents.
void LinesWindow::checkFile() {
    // A watch on a file that was replaced is gone with it.
    if (QFile::exists(path_) && !watcher_->files().contains(path_)) watcher_->addPath(path_);
    QFile f(path_);
    std::optional<QByteArray> now;
    if (f.open(QIODevice::ReadOnly)) now = f.readAll();
    if (now == read_) return;
    tell(
        tr("lines.ini was changed outside this window. Reload it to see the change; nothing "
           "here overwrites it."));
    cmdReload->show();
}

void LinesWindow::tell(const QString& notice) {
    lblNotice->setText(notice);
    lblNotice->show();
}

bool LinesWindow::save(const tel::LinesText& text) {
    const auto written = tel::writeLinesFile(path_, read_, text.text());
    if (written.outcome == tel::LinesWrite::ChangedMeanwhile) {
        tell(
            tr("lines.ini was changed outside this window since it was read, so nothing was "
               "saved. Reload it and make the change again."));
        cmdReload->show();
        return false;
    }
    if (written.outcome == tel::LinesWrite::Failed) {
        tell(tr("lines.ini cannot be written: %1").arg(written.error));
        return false;
    }
    reload();
    return true;
}

void LinesWindow::Add() {
    ProviderForm form(services_.sip, this);
    form.setWindowTitle(tr("Add a SIP provider"));
    if (execModal<ProviderForm>(form, formHook) != QDialog::Accepted) return;
    const tel::LinesText text(QString::fromUtf8(read_.value_or(QByteArray())));
    const auto keys = form.keys();
    // The fields go by position and must follow the order in Change. The first key's value serves
    // as the line's name, so form.keys() must not be empty and must start with the name.
    store({titleFor(keys.front().second, text), true, keys, form.keepInKeyring(), false,
           form.line().lines.front()});
}

void LinesWindow::Edit() {
    QTreeWidgetItem* item = lstLines->currentItem();
    if (!item) return;
    const QString title = item->data(ColName, GroupRole).toString();
    if (item->data(ColName, ModemRole).toBool()) return EditModem(title);
    const QString before = QString::fromUtf8(read_.value_or(QByteArray()));
    std::vector<std::pair<QString, QString>> keys;
    for (const tel::IniGroup& g : tel::tokeniseLines(before).groups)
        if (g.title == title) keys = keysOf(g);
    ProviderForm form(services_.sip, this);
    form.setWindowTitle(tr("Edit the line \"%1\"").arg(item->text(ColName)));
    form.load(keys, title);
    if (execModal<ProviderForm>(form, formHook) != QDialog::Accepted) return;
    const bool inKeyring = std::any_of(keys.begin(), keys.end(), [](const auto& k) {
        return k.first == QLatin1String("keyring") && k.second.toLower() == QLatin1String("yes");
    });
    // The title stays even when the name was changed, so the file's group, the keyring entry and
    // the running line can still be found by it.
    store({title, false, form.keys(), form.keepInKeyring(), inKeyring, form.line().lines.front()});
}

void LinesWindow::EditModem(const QString& group) {
    const QString before = QString::fromUtf8(read_.value_or(QByteArray()));
    ModemForm form(this);
    for (const tel::IniGroup& g : tel::tokeniseLines(before).groups)
        if (g.title == group) form.load(keysOf(g));
    if (execModal<ModemForm>(form, modemFormHook) != QDialog::Accepted) return;
    tel::LinesText text(before);
    const auto keys = form.keys();
    const QString title = group.isEmpty() ? titleFor(keys.front().second, text) : group;
    if (group.isEmpty()) text.addGroup(title);
    for (const auto& [key, value] : keys) text.set(title, key, value);
    // stored() is sent after a refused save as well, so a listener must not take it as proof of
    // success.
    if (!save(text)) {
        emit stored();
        return;
    }
    std::optional<modem::ModemLineConfig> line;
    // Reads the line back out of the saved text, so the provider gets what the modem reader makes
    // of the file. If the reader yields no such line, only the name is filled in, for the message.
    for (const modem::ModemLineConfig& l : modem::parseModemLines(text.text()).lines)
        if (l.group == title) line = l;
    if (!line) line.emplace().name = keys.front().second;
    // Asked before the change is applied: afterwards runningName() would give the new name, and
    // keepChoice() needs the old one to recognise the stored choice.
    const QString name = runningName(title);
    // Nothing can be applied now without a modem provider, without a device, or for an edited line
    // the program does not run. A new line skips that last test, as it cannot be running yet.
    if (!services_.modem || line->device.isEmpty() || (!group.isEmpty() && !runsModemLine(group))) {
        tell(tr("The modem line \"%1\" is saved; Kestrin uses it when it starts again.")
                 .arg(line->name));
    } else if (group.isEmpty()) {
        services_.modem->addLine(*line,
                                 services_.nextDeviceIndex ? services_.nextDeviceIndex() : 0);
        tell(tr("The modem line \"%1\" is saved and ready: Setup lists it.").arg(line->name));
    } else if (applyOrHold(title, [modems = services_.modem, title, line = *line, name] {
                   modems->replaceLine(title, line);
                   keepChoice(name, line.name);
               })) {
        tell(tr("The change is saved and in use."));
    } else {
        tell(tr("The machine is on the line \"%1\": the change is saved, and applies when the "
                "machine is next switched on.")
                 .arg(name));
    }
    showStates();
    emit stored();
}

void LinesWindow::Remove() {
    QTreeWidgetItem* item = lstLines->currentItem();
    if (!item) return;
    const QString title = item->data(ColName, GroupRole).toString();
    const QString name = item->text(ColName);
    if (inUse(title)) {
        tell(tr("The machine is on the line \"%1\": switch it off before you remove the line.")
                 .arg(name));
        return;
    }
    QMessageBox box(QMessageBox::Question, tr("Remove a line"),
                    tr("Remove the line \"%1\" from lines.ini?").arg(name),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    // The name comes from the file, and plain text shows any markup in it as typed.
    box.setTextFormat(Qt::PlainText);
    execModal<QMessageBox>(box, confirmHook);
    if (box.clickedButton() != box.button(QMessageBox::Yes)) return;
    const QString before = QString::fromUtf8(read_.value_or(QByteArray()));
    bool inKeyring = false;
    for (const tel::IniGroup& g : tel::tokeniseLines(before).groups)
        if (g.title == title)
            for (const auto& [key, value] : keysOf(g))
                inKeyring = inKeyring || (key == QLatin1String("keyring") &&
                                          value.toLower() == QLatin1String("yes"));
    tel::LinesText text(before);
    text.removeGroup(title);
    if (!save(text)) return;
    // Only after the save: had the write failed, the line would still be in the file and would
    // still need its password.
    if (inKeyring) platform::desktop::keyring::remove(platform::desktop::keyring::lineKey(title));
    // A change held for it has nothing left to change.
    std::erase_if(held_, [&](const auto& h) { return h.first == title; });
    const bool sipLine = services_.sip && services_.sip->removeLine(title);
    const bool modemLine = !sipLine && services_.modem && services_.modem->removeLine(title);
    const bool running = sipLine || modemLine;
    tell(running ? tr("The line \"%1\" is removed; Setup no longer lists it.").arg(name)
                 : tr("The line \"%1\" is removed.").arg(name));
    showStates();
}

void LinesWindow::machineSwitched() {
    if (held_.empty()) return;
    for (auto it = held_.begin(); it != held_.end();) {
        if (inUse(it->first)) {
            ++it;
            continue;
        }
        // The title is copied and the change moved out before the erase, which destroys the entry.
        // The iterator then points at the next entry, and the change runs with its own already
        // gone from held_.
        const QString title = it->first;
        auto change = std::move(it->second);
        it = held_.erase(it);
        change();
        tell(tr("The change to the line \"%1\" is in use now.").arg(runningName(title)));
    }
    showStates();
}

bool LinesWindow::applyOrHold(const QString& title, std::function<void()> change) {
    // A second change to the same line replaces the first instead of queueing behind it, as each
    // carries the full settings. Dropping the old one before the test also keeps it from later
    // undoing a change applied at once.
    std::erase_if(held_, [&](const auto& h) { return h.first == title; });
    if (inUse(title)) {
        held_.emplace_back(title, std::move(change));
        return false;
    }
    change();
    return true;
}

bool LinesWindow::runsSipLine(const QString& title) const {
    if (!services_.sip) return false;
    const auto& lines = services_.sip->lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& l) { return l->config().group == title; });
}

bool LinesWindow::runsModemLine(const QString& title) const {
    if (!services_.modem) return false;
    const auto& lines = services_.modem->lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& l) { return l->config().group == title; });
}

// The providers are asked before the list because the two differ while a rename is held: the list
// says Desk, the program still runs Office. A title found nowhere stands for itself.
QString LinesWindow::runningName(const QString& title) const {
    if (services_.sip)
        for (const auto& l : services_.sip->lines())
            if (l->config().group == title) return l->config().name;
    if (services_.modem)
        for (const auto& l : services_.modem->lines())
            if (l->config().group == title) return l->config().name;
    for (int i = 0; i < lstLines->topLevelItemCount(); ++i)
        if (lstLines->topLevelItem(i)->data(ColName, GroupRole).toString() == title)
            return lstLines->topLevelItem(i)->text(ColName);
    return title;
}

bool LinesWindow::inUse(const QString& title) const {
    // lineInUse() gives a name, so names are compared. With Office renamed to Desk and the change
    // held, runningName() still gives Office and the line counts as in use. An empty name, or no
    // callback, means no line is in use.
    const QString on = services_.lineInUse ? services_.lineInUse() : QString();
    return !on.isEmpty() && on == runningName(title);
}

// Settles the password before the file is written. With the keyring chosen, an empty box keeps an
// existing entry and a typed password goes to the keyring first. With the file chosen, an empty
// box fetches an existing entry, and otherwise the box's content is used. Each path hands over to
// finish().
void LinesWindow::store(Change change) {
    const QString password = [&] {
        for (const auto& [key, value] : change.keys)
            if (key == QLatin1String("password")) return value;
        return QString();
    }();
    // An empty box on a line whose password is in the keyring leaves it there.
    if (change.toKeyring && password.isEmpty() && change.wasInKeyring) return finish(change, {});
    // The box unticked and left empty: the keyring's password moves to the file; where the
    // keyring does not give it, it stays in the keyring, for nothing may lose it.
    if (!change.toKeyring && password.isEmpty() && change.wasInKeyring) {
        // The answer comes through a callback, so the lambda keeps its own copy of change, mutable
        // so that it can alter it. Without a usable secret toKeyring returns to true, which makes
        // finish() write keyring=yes and leave the entry in place.
        platform::desktop::keyring::read(
            platform::desktop::keyring::lineKey(change.title), this,
            [this, change](platform::desktop::keyring::Answer answer) mutable {
                if (answer.secret && !answer.secret->isEmpty()) {
                    setPassword(change, *answer.secret);
                    return finish(change,
                                  tr("The password is kept in lines.ini, readable by you only."));
                }
                change.toKeyring = true;
                finish(change, tr("The password stays in the keyring: %1.")
                                   .arg(answer.secret ? tr("the keyring holds an empty password")
                                                      : answer.problem));
            });
        return;
    }
    // When the keyring is chosen but no password is typed and none is stored, keyring=yes would
    // point at an entry that does not exist, so the choice is dropped.
    if (!change.toKeyring || password.isEmpty()) {
        change.toKeyring = false;
        return finish(change, tr("The password is kept in lines.ini, readable by you only."));
    }
    // The keyring comes before the file, so the file gives up its password only once the keyring
    // has taken it. On a problem toKeyring goes back to false and finish() writes the password to
    // the file.
    platform::desktop::keyring::write(
        platform::desktop::keyring::lineKey(change.title), password, this,
        [this, change](const QString& problem) mutable {
            if (problem.isEmpty()) return finish(change, tr("The password is in the keyring."));
            change.toKeyring = false;
            finish(change,
                   tr("The password is kept in lines.ini, readable by you only: %1.").arg(problem));
        });
}

void LinesWindow::setPassword(Change& change, const QString& password) {
    // The password sits both in the settings for the running line and in the keys for the file,
    // and the two must agree. A missing password key is added at the end.
    change.line.password = password;
    for (auto& [key, value] : change.keys)
        if (key == QLatin1String("password")) {
            value = password;
            return;
        }
    change.keys.emplace_back(QStringLiteral("password"), password);
}

void LinesWindow::finish(Change change, const QString& passwordNote) {
    // Built from read_ at this moment, not from the text the form was opened on, as a keyring
    // answer may arrive after a reload.
    tel::LinesText text(QString::fromUtf8(read_.value_or(QByteArray())));
    if (change.isNew) text.addGroup(change.title);
    for (const auto& [key, value] : change.keys) {
        const bool kept = key == QLatin1String("password") ? !change.toKeyring : true;
        // An empty value deletes its key. A password bound for the keyring is deleted the same
        // way: user=ann and password=x with toKeyring set leave user=ann and keyring=yes.
        if (value.isEmpty() || !kept)
            text.remove(change.title, key);
        else
            text.set(change.title, key, value);
    }
    if (change.toKeyring)
        text.set(change.title, QStringLiteral("keyring"), QStringLiteral("yes"));
    else
        text.remove(change.title, QStringLiteral("keyring"));
    if (!save(text)) {
        emit stored();
        return;
    }
    // A password taken back into the file leaves no copy behind in the keyring.
    if (change.wasInKeyring && !change.toKeyring)
        platform::desktop::keyring::remove(platform::desktop::keyring::lineKey(change.title));
    QString note;
    sip::LineConfig& line = change.line;
    // runsSipLine() and runningName() find a line by its group, so the form's settings need the
    // real title before a provider gets them.
    line.group = change.title;
    if (change.toKeyring) {
        // The running line is told where the password is, matching what the file now says, and
        // does not get the password itself.
        line.password.clear();
        line.passwordInKeyring = true;
    }
    if (!change.isNew && runsSipLine(change.title)) {
        const QString name = runningName(change.title);
        // line is a reference into change, but the capture copies what it refers to, so a held
        // change stays valid after this function returns.
        if (applyOrHold(change.title, [sips = services_.sip, title = change.title, line, name] {
                sips->replaceLine(title, line);
                keepChoice(name, line.name);
            }))
            note = tr("The change is saved and in use.");
        else
            note = tr("The machine is on the line \"%1\": the change is saved, and applies when "
                      "the machine is next switched on.")
                       .arg(name);
    } else if (!change.isNew) {
        note = tr("The change is saved; the line uses it when Kestrin starts again.");
    } else if (services_.sip) {
        services_.sip->addLine(line, services_.nextDeviceIndex ? services_.nextDeviceIndex() : 0);
        note = tr("The line \"%1\" is saved and ready: Setup lists it.").arg(line.name);
    } else {
        note = tr("The line \"%1\" is saved; Kestrin uses it when it starts again.").arg(line.name);
    }
    tell(passwordNote.isEmpty() ? note : note + QLatin1Char(' ') + passwordNote);
    showStates();
    emit stored();
}

}  // namespace kestrin::lines
