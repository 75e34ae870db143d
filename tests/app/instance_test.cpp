// The request a second start hands to the running instance: each word runs its own handler,
// in order, and words the running one does not know are passed over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "app/SingleInstance.h"

namespace kestrin::test {
namespace {

class Instance : public ::testing::Test {
  protected:
    Instance() {
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }
    ~Instance() override { qputenv("XDG_RUNTIME_DIR", saved_); }

    // Runs `client` on a thread of its own while this one serves events, as two processes would.
    static void beside(const std::function<void()>& client) {
        std::atomic<bool> done = false;
        std::thread t([&] {
            client();
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t.join();
        QCoreApplication::processEvents();
    }

    QTemporaryDir runtime_;
    QTemporaryDir home_;
    QByteArray saved_;
};

TEST_F(Instance, EachKnownWordRunsItsHandlerInOrderAndUnknownWordsArePassedOver) {
    SingleInstance running(home_.path());
    ASSERT_FALSE(running.handOverOrListen({QStringLiteral("show")})) << "nobody runs yet";
    QStringList served;
    running.onCommand(QStringLiteral("show"), [&] { served << QStringLiteral("show"); });
    running.onCommand(QStringLiteral("switch-on"), [&] { served << QStringLiteral("switch-on"); });

    bool handedOver = false;
    beside([&] {
        SingleInstance second(home_.path());
        handedOver = second.handOverOrListen({QStringLiteral("switch-on"),
                                              QStringLiteral("from-a-later-version"),
                                              QStringLiteral("show")});
    });
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(served, QStringList({QStringLiteral("switch-on"), QStringLiteral("show")}));

    // Another program folder is another machine: nobody answers for it.
    QTemporaryDir otherHome;
    SingleInstance other(otherHome.path());
    EXPECT_FALSE(other.handOverOrListen({QStringLiteral("show")}));
    EXPECT_NE(other.socketPath(), running.socketPath());
}

TEST_F(Instance, ARequestThatNeverEndsItsLineRunsNothing) {
    SingleInstance running(home_.path());
    ASSERT_FALSE(running.handOverOrListen({}));
    int served = 0;
    running.onCommand(QStringLiteral("show"), [&] { ++served; });
    beside([&] {
        QLocalSocket s;
        s.connectToServer(running.socketPath());
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(QByteArray("show ").repeated(2000));
        s.waitForBytesWritten(2000);
        s.waitForDisconnected(2000);
    });
    EXPECT_EQ(served, 0);
}

}  // namespace
}  // namespace kestrin::test
