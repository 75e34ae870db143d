// What a screen reader finds in the windows: every control has a name that says what it is, and
// the values read with their captions, whatever the machine writes into them later.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "app/frmMain.h"
#include "dialogs/dlgGreet.h"
#include "dialogs/dlgSetup.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

QString spokenName(QObject* control) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

QAccessible::Role role(QObject* control) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    return a ? a->role() : QAccessible::NoRole;
}

class Accessibility : public MachineFixture {};

TEST_F(Accessibility, MainWindowReadsAsAWindowWithNamedControlsAndCaptionedValues) {
    frmMain& m = machine();
    EXPECT_EQ(role(&m), QAccessible::Window);
    EXPECT_EQ(spokenName(&m), QStringLiteral("Answering Machine Kestrin"));

    struct Case {
        QObject* control;
        const char* name;
    } buttons[] = {{m.cmdSetup, "Setup"},   {m.cmdOn, "On"},     {m.cmdPlay, "Play"},
                   {m.cmdRepeat, "Repeat"}, {m.cmdStop, "Stop"}, {m.cmdGreeting, "Greeting"}};
    for (const Case& c : buttons) EXPECT_EQ(spokenName(c.control), QLatin1String(c.name));

    m.lblNumMsg->setText(QStringLiteral("2"));
    EXPECT_EQ(spokenName(m.lblNumMsg), QStringLiteral("2 messages waiting"));
    m.lblNumMsg->setText(QStringLiteral("1"));
    EXPECT_EQ(spokenName(m.lblNumMsg), QStringLiteral("1 message waiting"));

    EXPECT_EQ(spokenName(m.lblName), QStringLiteral("Name")) << "an empty value reads its caption";
    m.lblName->setText(QStringLiteral("Alice Example"));
    m.lblNumber->setText(QStringLiteral("5551234"));
    m.lblTime->setText(QStringLiteral("22 Dec 2026 09:15:00"));
    EXPECT_EQ(spokenName(m.lblName), QStringLiteral("Name: Alice Example"));
    EXPECT_EQ(spokenName(m.lblNumber), QStringLiteral("Number: 5551234"));
    EXPECT_EQ(spokenName(m.lblTime), QStringLiteral("Time: 22 Dec 2026 09:15:00"));
}

TEST_F(Accessibility, DialogControlsSayWhatTheyDo) {
    addLine();
    dlgGreet greet(machine());
    EXPECT_EQ(spokenName(greet.cmdPlay), QStringLiteral("Play greeting"));
    EXPECT_EQ(spokenName(greet.cmdStop), QStringLiteral("Stop"));
    EXPECT_EQ(spokenName(greet.cmdRecord), QStringLiteral("Record greeting"));

    dlgSetup setup(machine());
    // On Linux a combo box reads its current line as its name; its label says what it is.
    QStringList labels;
    for (const auto& [label, relation] :
         QAccessible::queryAccessibleInterface(setup.cmbDevice)->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{QStringLiteral("Telephone line")});
    EXPECT_EQ(spokenName(setup.txtLen), QStringLiteral("Max. Message Length:"))
        << "a box is named by its label";
    EXPECT_EQ(spokenName(setup.txtSecret), QStringLiteral("Remote Code:"));
}

// The trace label keeps the words the machine writes, shown in the window's face: what does not
// fit ends in an ellipsis and the whole text is the tool tip.
TEST_F(Accessibility, TraceLabelShowsWhatFitsAndTheWholeTextAsItsToolTip) {
    frmMain& m = machine();
    m.show();
    EXPECT_NE(m.lblTest->font().styleHint(), QFont::Serif);
    EXPECT_GE(m.lblTest->font().pointSizeF(), 8);
    m.lblTest->setText(QStringLiteral("CS_DISCONNECTED"));
    m.lblTest->grab();
    EXPECT_EQ(m.lblTest->text(), QStringLiteral("CS_DISCONNECTED"));
    const bool fits = m.lblTest->fontMetrics().horizontalAdvance(m.lblTest->text()) <=
                      m.lblTest->contentsRect().width();
    EXPECT_EQ(m.lblTest->toolTip(), fits ? QString() : m.lblTest->text());
    m.lblTest->setText(QStringLiteral("1"));
    m.lblTest->grab();
    EXPECT_EQ(m.lblTest->toolTip(), QString()) << "a text that fits needs no tool tip";
}

TEST_F(Accessibility, GreetingWindowIsWideEnoughForItsTitle) {
    dlgGreet greet(machine());
    EXPECT_GE(greet.width(),
              QFontMetrics(QApplication::font()).horizontalAdvance(greet.windowTitle()) + 64);
}

}  // namespace
}  // namespace kestrin::test
