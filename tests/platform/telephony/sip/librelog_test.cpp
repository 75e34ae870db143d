// The SIP library's own lines about malformed packets: into the log, at a bounded rate, never
// onto standard error, whatever a peer sends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <mutex>

#include "platform/telephony/sip/LibreLog.h"
#include "support/SipTestKit.h"

namespace kestrin::siptest {
namespace {

using platform::telephony::sip::libreLogLine;
using platform::telephony::sip::LogRateLimit;

// Traces a limiter that starts with three admissions and earns one back per ten seconds. The lines
// at 2, 3 and 5000 ms are refused, so the one admitted at 10001 ms reports 3 held back, and the
// one at 20002 ms reports 1. The forty quiet seconds before 60002 ms would earn four, but unused
// admissions stop at the burst size, so the fourth line there is refused.
TEST(LibreLog, AFloodGetsABurstThenOneLineAnIntervalAndSaysHowManyWereLeftOut) {
    LogRateLimit limit(3, std::chrono::seconds(10));
    const LogRateLimit::Clock::time_point t0{};
    struct Step {
        int atMs;
        bool admitted;
        uint64_t heldBack;  // reported when admitted
    } steps[] = {
        {0, true, 0},     {0, true, 0},     {1, true, 0},      {2, false, 0},    {3, false, 0},
        {5000, false, 0}, {10001, true, 3}, {10002, false, 0}, {20002, true, 1}, {60002, true, 0},
        {60002, true, 0}, {60002, true, 0}, {60002, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.atMs);
        // Starts at a value no step expects, so an admit that leaves the count unwritten cannot
        // pass for a reported zero.
        uint64_t heldBack = 99;
        EXPECT_EQ(limit.admit(t0 + std::chrono::milliseconds(s.atMs), heldBack), s.admitted);
        if (s.admitted) {
            EXPECT_EQ(heldBack, s.heldBack);
        }
    }
}

TEST(LibreLog, ALineCannotForgeLogLinesOfItsOwn) {
    EXPECT_EQ(libreLogLine("sip: msg decode err: Bad message\n"),
              "sip: msg decode err: Bad message");
    // The newline, carriage return and escape inside the text each become a question mark, while
    // the final newline is simply dropped.
    EXPECT_EQ(libreLogLine("a\nkestrin: fake\r\x1b[31m\n"), "a?kestrin: fake??[31m");
    EXPECT_EQ(libreLogLine(std::string(1000, 'x')).size(), 200u);
}

std::mutex logged;
std::vector<std::string> libreLines;
// Lines can be logged from another thread than the test's, hence the lock. A null category is
// replaced first because a string_view cannot be built from a null pointer.
void keepLibreLine(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (std::string_view(context.category ? context.category : "") != "kestrin.sip.libre") return;
    std::lock_guard lock(logged);
    libreLines.push_back(text.toStdString());
}

// Standard error goes to a file while this lives.
class StandardErrorToFile {
  public:
    StandardErrorToFile() {
        file_.open();
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StandardErrorToFile() { restore(); }
    // Runs from the test and again from the destructor; saved_ at -1 makes the second run leave
    // the descriptors alone.
    std::string restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        // The duplicated descriptor shares its offset with the file, so what was printed has moved
        // it to the end.
        file_.seek(0);
        return file_.readAll().toStdString();
    }

  private:
    QTemporaryFile file_;
    int saved_ = -1;
};

TEST(LibreLog, MalformedPacketsReachTheLogAtABoundedRateAndNotStandardError) {
    const QtMessageHandler previous = qInstallMessageHandler(keepLibreLine);
    StandardErrorToFile stderrFile;
    {
        // The inner block destroys the line before standard error and the message handler are put
        // back, so output from its shutdown is caught too.
        LineUnderTest line;
        UdpPeer peer;
        for (int i = 0; i < 100; ++i)
            peer.send("INVITE sip:x SIP/2.0\r\nVia: \x01\r\nContent-Length: 99999\r\n\r\n" +
                          std::to_string(i),
                      line.port);
        // Once an OPTIONS behind them is answered, the line has seen every one (a hundred fit
        // into the socket's receive buffer).
        peer.send(
            "OPTIONS sip:kestrin@127.0.0.1 SIP/2.0\r\n"
            "Via: SIP/2.0/UDP 127.0.0.1:" +
                std::to_string(peer.port()) +
                ";branch=z9hG4bK-after\r\n"
                "Max-Forwards: 70\r\nFrom: <sip:t@127.0.0.1>;tag=t\r\nTo: <sip:k@127.0.0.1>\r\n"
                "Call-ID: after@127.0.0.1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
            line.port);
        const bool answered = peer.receiveSip().has_value();
        EXPECT_TRUE(answered) << "the line stopped answering";
    }
    const std::string printed = stderrFile.restore();
    qInstallMessageHandler(previous);
    EXPECT_EQ(printed.find("decode"), std::string::npos) << printed;
    std::lock_guard lock(logged);
    EXPECT_LE(libreLines.size(), 12u);
    // Without a lower bound, a line that logged nothing at all would pass.
    EXPECT_GE(libreLines.size(), 1u);
    for (const auto& l : libreLines) EXPECT_EQ(l.rfind("SIP library: ", 0), 0u) << l;
}

}  // namespace
}  // namespace kestrin::siptest
