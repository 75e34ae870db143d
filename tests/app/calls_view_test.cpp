// The Calls view of the Messages window, the block list behind "Block this caller" and the
// missed calls in the tray: through the real widgets, with calls on the simulated line.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/BlockedCallersDialog.h"
#include "app/CallHistory.h"
#include "app/CallListModel.h"
#include "app/CallsView.h"
#include "app/MessagesWindow.h"
#include "app/NewMessages.h"
#include "app/Tray.h"
#include "audio/MessagePlayer.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryGate.h"
#include "history/HistoryStore.h"
#include "messages/MessageStore.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using history::Outcome;
using platform::telephony::CallerId;

class CallsViewTest : public MachineFixture {
  protected:
    void SetUp() override {
        useLineWithGreeting();
        store = std::make_unique<history::HistoryStore>(home());
        history = new CallHistory(machine(), *store);
        telephony.setCallGate(store->gate());
        switchOn();
    }
    void TearDown() override { telephony.setCallGate(nullptr); }

    MessagesWindow& window() {
        if (!window_) {
            window_ = std::make_unique<MessagesWindow>(machine());
            window_->open();
        }
        return *window_;
    }
    // Everything asked of the store is done and shown.
    void sync() {
        settle();
        store->flush();
        settle();
    }

    void messageCall(const QString& name, const QString& number) {
        auto c = ringingCall(5, CallerId{name, number});
        advance(50 + 1000 + 100);
        c->speak(tone(2));
        advance(2000);
        c->hangUp();
        settle();
        advance(100);
    }
    void missedCall(const QString& name, const QString& number) {
        auto c = ringingCall(2, CallerId{name, number});
        c->hangUp();
        settle();
    }
    QString cell(int row, int column) {
        return window().calls->model().index(row, column).data().toString();
    }

    std::unique_ptr<history::HistoryStore> store;
    CallHistory* history = nullptr;
    std::unique_ptr<MessagesWindow> window_;
};

TEST_F(CallsViewTest, ListsTheCallsNewestFirstAndADoubleClickPlaysTheMessage) {
    messageCall(QStringLiteral("Ann"), QStringLiteral("0101"));
    missedCall(QStringLiteral("Bob"), QStringLiteral("0202"));
    MessagesWindow& w = window();
    ASSERT_TRUE(w.calls);
    w.tabViews->setCurrentWidget(w.calls);
    sync();
    CallListModel& model = w.calls->model();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(cell(0, CallListModel::From), "Bob");
    EXPECT_EQ(cell(0, CallListModel::Outcome), outcomeText(Outcome::NoMessage));
    EXPECT_EQ(cell(1, CallListModel::Number), "0101");
    EXPECT_EQ(cell(1, CallListModel::Outcome), outcomeText(Outcome::Message));
    EXPECT_FALSE(
        model.index(1, CallListModel::Outcome).data(Qt::DecorationRole).value<QIcon>().isNull());

    // A call while the window is open comes in at the top.
    missedCall(QStringLiteral("Cy"), QStringLiteral("0303"));
    sync();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(0, CallListModel::From), "Cy");

    // A double-click on the missed call plays nothing; on the message's call, its message.
    QTableView* list = w.calls->lstCalls;
    auto doubleClick = [&](int row) {
        const QRect r = list->visualRect(model.index(row, CallListModel::From));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    };
    doubleClick(0);
    EXPECT_FALSE(w.player().playing());
    doubleClick(2);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(w.player().playing());
    EXPECT_EQ(w.player().file(), QDir(messagesDir()).filePath(messages()[0]));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // Cleared, once the owner says so; the message stays.
    w.calls->confirmClear = [] { return true; };
    w.calls->cmdClear->click();
    sync();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(CallsViewTest, BlockThisCallerRefusesTheirNextCallAndTheListCountsIt) {
    missedCall(QStringLiteral("Pest"), QStringLiteral("0900123"));
    MessagesWindow& w = window();
    w.tabViews->setCurrentWidget(w.calls);
    sync();
    w.calls->lstCalls->setCurrentIndex(w.calls->model().index(0, 0));
    ASSERT_TRUE(w.calls->cmdBlock->isEnabled());
    w.calls->cmdBlock->click();
    sync();
    ASSERT_EQ(store->blocks().size(), 1u);
    EXPECT_EQ(store->blocks()[0].pattern, "0900123");
    EXPECT_EQ(store->blocks()[0].name, "Pest");

    auto again = line->offerCall(CallerId{QStringLiteral("Pest"), QStringLiteral("0900123")});
    for (int i = 0; i < 5; ++i) line->ring();
    advance(100);
    sync();
    EXPECT_TRUE(again->refused());
    EXPECT_FALSE(again->answered());
    EXPECT_EQ(cell(0, CallListModel::Outcome), outcomeText(Outcome::Blocked));

    BlockedCallersDialog dialog(*store, &w);
    ASSERT_EQ(dialog.lstBlocked->rowCount(), 1);
    EXPECT_EQ(dialog.lstBlocked->item(0, BlockedCallersDialog::Calls)->text(), "1");

    // A prefix, typed; a pattern that would block everyone is refused with a reason.
    dialog.txtPattern->setText(QStringLiteral("*"));
    dialog.cmdAdd->click();
    sync();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(dialog.lstBlocked->rowCount(), 1);
    dialog.txtPattern->setText(QStringLiteral("0800*"));
    dialog.txtName->setText(QStringLiteral("Sales"));
    dialog.cmdAdd->click();
    sync();
    ASSERT_EQ(dialog.lstBlocked->rowCount(), 2);
    dialog.txtPattern->setText(QStringLiteral("0800*"));
    dialog.cmdAdd->click();
    sync();
    EXPECT_EQ(boxes.size(), 2) << "already on the list";

    // Changed to another prefix, then removed: the first entry's caller gets through again.
    dialog.lstBlocked->setCurrentCell(0, 0);
    dialog.txtPattern->setText(QStringLiteral("0901*"));
    dialog.cmdChange->click();
    sync();
    EXPECT_EQ(dialog.lstBlocked->item(0, BlockedCallersDialog::Pattern)->text(), "0901*");
    dialog.chkWithheld->click();
    sync();
    EXPECT_TRUE(store->blockWithheld());
    auto withheld = line->offerCall();
    settle();
    EXPECT_TRUE(withheld->refused());
    dialog.lstBlocked->setCurrentCell(0, 0);
    dialog.cmdRemove->click();
    sync();
    ASSERT_EQ(dialog.lstBlocked->rowCount(), 1);
    EXPECT_EQ(dialog.lstBlocked->item(0, BlockedCallersDialog::Pattern)->text(), "0800*");
    auto through = line->offerCall(CallerId{QStringLiteral("Pest"), QStringLiteral("0900123")});
    settle();
    EXPECT_FALSE(through->refused());
    through->hangUp();
    settle();
}

TEST_F(CallsViewTest, AMessagesCallerCanBeBlockedFromTheMessagesList) {
    messageCall(QStringLiteral("Ann"), QStringLiteral("0101"));
    MessagesWindow& w = window();
    w.lstMessages->setCurrentIndex(w.sorted().index(0, 0));
    ASSERT_TRUE(w.actBlockCaller);
    w.actBlockCaller->trigger();
    sync();
    ASSERT_EQ(store->blocks().size(), 1u);
    EXPECT_EQ(store->blocks()[0].pattern, "0101");
    EXPECT_EQ(store->blocks()[0].name, "Ann");
}

TEST_F(CallsViewTest, TheTraySaysHowManyCallsWereMissedUntilTheCallsViewIsSeen) {
    Tray tray(machine());
    messageCall(QStringLiteral("Ann"), QStringLiteral("0101"));
    missedCall(QStringLiteral("Bob"), QStringLiteral("0202"));
    sync();
    EXPECT_TRUE(tray.toolTip().startsWith("Kestrin: 1 new message, 1 missed call\n"))
        << tray.toolTip().toStdString();
    missedCall(QStringLiteral("Cy"), QStringLiteral("0303"));
    sync();
    EXPECT_TRUE(tray.toolTip().startsWith("Kestrin: 1 new message, 2 missed calls\n"));
    // A caller the line blocks was not missed; one it refuses while the machine is off was.
    store->addBlock({0, QStringLiteral("0900*"), {}, 1, 0});
    sync();
    EXPECT_TRUE(
        line->offerCall(CallerId{QStringLiteral("Pest"), QStringLiteral("0900123")})->refused());
    machine().cmdOn->click();
    settle();
    ASSERT_FALSE(machine().isOn());
    line->offerCall(CallerId{QStringLiteral("Di"), QStringLiteral("0404")});
    sync();
    EXPECT_TRUE(tray.toolTip().startsWith("Kestrin: 1 new message, 3 missed calls\n"))
        << tray.toolTip().toStdString();
    EXPECT_EQ(history->missed(), 3);
    MessagesWindow& w = window();
    w.tabViews->setCurrentWidget(w.calls);
    sync();
    EXPECT_TRUE(tray.toolTip().startsWith("Kestrin: 1 new message\n"))
        << tray.toolTip().toStdString();
}

TEST_F(CallsViewTest, AMessageIsNewUntilPlayedToItsEndAndTheMarksFollowTheFolder) {
    messageCall(QStringLiteral("Ann"), QStringLiteral("0101"));
    messageCall(QStringLiteral("Bob"), QStringLiteral("0202"));
    // A file dropped in by hand is a new message too.
    writeWav(messagesDir() + QStringLiteral("/t,Hand,0303.wav"), tone(1));
    machine().ShowMessageCount();
    Tray tray(machine());
    MessagesWindow& w = window();
    sync();
    auto row = [&](const QString& name) {
        for (int r = 0; r < w.sorted().rowCount(); ++r)
            if (w.sorted().index(r, 0).data().toString() == name) return w.sorted().index(r, 0);
        return QModelIndex();
    };
    auto isNew = [&](const QString& name) {
        const QModelIndex i = row(name);
        EXPECT_TRUE(i.isValid()) << name.toStdString();
        return i.data(NewMessages::NewRole).toBool();
    };
    for (const char* name : {"Ann", "Bob", "Hand"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isNew(name));
        EXPECT_TRUE(row(name).data(Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(row(name).data(Qt::DecorationRole).value<QIcon>().isNull()) << "the dot";
    }
    EXPECT_TRUE(tray.toolTip().startsWith("Kestrin: 3 new messages\n"));

    // Stopped half-way, Ann's stays new; played to its end, Bob's is heard.
    w.lstMessages->setCurrentIndex(row("Ann"));
    w.Play();
    advance(1000);
    w.Stop();
    advance(500);
    EXPECT_TRUE(isNew("Ann"));
    w.lstMessages->setCurrentIndex(row("Bob"));
    w.Play();
    advance(5000);
    EXPECT_FALSE(w.player().playing());
    EXPECT_FALSE(isNew("Bob"));
    EXPECT_FALSE(row("Bob").data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(tray.toolTip().startsWith("Kestrin: 3 messages, 2 new\n"))
        << tray.toolTip().toStdString();
    EXPECT_EQ(machine().lblNumMsg->text(), "3") << "the count panel counts every message";

    // New only: Bob's is out of the list until the filter is off again.
    w.chkNewOnly->click();
    EXPECT_EQ(w.sorted().rowCount(), 2);
    EXPECT_FALSE(row("Bob").isValid());
    w.chkNewOnly->click();
    EXPECT_EQ(w.sorted().rowCount(), 3);

    // The next run knows what was heard.
    const QString bobFile = QFileInfo(w.player().file()).fileName();
    w.Stop();
    window_.reset();
    delete history;
    store = std::make_unique<history::HistoryStore>(home());
    history = new CallHistory(machine(), *store);
    sync();
    EXPECT_FALSE(history->isNew(bobFile));
    EXPECT_TRUE(history->isNew(QStringLiteral("t,Hand,0303.wav")));
    EXPECT_EQ(history->newCount(), 2);
    // Kept over the phone once heard (key 9), it is heard too.
    emit machine().messageKept(QStringLiteral("t,Hand,0303.wav"));
    EXPECT_FALSE(history->isNew(QStringLiteral("t,Hand,0303.wav")));
    EXPECT_EQ(history->newCount(), 1);

    // Removed by hand, its mark goes; a file of the same name put back later is new again.
    ASSERT_TRUE(QFile::remove(messagesDir() + QLatin1Char('/') + bobFile));
    machine().messageStore().sync();
    sync();
    EXPECT_TRUE(history->isNew(bobFile));
    EXPECT_EQ(history->newCount(), 1) << "Ann's; Hand's is heard";
    history::HistoryDatabase db(store->file());
    EXPECT_FALSE(db.heard().contains(bobFile));
    writeWav(messagesDir() + QLatin1Char('/') + bobFile, tone(1));
    machine().messageStore().sync();
    EXPECT_EQ(history->newCount(), 2);
    // A mark given to a file that is not there counts once the file comes.
    const QString later = QStringLiteral("t,Later,0404.wav");
    history->markHeard(later);
    EXPECT_EQ(history->newCount(), 2);
    writeWav(messagesDir() + QLatin1Char('/') + later, tone(1));
    machine().messageStore().sync();
    EXPECT_EQ(machine().messageStore().count(), 4);
    EXPECT_EQ(history->newCount(), 2);
}

// Marks are checked against the folder when they are loaded: the mark of a file that went
// while nothing followed the folder goes, in memory and in the database; the others stay.
TEST_F(CallsViewTest, AMarkWhoseFileWentUnnoticedGoesWhenTheMarksAreLoaded) {
    const QString ann = QStringLiteral("t,Ann,0101.wav"), bob = QStringLiteral("t,Bob,0202.wav");
    for (const QString& file : {ann, bob})
        writeWav(messagesDir() + QLatin1Char('/') + file, tone(1));
    machine().messageStore().sync();
    history->markHeard(ann);
    history->markHeard(bob);
    sync();
    delete history;
    ASSERT_TRUE(QFile::remove(messagesDir() + QLatin1Char('/') + bob));
    machine().messageStore().sync();
    store = std::make_unique<history::HistoryStore>(home());
    history = new CallHistory(machine(), *store);
    sync();
    store->flush();  // what the loaded marks asked of the database
    EXPECT_EQ(history::HistoryDatabase(store->file()).heard(), QStringList{ann});
    EXPECT_FALSE(history->isNew(ann));
    EXPECT_EQ(history->newCount(), 0);
    writeWav(messagesDir() + QLatin1Char('/') + bob, tone(1));
    machine().messageStore().sync();
    EXPECT_TRUE(history->isNew(bob)) << "its mark went with the file";
    EXPECT_EQ(history->newCount(), 1);
}

// The list shows each call once, whatever comes between its load and its answer: calls
// recorded before and after the load was asked, a clearing, a list made again.
TEST(CallListModelTest, EachCallIsOneRowWhateverHappensAroundItsLoad) {
    struct Case {
        const char* steps;  // r: a call; m: a new list; d: the list gone; c: clear; f: flush
        const char* rows;   // the calls listed at the end, newest first
    };
    const Case cases[] = {
        {"r r m r", "3 2 1"},            // recorded while the load is on its way
        {"r m c r", "2"},                // cleared before the load's answer came
        {"m f r c r f r", "3 2"},        // cleared while listed
        {"r m f c f r", "2"},            // cleared, then one more
        {"m f r f d r f m r", "3 2 1"},  // a list gone: its calls are in the next one's load
        {"m r d m r", "2 1"},            // a list gone before its load's answer
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.steps);
        QTemporaryDir dir;
        history::HistoryStore store(dir.path());
        std::unique_ptr<CallListModel> model;
        int n = 0;
        for (const QString& step : QString::fromLatin1(k.steps).split(' ')) {
            if (step == "r") {
                history::CallRecord c;
                c.startedMs = 1000 + ++n;
                c.number = QString::number(n);
                store.record(c);
            } else if (step == "m") {
                model = std::make_unique<CallListModel>(store);
            } else if (step == "d") {
                model.reset();
            } else if (step == "c") {
                store.clear();
            } else {
                store.flush();
            }
        }
        store.flush();
        ASSERT_TRUE(model);
        ASSERT_TRUE(model->loaded());
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) rows << model->call(r).number;
        EXPECT_EQ(rows.join(' '), QString::fromLatin1(k.rows));
    }
}

}  // namespace
}  // namespace kestrin::test
