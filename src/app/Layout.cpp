#include <QFont>

#include "app/Accessibility.h"
#include "app/BackdropLabel.h"
#include "app/ElidedLabel.h"
#include "app/Fonts.h"
#include "app/Icon.h"
#include "app/Twips.h"
#include "app/frmMain.h"

namespace kestrin {

namespace {

QLabel* plainLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    // Caller-ID reaches these labels: never read it as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

void frmMain::buildLayout() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Answering Machine Kestrin"));
    setWindowIcon(kestrinIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(this, 4455), twipsToPixels(this, 2430));
    setFont(designFont());

    auto button = [this](const char* name, const QString& text, int l, int t, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        placeTwips(b, l, t, w, h);
        return b;
    };

    cmdSetup = button("cmdSetup", tr("Se&tup"), 120, 240, 735, 375);
    cmdOn = button("cmdOn", tr("&On"), 2640, 1920, 735, 375);

    // The trace of the last telephony event, in the window's own face: its words are longer than
    // its place, so it shows what fits and the whole text as its tool tip.
    lblTest = new ElidedLabel(this);
    lblTest->setTextFormat(Qt::PlainText);
    lblTest->setObjectName(QStringLiteral("lblTest"));
    placeTwips(lblTest, 0, 0, 975, 255);

    cmdRepeat = button("cmdRepeat", tr("&Repeat"), 960, 1920, 735, 375);
    cmdStop = button("cmdStop", tr("&Stop"), 1800, 1920, 735, 375);
    cmdPlay = button("cmdPlay", tr("&Play"), 120, 1920, 735, 375);
    cmdGreeting = button("cmdGreeting", tr("&Greeting"), 3480, 1920, 855, 375);

    Frame1 = new QGroupBox(tr("Message Information"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    placeTwips(Frame1, 960, 120, 3375, 1695);

    lblNumMsg = plainLabel(this, QStringLiteral("88"));
    lblNumMsg->setObjectName(QStringLiteral("lblNumMsg"));
    lblNumMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblNumMsg->setFont(fontOrSubstitute({QStringLiteral("Terminal"), QStringLiteral("Fixedsys"),
                                         QStringLiteral("DejaVu Sans Mono")},
                                        QFont::TypeWriter, 18, true));
    lblNumMsg->setAutoFillBackground(true);
    QPalette countColours = lblNumMsg->palette();
    countColours.setColor(QPalette::Window, QColor(0, 0, 0));
    countColours.setColor(QPalette::WindowText, QColor(192, 0, 0));
    lblNumMsg->setPalette(countColours);
    placeTwips(lblNumMsg, 120, 1320, 735, 495);

    Label1 = plainLabel(this, QString());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAutoFillBackground(true);
    Label1->setPalette(countColours);
    placeTwips(Label1, 120, 1200, 735, 135);

    auto frameLabel = [this](const char* name, const QString& text, int l, int t, int w, int h) {
        QLabel* lbl = plainLabel(Frame1, text);
        lbl->setObjectName(QLatin1String(name));
        placeTwips(lbl, l, t, w, h);
        return lbl;
    };
    Label2 = frameLabel("Label2", tr("Name"), 240, 360, 615, 255);
    Label3 = frameLabel("Label3", tr("Number"), 240, 840, 615, 255);
    Label4 = frameLabel("Label4", tr("Time"), 240, 1320, 615, 255);
    // The caller's labels change with every call: they keep the frame's look beneath them, so
    // that a new text repaints them alone, and their size is fixed, so that a new text does not
    // ask the frame to lay out its children again (an event and a pass over the frame each).
    auto callerLabel = [this](const char* name, int top) {
        auto* lbl = new BackdropLabel(Frame1);
        lbl->setTextFormat(Qt::PlainText);
        lbl->setObjectName(QLatin1String(name));
        placeTwips(lbl, 1200, top, 2055, 255);
        lbl->setFixedSize(lbl->size());
        return lbl;
    };
    lblName = callerLabel("lblName", 360);
    lblNumber = callerLabel("lblNumber", 840);
    lblTime = callerLabel("lblTime", 1320);

    tmrUpdate = new platform::desktop::Timer(this);
    tmrUpdate->setInterval(50);

    describeMainWindow(*this, *lblNumMsg,
                       {{lblName, Label2}, {lblNumber, Label3}, {lblTime, Label4}});

    setTabOrder(cmdSetup, cmdOn);
    setTabOrder(cmdOn, cmdRepeat);
    setTabOrder(cmdRepeat, cmdStop);
    setTabOrder(cmdStop, cmdPlay);
    setTabOrder(cmdPlay, cmdGreeting);
    cmdSetup->setFocus();
}

}  // namespace kestrin
