// The caller's labels of the main window paint the frame's look beneath them themselves: the
// window looks as it does with plain labels, also after the label moves or the frame's look
// changes, and a new text repaints the label alone, not the frame. On a window painted a frame
// at a time, a new text is painted at the frame, and only if it differs from what was painted.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <memory>

#include "app/BackdropLabel.h"
#include "app/FramePacer.h"
#include "platform/VirtualClock.h"
#include "platform/desktop/Timer.h"

namespace kestrin {
namespace {

struct Box {
    std::unique_ptr<QGroupBox> frame;
    QLabel* label = nullptr;
};

Box box(bool backdrop) {
    Box b{std::make_unique<QGroupBox>(QStringLiteral("Message Information"))};
    b.frame->resize(240, 120);
    b.label = backdrop ? new BackdropLabel(b.frame.get()) : new QLabel(b.frame.get());
    b.label->setTextFormat(Qt::PlainText);
    b.label->setGeometry(80, 24, 140, 17);
    b.label->setText(QStringLiteral("Alice Example"));
    return b;
}

// The window as it is on the screen: painted by the window system's way, change by change, where
// an opaque label is trusted to paint all of its place.
QImage picture(QWidget& w) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
}

TEST(BackdropLabel, LooksAsAPlainLabelDoes) {
    Box plain = box(false), kept = box(true);
    const struct Step {
        const char* what;
        void (*change)(Box&);
    } steps[] = {
        {"as made", [](Box&) {}},
        {"painted again", [](Box&) {}},
        {"another text", [](Box& b) { b.label->setText(QStringLiteral("5551234")); }},
        {"cleared", [](Box& b) { b.label->clear(); }},
        {"a right-to-left name",
         [](Box& b) {
             b.label->setText(
                 QString::fromUtf8("\xd7\x93\xd7\x95\xd7\x93 \xd7\x9c\xd7\x95\xd7\x99"));
         }},
        {"aligned to the right",
         [](Box& b) {
             b.label->setText(QStringLiteral("Alice"));
             b.label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
         }},
        {"moved onto the frame's edge and title",
         [](Box& b) {
             b.label->setText(QStringLiteral("Bob"));
             b.label->move(0, 4);
         }},
        {"made larger", [](Box& b) { b.label->resize(200, 30); }},
        {"the frame's colours changed",
         [](Box& b) {
             QPalette p = b.frame->palette();
             p.setColor(QPalette::Window, QColor(40, 90, 160));
             b.frame->setPalette(p);
         }},
        {"disabled", [](Box& b) { b.frame->setEnabled(false); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(plain);
        s.change(kept);
        EXPECT_EQ(picture(*kept.frame), picture(*plain.frame));
    }
}

// Counts the paints a widget gets.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

TEST(BackdropLabel, ANewTextRepaintsTheLabelAloneNotTheFrameBeneath) {
    for (bool backdrop : {false, true}) {
        SCOPED_TRACE(backdrop ? "backdrop label" : "plain label");
        Box b = box(backdrop);
        b.frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(b.frame.get()));
        QCoreApplication::processEvents();
        Paints frame, label;
        b.frame->installEventFilter(&frame);
        b.label->installEventFilter(&label);
        b.label->setText(QStringLiteral("Carol"));
        QCoreApplication::processEvents();
        EXPECT_EQ(label.count, 1);
        // A plain label is transparent: the frame under it is painted again each time.
        EXPECT_EQ(frame.count, backdrop ? 0 : 1);
    }
}

// What a label showed at each of its paints, after a bar each.
struct PaintedTexts : QObject {
    std::string texts;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            texts += "|" + static_cast<QLabel*>(o)->text().toStdString();
        return false;
    }
};

// A box painted a frame at a time on a virtual clock, shown and painted, its label's paints and
// the frames that came (the pacer's wake-ups) counted from then on.
struct PacedBox {
    platform::VirtualClock clock;
    Box box = kestrin::box(true);
    BackdropLabel& label = static_cast<BackdropLabel&>(*box.label);
    PaintedTexts paints;
    int frames = 0;

    PacedBox() {
        auto* pacer = new FramePacer(*box.frame);
        QObject::connect(pacer->findChild<platform::desktop::Timer*>(),
                         &platform::desktop::Timer::timeout, [this] { ++frames; });
        box.frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box.frame.get()));
        aFrame();
        frames = 0;
        label.installEventFilter(&paints);
    }
    void aFrame() { clock.advance(std::chrono::milliseconds(50)); }
};

TEST(BackdropLabel, OnAPacedWindowANewTextIsPaintedAtTheFrameOnlyIfItDiffers) {
    const struct {
        const char* what;
        void (*change)(PacedBox&);
        const char* paints;
        int frames;
    } cases[] = {
        {"a new text", [](PacedBox& p) { p.label.setText(QStringLiteral("Bob")); }, "|Bob", 1},
        {"texts in turn within a frame",
         [](PacedBox& p) {
             p.label.setText(QStringLiteral("Bob"));
             p.label.setText(QStringLiteral("Carol"));
         },
         "|Carol", 1},
        {"set and set back within a frame",
         [](PacedBox& p) {
             p.label.setText(QStringLiteral("Bob"));
             p.label.setText(QStringLiteral("Alice Example"));
         },
         "", 0},
        {"cleared and set back",
         [](PacedBox& p) {
             p.label.clear();
             p.label.setText(QStringLiteral("Alice Example"));
         },
         "", 0},
        {"set back after a frame",
         [](PacedBox& p) {
             p.label.setText(QStringLiteral("Bob"));
             p.aFrame();
             p.label.setText(QStringLiteral("Alice Example"));
         },
         "|Bob|Alice Example", 2},
        {"set back while the frame is asked for by another widget",
         [](PacedBox& p) {
             p.box.frame->update();
             p.label.setText(QStringLiteral("Bob"));
             p.label.setText(QStringLiteral("Alice Example"));
         },
         "", 1},
        {"the frame beneath repainted meanwhile",
         [](PacedBox& p) {
             p.label.setText(QStringLiteral("Bob"));
             p.box.frame->update();
         },
         "|Bob", 1},
        {"grabbed meanwhile, which paints a picture, not the window",
         [](PacedBox& p) {
             p.label.setText(QStringLiteral("Bob"));
             EXPECT_FALSE(p.box.frame->grab().isNull());
         },
         "|Bob|Bob", 1},
        {"grabbed and set back",
         [](PacedBox& p) {
             p.label.setText(QStringLiteral("Bob"));
             EXPECT_FALSE(p.box.frame->grab().isNull());
             p.label.setText(QStringLiteral("Alice Example"));
         },
         "|Bob", 0},
        {"shown again meanwhile, which paints the window at once",
         [](PacedBox& p) {
             p.label.setText(QStringLiteral("Bob"));
             p.box.frame->hide();
             p.box.frame->show();
             EXPECT_TRUE(QTest::qWaitForWindowExposed(p.box.frame.get()));
         },
         "|Bob", 1},
        {"moved meanwhile",
         [](PacedBox& p) {
             p.label.setText(QStringLiteral("Bob"));
             p.label.move(60, 30);
         },
         "|Bob", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PacedBox p;
        c.change(p);
        p.aFrame();
        p.aFrame();
        EXPECT_EQ(p.paints.texts, c.paints);
        EXPECT_EQ(p.frames, c.frames);
        // The window shows the label as a label with its text painted at once would.
        Box plain = box(false);
        plain.label->setGeometry(p.label.geometry());
        plain.label->setText(p.label.text());
        EXPECT_EQ(picture(*p.box.frame), picture(*plain.frame));
    }
}

}  // namespace
}  // namespace kestrin
