// The caller's labels of the main window paint the frame's look beneath them themselves: the
// window looks as it does with plain labels, also after the label moves or the frame's look
// changes, and a new text repaints the label alone, not the frame.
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

}  // namespace
}  // namespace kestrin
