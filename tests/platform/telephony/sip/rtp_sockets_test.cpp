// The RTP socket a call takes as it rings: one whose port was never told to anyone serves the
// next call, one that was told goes with its call.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

#include "ScriptedCaller.h"
#include "support/SipTestKit.h"

namespace kestrin::siptest {
namespace {

// The process's sockets, by inode: a socket made anew has an inode never seen before.
std::set<QString> sockets() {
    std::set<QString> out;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files)) {
        const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
        if (target.contains(QStringLiteral("socket:["))) out.insert(target);
    }
    return out;
}

// The sockets in `after` that are not in `before`.
std::set<QString> added(const std::set<QString>& before, const std::set<QString>& after) {
    std::set<QString> out;
    for (const QString& s : after)
        if (!before.count(s)) out.insert(s);
    return out;
}

TEST(SipRtpSockets, ACallEndedBeforeItsAnswerLeavesItsSocketToTheNextOne) {
    struct Case {
        const char* what;
        bool answered;
        bool reused;
    } cases[] = {{"ended while it rang", false, true}, {"answered, then ended", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineUnderTest line;
        ScriptedCaller caller(line.port);
        const std::set<QString> idle = sockets();

        auto ringing = caller.ring("first@127.0.0.1");
        ASSERT_TRUE(ringing && ringing->status == 180);
        ASSERT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
        const std::set<QString> first = added(idle, sockets());
        ASSERT_EQ(first.size(), 1u) << "the ringing call holds one socket";
        auto call = line.events.lastCall();
        if (c.answered) {
            call->Answer();
            ASSERT_TRUE(caller.answered());
        }
        call->Disconnect(tel::DC_NORMAL);
        ASSERT_GE(line.events.waitState(tel::CS_DISCONNECTED), 0);

        const size_t before = line.events.size();
        ringing = caller.ring("second@127.0.0.1");
        ASSERT_TRUE(ringing && ringing->status == 180);
        ASSERT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION, before), 0);
        auto second = line.events.lastCall();
        const std::set<QString> now = added(idle, sockets());
        ASSERT_EQ(now.size(), 1u) << "one socket between the two calls";
        EXPECT_EQ(now == first, c.reused);

        // The second call's media runs on it either way.
        second->Answer();
        auto ok = caller.answered();
        ASSERT_TRUE(ok);
        EXPECT_NE(ScriptedCaller::mediaPort(*ok), 0);
    }
}

}  // namespace
}  // namespace kestrin::siptest
