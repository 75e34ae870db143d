// The Messages window's list: its rows stay in the order a full sort gives through any run of
// arrivals, removals and rewritten files, each change told as its one row; chosen rows stay
// chosen by file across changes, sorts and the filter; Received reads in the locale of the
// moment.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>

#include "app/MessageListModel.h"
#include "messages/MessageStore.h"
#include "support/MachineFixture.h"

// Readable lists in failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kestrin::test {
namespace {

using Column = MessageListModel::Column;

class MessageListModelTest : public ::testing::Test {
  protected:
    // A message from `caller`, `seconds` long, received `minute` minutes after t0, written under a
    // hidden name and renamed into place, as the machine saves one.
    void arrive(const QString& caller, const QString& number, int minute, double seconds) {
        const QString hidden = dir.filePath(QStringLiteral(".partial.wav"));
        writeWav(hidden, tone(seconds));
        setTime(hidden, minute);
        ASSERT_TRUE(QFile::rename(hidden, dir.filePath(name(caller, number))));
    }
    static void setTime(const QString& path, int minute) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t0.addSecs(60 * minute), QFileDevice::FileModificationTime));
    }
    static QString name(const QString& caller, const QString& number) {
        return QStringLiteral("t,%1,%2.wav").arg(caller, number);
    }
    // The files of the rows, top to bottom.
    static QStringList files(const QAbstractItemModel& m) {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, 0).data(MessageListModel::FileNameRole).toString();
        return out;
    }
    // The files as a stable sort of the store's entries gives them (the store holds them in
    // the order it learnt of them, which settles ties).
    static QStringList sorted(const MessageStore& store, Column column, Qt::SortOrder order) {
        std::vector<const MessageEntry*> entries;
        for (const MessageEntry& e : store.entries()) entries.push_back(&e);
        const auto less = [column](const MessageEntry* a, const MessageEntry* b) {
            switch (column) {
                case Column::From:
                    return a->callerName() < b->callerName();
                case Column::Number:
                    return a->callerNumber() < b->callerNumber();
                case Column::Received:
                    return a->receivedMs() < b->receivedMs();
                default:
                    return a->lengthMs().value_or(-1) < b->lengthMs().value_or(-1);
            }
        };
        if (order == Qt::AscendingOrder)
            std::stable_sort(entries.begin(), entries.end(), less);
        else
            std::stable_sort(
                entries.begin(), entries.end(),
                [&less](const MessageEntry* a, const MessageEntry* b) { return less(b, a); });
        QStringList out;
        for (const MessageEntry* e : entries) out << e->fileName;
        return out;
    }

    static inline const QDateTime t0{QDate(2026, 12, 20), QTime(9, 30)};
    QTemporaryDir tmp;
    QDir dir{tmp.path()};
};

TEST_F(MessageListModelTest, KeepsTheOrderOfAFullSortAndTellsEachChangeAsItsOneRow) {
    struct Sort {
        Column column;
        Qt::SortOrder order;
    };
    const Sort sorts[] = {
        {Column::From, Qt::AscendingOrder},     {Column::From, Qt::DescendingOrder},
        {Column::Number, Qt::AscendingOrder},   {Column::Number, Qt::DescendingOrder},
        {Column::Received, Qt::AscendingOrder}, {Column::Received, Qt::DescendingOrder},
        {Column::Length, Qt::AscendingOrder},   {Column::Length, Qt::DescendingOrder},
    };
    for (const Sort& s : sorts) {
        SCOPED_TRACE(testing::Message() << "column " << s.column << ", order " << s.order);
        ASSERT_TRUE(dir.removeRecursively());
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        // Ties in every column: two Bobs, two numbers alike, two minutes and lengths alike.
        arrive(QStringLiteral("Bob"), QStringLiteral("200"), 5, 2.0);
        arrive(QStringLiteral("Ann"), QStringLiteral("100"), 5, 1.0);
        arrive(QStringLiteral("Bob"), QStringLiteral("300"), 1, 3.0);
        arrive(QStringLiteral("Cy"), QStringLiteral("100 "), 9, 1.0);
        MessageStore store(dir.path());
        MessageListModel model(store);
        model.sort(s.column, s.order);
        ASSERT_EQ(files(model), sorted(store, s.column, s.order));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy relaid(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Each step, then what the model is to tell of it: a row that came, one that went, or
        // one that was written again (moved, or changed where it is).
        enum Told { Came, Went, Rewritten };
        QString rewritten;                   // the file written again
        const MessageEntry* held = nullptr;  // and its entry before
        const std::vector<std::pair<std::function<void()>, Told>> steps = {
            {[&] { arrive(QStringLiteral("Bob"), QStringLiteral("200x"), 5, 2.0); }, Came},
            {[&] { arrive(QStringLiteral("Aaron"), QStringLiteral("000"), 0, 0.5); }, Came},
            {[&] { arrive(QStringLiteral("Zed"), QStringLiteral("999"), 20, 9.0); }, Came},
            {[&] { EXPECT_TRUE(dir.remove(files(model).first())); }, Went},
            {[&] { EXPECT_TRUE(dir.remove(files(model).last())); }, Went},
            {[&] { EXPECT_TRUE(dir.remove(files(model)[2])); }, Went},
            {[&] { arrive(QStringLiteral("Ann"), QStringLiteral("100y"), 5, 1.0); }, Came},
            {[&] {
                 // Written again in place, longer and later: its keys are others now.
                 rewritten = files(model).first();
                 held = &store.at(store.indexOf(rewritten));
                 const QString first = dir.filePath(rewritten);
                 writeWav(first, tone(4.0));
                 setTime(first, 30);
             },
             Rewritten},
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            for (QSignalSpy* spy : {&inserted, &removed, &moved, &changed, &relaid, &reset})
                spy->clear();
            steps[i].first();
            store.sync();
            EXPECT_EQ(files(model), sorted(store, s.column, s.order));
            EXPECT_EQ(relaid.count() + reset.count(), 0) << "told row by row, not laid out anew";
            switch (steps[i].second) {
                case Came:
                    ASSERT_EQ(inserted.count(), 1);
                    EXPECT_EQ(inserted[0][1], inserted[0][2]) << "one row";
                    EXPECT_EQ(removed.count(), 0);
                    break;
                case Went:
                    ASSERT_EQ(removed.count(), 1);
                    EXPECT_EQ(removed[0][1], removed[0][2]) << "one row";
                    EXPECT_EQ(inserted.count(), 0);
                    break;
                case Rewritten:
                    EXPECT_EQ(inserted.count() + removed.count(), 0);
                    EXPECT_GE(moved.count() + changed.count(), 1);
                    // The rows hold the store's entries: the file is read anew in the same one.
                    EXPECT_EQ(&store.at(store.indexOf(rewritten)), held);
                    break;
            }
        }
    }
}

// The chosen row is the same message after rows above it come and go, after another sort and
// a filter that keeps it; one the filter leaves out is chosen no longer.
TEST_F(MessageListModelTest, AChosenRowStaysChosenByItsMessage) {
    arrive(QStringLiteral("Ann"), QStringLiteral("1"), 1, 1.0);
    arrive(QStringLiteral("Bob"), QStringLiteral("2"), 2, 2.0);
    arrive(QStringLiteral("Cy"), QStringLiteral("3"), 3, 3.0);
    MessageStore store(dir.path());
    MessageListModel model(store);
    model.sort(Column::Received, Qt::DescendingOrder);
    QItemSelectionModel choice(&model);
    const auto choose = [&](const QString& file) {
        const QModelIndex i = model.index(model.rowOf(file), 0);
        choice.setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    const auto chosen = [&] {
        QStringList out{choice.currentIndex().data(MessageListModel::FileNameRole).toString()};
        for (const QModelIndex& i : choice.selectedRows())
            out << i.data(MessageListModel::FileNameRole).toString();
        return out;
    };
    const QString bob = name(QStringLiteral("Bob"), QStringLiteral("2"));
    choose(bob);
    ASSERT_EQ(chosen(), (QStringList{bob, bob}));

    dir.remove(name(QStringLiteral("Cy"), QStringLiteral("3")));  // the row above it
    store.sync();
    EXPECT_EQ(chosen(), (QStringList{bob, bob}));
    EXPECT_EQ(model.rowOf(bob), 0);
    arrive(QStringLiteral("Dee"), QStringLiteral("4"), 4, 4.0);
    store.sync();
    EXPECT_EQ(chosen(), (QStringList{bob, bob}));
    EXPECT_EQ(model.rowOf(bob), 1);

    model.sort(Column::From, Qt::DescendingOrder);
    EXPECT_EQ(files(model), sorted(store, Column::From, Qt::DescendingOrder));
    EXPECT_EQ(chosen(), (QStringList{bob, bob}));

    model.setFilter([](const MessageEntry& e) { return e.callerName() != QLatin1String("Ann"); });
    EXPECT_EQ(files(model), (QStringList{name(QStringLiteral("Dee"), QStringLiteral("4")), bob}));
    EXPECT_EQ(chosen(), (QStringList{bob, bob}));
    model.setFilter([](const MessageEntry& e) { return e.callerName() != QLatin1String("Bob"); });
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowOf(bob), -1);
    EXPECT_FALSE(choice.currentIndex().isValid());
    EXPECT_FALSE(choice.hasSelection());
    // A file that comes while the filter leaves it out is no row either.
    arrive(QStringLiteral("Bob"), QStringLiteral("5"), 5, 1.0);
    store.sync();
    EXPECT_EQ(model.rowCount(), 2);
    model.setFilter(nullptr);
    EXPECT_EQ(files(model), sorted(store, Column::From, Qt::DescendingOrder));
}

// Each row's time is made once, and made anew in another locale.
TEST_F(MessageListModelTest, ReceivedReadsInTheLocaleOfTheMoment) {
    arrive(QStringLiteral("Ann"), QStringLiteral("1"), 1, 1.0);
    MessageStore store(dir.path());
    MessageListModel model(store);
    const QLocale before;
    const QModelIndex received = model.index(0, Column::Received);
    const QDateTime when = t0.addSecs(60);
    for (const QLocale& l : {QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::English, QLocale::UnitedStates), before}) {
        SCOPED_TRACE(l.name().toStdString());
        QLocale::setDefault(l);
        EXPECT_EQ(received.data().toString(), l.toString(when, QLocale::ShortFormat));
        EXPECT_EQ(received.data().toString(), l.toString(when, QLocale::ShortFormat));
    }
}

// A header may claim any length: one of weeks (beyond 2^31 ms) shows whole, to the second, and
// sorts in its place.
TEST_F(MessageListModelTest, ALengthOfWeeksShowsWholeAndSortsInItsPlace) {
    arrive(QStringLiteral("Ann"), QStringLiteral("1"), 1, 1.0);
    // Mono at one byte a second, so each byte is a second.
    const auto weeks = [this](const QString& caller, int bytes) {
        QFile f(dir.filePath(name(caller, QStringLiteral("2"))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QDataStream out(&f);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("RIFF", 4);
        out << quint32(36 + bytes);
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(1) << quint32(1) << quint16(1)
            << quint16(8);
        out.writeRawData("data", 4);
        out << quint32(bytes);
        ASSERT_TRUE(f.write(QByteArray(bytes, '\x80')) == bytes);
    };
    weeks(QStringLiteral("Long"), 3'000'000);
    weeks(QStringLiteral("Longer"), 3'000'601);
    MessageStore store(dir.path());
    MessageListModel model(store);
    model.sort(Column::Length, Qt::DescendingOrder);
    const auto cell = [&](int row, int role) {
        return model.index(row, Column::Length).data(role);
    };
    EXPECT_EQ(cell(0, Qt::DisplayRole).toString(), QStringLiteral("50010:01"));
    EXPECT_EQ(cell(0, MessageListModel::SortRole).toLongLong(), 3'000'601'000);
    EXPECT_EQ(cell(1, Qt::DisplayRole).toString(), QStringLiteral("50000:00"));
    EXPECT_EQ(cell(2, Qt::DisplayRole).toString(), QStringLiteral("0:01"));
}

}  // namespace
}  // namespace kestrin::test
