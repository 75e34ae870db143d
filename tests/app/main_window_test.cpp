#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <string>

#include "app/Twips.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

class MainWindow : public MachineFixture {
  protected:
    // Longer than a screen's frame: the window has painted what changed before it.
    void aFrame() { advance(50); }
};

TEST_F(MainWindow, ControlsStandWhereAndAsTheWindowIsDesigned) {
    frmMain& m = machine();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Answering Machine Kestrin"));
    EXPECT_EQ(m.size(), QSize(twipsToPixels(&m, 4455), twipsToPixels(&m, 2430)));
    EXPECT_EQ(m.minimumSize(), m.maximumSize()) << "fixed border";
    EXPECT_FALSE(m.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(m.windowIcon().isNull());

    struct Control {
        QWidget* w;
        const char* caption;
        int l, t, wd, h;
    } controls[] = {
        {m.cmdSetup, "Se&tup", 120, 240, 735, 375},
        {m.cmdOn, "&On", 2640, 1920, 735, 375},
        {m.cmdRepeat, "&Repeat", 960, 1920, 735, 375},
        {m.cmdStop, "&Stop", 1800, 1920, 735, 375},
        {m.cmdPlay, "&Play", 120, 1920, 735, 375},
        {m.cmdGreeting, "&Greeting", 3480, 1920, 855, 375},
        {m.lblNumMsg, nullptr, 120, 1320, 735, 495},
        {m.lblName, nullptr, 1200, 360, 2055, 255},
    };
    for (const Control& c : controls) {
        const QRect expected(twipsToPixels(&m, c.l), twipsToPixels(&m, c.t),
                             twipsToPixels(&m, c.wd), twipsToPixels(&m, c.h));
        EXPECT_EQ(c.w->geometry(), expected) << c.w->objectName().toStdString();
        if (auto* b = qobject_cast<QPushButton*>(c.w)) {
            EXPECT_EQ(b->text(), QString::fromLatin1(c.caption));
        }
    }
    EXPECT_EQ(m.lblNumMsg->text(), QStringLiteral("0")) << "the design caption 88 never shows";
    EXPECT_EQ(m.lblNumMsg->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    EXPECT_EQ(m.lblNumMsg->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(m.Frame1->title(), QStringLiteral("Message Information"));
    EXPECT_EQ(m.tmrUpdate->interval(), 50);
    EXPECT_FALSE(m.tmrUpdate->isEnabled());
}

TEST_F(MainWindow, TabOrderRunsFromSetupAlongTheButtons) {
    frmMain& m = machine();
    QWidget* expected[] = {m.cmdSetup, m.cmdOn, m.cmdRepeat, m.cmdStop, m.cmdPlay, m.cmdGreeting};
    auto nextTabStop = [](QWidget* w) {
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    for (size_t i = 0; i + 1 < std::size(expected); ++i)
        EXPECT_EQ(nextTabStop(expected[i]), expected[i + 1])
            << expected[i]->objectName().toStdString();
}

// Counts the events of one type a widget gets: paints unless told otherwise.
struct Paints : QObject {
    explicit Paints(QEvent::Type t = QEvent::Paint) : type(t) {}
    QEvent::Type type;
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == type;
        return false;
    }
};

// A call repaints what it changes on the window: the caller's labels, not the frame around them
// nor the buttons beside the trace, whose last word (CS_DISCONNECTED) each ended call leaves as
// it was.
TEST_F(MainWindow, ARingingCallRepaintsTheCallersLabelsAloneNotTheFrameOrTheButtons) {
    useLineWithGreeting();
    switchOn();
    frmMain& m = machine();
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    auto call = [&](const char* name) {
        auto c = ringingCall(
            2, platform::telephony::CallerId{QString::fromLatin1(name), QStringLiteral("5551234")});
        QCoreApplication::processEvents();
        aFrame();
        EXPECT_EQ(m.lblName->text(), QString::fromLatin1(name));
        c->hangUp();
        settle();
        QCoreApplication::processEvents();
        aFrame();
        EXPECT_EQ(m.lblTest->text(), QStringLiteral("CS_DISCONNECTED"));
    };
    call("Ann");
    Paints frame, setup, name, layouts(QEvent::LayoutRequest);
    m.Frame1->installEventFilter(&frame);
    m.cmdSetup->installEventFilter(&setup);
    m.lblName->installEventFilter(&name);
    m.Frame1->installEventFilter(&layouts);
    call("Bob");
    EXPECT_GE(name.count, 2) << "the name shown, then cleared";
    EXPECT_EQ(frame.count, 0);
    EXPECT_EQ(setup.count, 0);
    EXPECT_EQ(layouts.count, 0) << "a new caller's texts lay out nothing again";
}

// What a label showed at each of its paints.
struct PaintedTexts : QObject {
    QStringList texts;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) texts << static_cast<QLabel*>(o)->text();
        return false;
    }
};

// A line that names its caller with the offer (as SIP does) has the caller's labels painted
// once with the caller, never with "UNKNOWN" first; one whose caller-ID comes later (a modem's,
// between the rings) shows "UNKNOWN" until it comes. Either way the end clears them once. The
// window is painted a frame at a time: a caller whose call ends within the frame it came in (a
// scanner's, a flood's) is never painted, nor are the labels, which show what they showed.
TEST_F(MainWindow, TheCallersLabelsArePaintedOnceForEachThingTheyShow) {
    useLineWithGreeting();
    switchOn();
    frmMain& m = machine();
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    aFrame();
    const platform::telephony::CallerId bob{QStringLiteral("Bob"), QStringLiteral("5551234")};
    const struct {
        const char* line;
        bool idWithTheOffer;
        bool framesPass;              // between the offer, the caller-ID and the end
        const char *names, *numbers;  // each paint's text, after a bar
        const char* times;            // the same, with T for an arrival time
    } cases[] = {
        {"names the caller with the offer", true, true, "|Bob|", "|5551234|", "|T|"},
        {"names the caller later", false, true, "|UNKNOWN|Bob|", "|UNKNOWN|5551234|", "|T|"},
        {"ends within the frame it came in", true, false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        PaintedTexts name, number, time;
        m.lblName->installEventFilter(&name);
        m.lblNumber->installEventFilter(&number);
        m.lblTime->installEventFilter(&time);
        auto call = line->offerCall(c.idWithTheOffer ? std::optional(bob) : std::nullopt);
        settle();
        QCoreApplication::processEvents();
        if (c.framesPass) {
            aFrame();
            aFrame();  // a caller shown for many frames is painted once
        }
        if (!c.idWithTheOffer) {
            call->deliverCallerId(bob);
            settle();
            QCoreApplication::processEvents();
            if (c.framesPass) aFrame();
        }
        call->hangUp();
        settle();
        QCoreApplication::processEvents();
        aFrame();
        auto painted = [](const PaintedTexts& p, bool stamps = false) {
            std::string all;
            for (const QString& t : p.texts)
                all += "|" + (stamps && !t.isEmpty() ? std::string("T") : t.toStdString());
            return all;
        };
        EXPECT_EQ(painted(name), c.names);
        EXPECT_EQ(painted(number), c.numbers);
        EXPECT_EQ(painted(time, true), c.times);
        m.lblName->removeEventFilter(&name);
        m.lblNumber->removeEventFilter(&number);
        m.lblTime->removeEventFilter(&time);
    }
}

}  // namespace
}  // namespace kestrin::test
