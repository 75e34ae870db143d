// The message store's first listing can run on a thread of its own: what the store answers is
// the folder's as if it had been listed at once, with the changes that came meanwhile each taken
// in once; what waits for the listing runs once it is in; whether a message waits is known
// before.
#include <gtest/gtest.h>
#include <time.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "messages/MessageStore.h"
#include "platform/desktop/FileNames.h"

namespace kestrin::test {
namespace {

void write(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
}

// A folder of `count` messages named "m<i>.wav".
QString fill(const QTemporaryDir& dir, int count) {
    for (int i = 0; i < count; ++i) write(dir.filePath(QStringLiteral("m%1.wav").arg(i)));
    return dir.path();
}

QStringList names(const MessageStore& store) {
    QStringList all;
    for (const MessageEntry& e : store.entries()) all << e.fileName;
    std::sort(all.begin(), all.end());
    return all;
}

qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64{t.tv_sec} * 1000000000 + t.tv_nsec;
}

TEST(MessageStore, ChangesWhileTheFirstListingRunsAreEachTakenInOnce) {
    QTemporaryDir dir;
    const QString folder = fill(dir, 3000);
    const auto path = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    MessageStore store(folder, nullptr, MessageStore::FirstListing::Ahead);
    // Before the store is first asked, while its listing may still run.
    write(path("new.wav"));
    write(path("m7.wav"));  // written again
    ASSERT_TRUE(QFile::remove(path("m3.wav")));
    ASSERT_TRUE(QFile::rename(path("m5.wav"), path("m5.wav.bad")));
    write(path(".kestrin-1.part"));
    ASSERT_TRUE(QFile::rename(path(".kestrin-1.part"), path("renamed.wav")));
    write(path("notes.txt"));
    store.sync();

    QStringList expected;
    for (int i = 0; i < 3000; ++i)
        if (i != 3 && i != 5) expected << QStringLiteral("m%1.wav").arg(i);
    expected << QStringLiteral("new.wav") << QStringLiteral("renamed.wav");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(store), expected);
    EXPECT_EQ(store.count(), expected.size());
    for (const QString& name : expected) ASSERT_EQ(store.at(store.indexOf(name)).fileName, name);
    EXPECT_TRUE(store.contains(QStringLiteral("new.wav")));
    EXPECT_FALSE(store.contains(QStringLiteral("m3.wav")));
    EXPECT_FALSE(store.contains(QStringLiteral("m5.wav.bad")));
}

TEST(MessageStore, TheThreadThatMakesTheStoreDoesNotListTheFolder) {
    QTemporaryDir dir;
    const QString folder = fill(dir, 20000);
    // Made first, while the folder has no watch yet, so the watch's own cost is counted too.
    const qint64 before = threadCpuNs();
    MessageStore store(folder, nullptr, MessageStore::FirstListing::Ahead);
    const qint64 made = threadCpuNs() - before;
    // What a bare listing of the names costs this thread, beside what making the store cost it.
    const qint64 listingStart = threadCpuNs();
    const QStringList listed = platform::desktop::fileNames(folder, true);
    const qint64 listing = threadCpuNs() - listingStart;
    EXPECT_EQ(store.count(), 20000);
    EXPECT_EQ(listed.size(), 20000);
    EXPECT_LT(made, listing / 2) << "made in " << made << " ns, listed in " << listing << " ns";
}

// Runs the event loop until `done` (or half a minute has passed).
void runUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(MessageStore, WhatWaitsForTheFirstListingRunsOnceItIsInInTheOrderAsked) {
    QTemporaryDir dir;
    const QString folder = fill(dir, 2000);
    MessageStore store(folder, nullptr, MessageStore::FirstListing::Ahead);
    QStringList ran;
    QObject context;
    auto gone = std::make_unique<QObject>();
    store.whenListed(&context, [&] { ran << QStringLiteral("first %1").arg(store.count()); });
    store.whenListed(gone.get(), [&] { ran << QStringLiteral("gone"); });
    // A question put meanwhile waits for the listing, but what waits still runs in its turn.
    EXPECT_EQ(store.count(), 2000);
    store.whenListed(&context, [&] {
        ran << QStringLiteral("second");
        store.whenListed(&context, [&] { ran << QStringLiteral("asked while running"); });
    });
    gone.reset();
    EXPECT_TRUE(ran.isEmpty()) << "ran before the event loop: " << ran.join(", ").toStdString();
    runUntil([&] { return ran.size() == 3; });
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first 2000"), QStringLiteral("second"),
                                QStringLiteral("asked while running")}));
    store.whenListed(&context, [&] { ran << QStringLiteral("after"); });
    EXPECT_EQ(ran.last(), QStringLiteral("after"));

    // Listed at once, a store runs what waits at once.
    MessageStore now(folder);
    bool ranNow = false;
    now.whenListed(&context, [&] { ranNow = true; });
    EXPECT_TRUE(now.listed());
    EXPECT_TRUE(ranNow);
}

TEST(MessageStore, WhetherAMessageWaitsIsKnownBeforeTheFirstListingIsIn) {
    const struct {
        const char* what;
        QStringList files;
        bool waiting;
    } cases[] = {
        {"an empty folder", {}, false},
        {"other files only",
         {QStringLiteral("notes.txt"), QStringLiteral(".hidden.wav"), QStringLiteral("m.wav.bad"),
          QStringLiteral(".kestrin-1.part")},
         false},
        {"a message among others",
         {QStringLiteral("notes.txt"), QStringLiteral("Message.WAV"), QStringLiteral(".x.wav")},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const QString& name : c.files) write(dir.filePath(name));
        QDir(dir.path()).mkdir(QStringLiteral("folder.wav"));  // not a file: no message
        // Many other files, so that the listing is likely still running when first asked.
        for (int i = 0; i < 3000; ++i) write(dir.filePath(QStringLiteral("o%1.txt").arg(i)));
        MessageStore store(dir.path(), nullptr, MessageStore::FirstListing::Ahead);
        EXPECT_EQ(store.anyWaiting(), c.waiting);
        runUntil([&] { return store.listed(); });
        EXPECT_EQ(store.anyWaiting(), c.waiting);
        EXPECT_EQ(store.count(), c.waiting ? 1 : 0);
    }
}

}  // namespace
}  // namespace kestrin::test
