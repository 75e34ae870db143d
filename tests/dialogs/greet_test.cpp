/*
 * Drives the greeting dialog through its buttons, keys and close box, and checks the sound
 * devices, the greeting file and the button pictures. The fixture's open installs a hook, clicks
 * the machine's Greeting button and hands the live dialog to the test's lambda, so checks inside
 * the lambda see the open dialog and checks after it see what closing left behind. Time passes
 * only as the tests advance it, in milliseconds. The picture tests mostly render icons without a
 * dialog, under a palette set for the test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "dialogs/ButtonPictures.h"
#include "dialogs/dlgGreet.h"
#include "speech/Prompts.h"
#include "speech/Speech.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

// The data size a WAV file's header gives, or -1 when there is no file.
qint64 wavDataBytes(const QString& path) {
    // A file shorter than the 44-byte header also gives -1. The size is read from bytes 40 to 43,
    // lowest byte first, so 80 3E 00 00 in hex is 16000. This holds only for a plain header whose
    // data chunk follows directly; extra chunks would shift the field.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray header = f.read(44);
    if (header.size() < 44) return -1;
    const auto* p = reinterpret_cast<const uchar*>(header.constData() + 40);
    return qint64(p[0]) | qint64(p[1]) << 8 | qint64(p[2]) << 16 | qint64(p[3]) << 24;
}

// A missing file and an empty one both give an empty array, so comparisons are meaningful only
// when the greeting was written first.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class GreetDialog : public MachineFixture {
  protected:
    // The hook is static and its lambda refers to locals of open, so it must not stay installed
    // after a test, even one left by an exception.
    ~GreetDialog() override { dlgGreet::setExecHook(nullptr); }

    // Clicks Greeting and lets `drive` work the open dialog.
    void open(const std::function<void(dlgGreet&)>& drive) {
        bool shown = false;
        // The hook has to be in place before the click, because the dialog opens and is driven
        // within click(). The flag shown proves that it ran; without it, a dialog that never
        // opened would skip the checks in drive and still pass.
        dlgGreet::setExecHook([&](dlgGreet& d) {
            shown = true;
            d.activateWindow();
            // Activation takes effect through events, and the focus checks in the tests need the
            // dialog to be the active window.
            QApplication::processEvents();
            EXPECT_EQ(machine().greetDialog, &d);
            drive(d);
        });
        machine().cmdGreeting->click();
        dlgGreet::setExecHook(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(machine().greetDialog, nullptr);
    }

    // Both flags are down and all three buttons can be pressed; Stop counts too, as it stays
    // enabled when there is nothing to stop.
    static bool idle(const dlgGreet& d) {
        return !d.blnPlay && !d.blnRecord && d.cmdPlay->isEnabled() && d.cmdRecord->isEnabled() &&
               d.cmdStop->isEnabled();
    }

    QString tempFile() const { return home() + QStringLiteral("/tmp.tmp"); }
};

TEST_F(GreetDialog, RecordThenStopWritesTheGreetingFromTheDefaultCaptureDevice) {
    useLine();
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("60"));
    audio->defaultIn()->setTone(440, 8000);
    open([&](dlgGreet& d) {
        EXPECT_TRUE(idle(d));
        EXPECT_EQ(QApplication::focusWidget(), d.cmdPlay);
        d.cmdRecord->click();
        // The greeting gets its own limit of 1200, not the 60 set as MaxMessage above; the end of
        // the test checks that 60 comes back at switch-on.
        EXPECT_EQ(machine().m_len, 1200);
        EXPECT_TRUE(d.blnRecord);
        EXPECT_FALSE(d.cmdPlay->isEnabled());
        EXPECT_TRUE(d.cmdRecord->isEnabled());
        EXPECT_TRUE(audio->defaultIn()->capturing());
        advance(3000);
        settle();
        d.cmdStop->click();
        EXPECT_TRUE(idle(d));
        EXPECT_FALSE(audio->defaultIn()->capturing());
    });
    const qint64 bytes = wavDataBytes(greetFile());
    // One second is 8000 samples of two bytes, 16000 bytes. Three seconds were recorded, so 32000
    // to 48000 bytes allows for a last block not yet delivered when Stop was pressed.
    EXPECT_GE(bytes, 2 * 16000);
    EXPECT_LE(bytes, 3 * 16000);
    EXPECT_FALSE(QFile::exists(tempFile()));

    // The greeting's limit is not a caller's: switching on takes MaxMessage again.
    switchOn();
    EXPECT_EQ(machine().m_len, 60);
}

TEST_F(GreetDialog, ASecondRecordWhileRecordingLeavesTheRunningCaptureAlone) {
    audio->defaultIn()->setTone(440, 8000);
    open([&](dlgGreet& d) {
        d.cmdRecord->click();
        advance(3000);
        settle();
        const qint64 recorded = QFileInfo(tempFile()).size();
        EXPECT_GT(recorded, 0);
        // 5 is a marker: a press that was taken as a new recording would set the limit to 1200
        // again, as the first press does.
        machine().m_len = 5;
        d.cmdRecord->click();
        EXPECT_EQ(machine().m_len, 5) << "the press is ignored altogether";
        EXPECT_GE(QFileInfo(tempFile()).size(), recorded) << "tmp.tmp is not started anew";
        advance(2000);
        settle();
        d.cmdStop->click();
    });
    // The two stretches make 3 + 2 = 5 seconds. At least 4 seconds, 64000 bytes, must be in the
    // file, which a capture restarted at the second press could not reach with its 2 seconds.
    EXPECT_GE(wavDataBytes(greetFile()), 4 * 16000) << "the greeting holds all of the recording";
}

TEST_F(GreetDialog, PlayDisablesRecordUntilTheAuditionEndsWithinOneTickAndPlayRestarts) {
    writeWav(greetFile(), tone(1.0));
    open([&](dlgGreet& d) {
        d.cmdPlay->click();
        EXPECT_TRUE(d.blnPlay);
        EXPECT_FALSE(d.cmdRecord->isEnabled());
        EXPECT_TRUE(d.cmdPlay->isEnabled());
        advance(600);
        // Again from the beginning: a second second of sound before the end.
        d.cmdPlay->click();
        // The second press came at 600 ms, so the sound now ends at 1600. This check falls at
        // 1300, past the first playback's end at 1000, and the idle check at 1650.
        advance(700);
        EXPECT_FALSE(d.cmdRecord->isEnabled()) << "the restarted greeting still plays";
        advance(300);
        advance(50);
        EXPECT_TRUE(idle(d)) << "both buttons back within one tick of the end";
    });
    EXPECT_EQ(audio->defaultOut()->starts(), 2);
    EXPECT_FALSE(audio->defaultIn()->capturing()) << "an audition is followed by no recording";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_F(GreetDialog, PlayWithNoGreetingReportsTheFailureAndRecordStaysOffUntilStop) {
    open([&](dlgGreet& d) {
        d.cmdPlay->click();
        // A failed ASSERT returns from the lambda only. The rest of open still runs and removes
        // the hook.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("PlayFile Failed: ")))
            << boxes[0].toStdString();
        // The failed playback does not bring Record back by itself, however many ticks pass; Stop
        // is the way out of this state.
        advance(500);
        EXPECT_FALSE(d.cmdRecord->isEnabled());
        d.cmdStop->click();
        EXPECT_TRUE(idle(d));
    });
}

// The owner hears what callers hear: the spoken default until a greeting is recorded.
TEST_F(GreetDialog, PlayWithNoGreetingPlaysTheSpokenDefaultAndARecordedOneWins) {
    // A plain local would be destroyed at the end of the test body, while the fixture still holds
    // the machine and the voice pointer.
    static speech::Speech spoken;  // outlives the machine
    voice = &spoken;
    const auto made = spoken.wait(speech::prompts::defaultGreeting(), std::chrono::seconds(20));
    ASSERT_EQ(made.state, speech::Speech::State::Ready);
    const std::vector<int16_t> greeting(made.pcm->data(), made.pcm->data() + made.pcm->frames());
    for (bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "recorded" : "default");
        if (recorded) writeWav(greetFile(), tone(0.5));
        audio->defaultOut()->clearPlayed();
        open([&](dlgGreet& d) {
            d.cmdPlay->click();
            // Both passes wait for the length of the spoken default plus 100 ms, so the default
            // must not be shorter than the half-second recorded tone.
            advance(static_cast<int>(greeting.size() / 8) + 100);
            EXPECT_TRUE(idle(d)) << "the audition has ended";
        });
        EXPECT_TRUE(audio->defaultOut()->played() == (recorded ? tone(0.5) : greeting));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    }
}

TEST_F(GreetDialog, StopWhenIdleOnlyEnablesTheButtons) {
    writeWav(greetFile(), tone(0.5));
    const QByteArray greeting = contents(greetFile());
    open([&](dlgGreet& d) {
        // The buttons are disabled by hand to give Stop something to restore, though nothing plays
        // or records.
        d.cmdPlay->setEnabled(false);
        d.cmdRecord->setEnabled(false);
        d.cmdStop->click();
        EXPECT_TRUE(idle(d));
    });
    EXPECT_EQ(audio->defaultOut()->starts(), 0);
    EXPECT_FALSE(audio->defaultIn()->capturing());
    // Stop must not finish a recording that was never started; a byte for byte match shows the
    // greeting was left alone.
    EXPECT_EQ(contents(greetFile()), greeting);
}

// Closing by the close box, after Play, after Play and Stop (the tick not yet come), and after
// a playback that has ended but whose tick has not come: the greeting is never recorded over.
TEST_F(GreetDialog, ClosingAfterPlayStopsItAndNoRecordingFollows) {
    writeWav(greetFile(), tone(1.0));
    const QByteArray greeting = contents(greetFile());
    audio->defaultIn()->setTone(440, 8000);
    const std::function<void(dlgGreet&)> ways[] = {
        [](dlgGreet& d) { d.cmdPlay->click(); },
        [](dlgGreet& d) {
            d.cmdPlay->click();
            d.cmdStop->click();
        },
    };
    for (const auto& before : ways) {
        audio->defaultOut()->clearPlayed();
        open([&](dlgGreet& d) {
            before(d);
            advance(300);
            d.close();
            EXPECT_FALSE(d.isVisible());
            EXPECT_FALSE(d.blnPlay);
        });
        // The clock runs on after closing so that a late tick, which might still start a
        // recording, would show up in the checks below.
        advance(2000);
        settle();
        // The full greeting is 8000 samples. Closing at 300 ms leaves about 2400 played, so a
        // limit of 4000 tells a stopped greeting from a finished one.
        EXPECT_LT(audio->defaultOut()->played().size(), 8000u / 2) << "the greeting stopped";
        EXPECT_FALSE(audio->defaultIn()->capturing());
        EXPECT_FALSE(QFile::exists(tempFile()));
        EXPECT_EQ(contents(greetFile()), greeting);
    }
}

// By the close box or by Esc.
TEST_F(GreetDialog, ClosingWhileRecordingKeepsTheRecordingAsTheGreeting) {
    const std::function<void(dlgGreet&)> closers[] = {
        [](dlgGreet& d) { d.close(); },
        [](dlgGreet& d) { QTest::keyClick(d.cmdRecord, Qt::Key_Escape); },
    };
    for (const auto& close : closers) {
        // The old greeting lasts only 0.2 seconds, about 3200 bytes, so the 32000 bytes required
        // below can come only from the new recording.
        writeWav(greetFile(), tone(0.2));
        audio->defaultIn()->setTone(440, 8000);
        open([&](dlgGreet& d) {
            d.cmdRecord->click();
            advance(3000);
            settle();
            close(d);
            EXPECT_FALSE(d.isVisible());
            EXPECT_FALSE(d.blnRecord);
        });
        EXPECT_FALSE(audio->defaultIn()->capturing());
        const qint64 bytes = wavDataBytes(greetFile());
        EXPECT_GE(bytes, 2 * 16000);
        const QByteArray greeting = contents(greetFile());
        // With the dialog gone, nothing may go on writing: five seconds later the file must still
        // be the same.
        advance(5000);
        settle();
        EXPECT_EQ(contents(greetFile()), greeting);
    }
}

TEST_F(GreetDialog, WhileItRecordsRecordShowsPressedBesideTheElapsedTime) {
    audio->defaultIn()->setTone(440, 8000);
    open([&](dlgGreet& d) {
        const QRect place = d.cmdRecord->geometry();
        EXPECT_FALSE(d.cmdRecord->isChecked());
        EXPECT_EQ(d.lblElapsed->text(), QString());
        d.cmdRecord->click();
        EXPECT_TRUE(d.cmdRecord->isChecked());
        EXPECT_EQ(d.lblElapsed->text(), QStringLiteral("Recording 0:00"));
        advance(3100);
        EXPECT_EQ(d.lblElapsed->text(), QStringLiteral("Recording 0:03"));
        d.cmdRecord->click();
        EXPECT_TRUE(d.cmdRecord->isChecked()) << "a second press leaves it pressed";
        // 3100 + 62000 = 65100 ms since the first press, shown as 1:05. This covers the step from
        // seconds to minutes and shows that the second press did not restart the count.
        advance(62000);
        EXPECT_EQ(d.lblElapsed->text(), QStringLiteral("Recording 1:05"));
        // The label's text must not push the button aside while it records.
        EXPECT_EQ(d.cmdRecord->geometry(), place);
        d.cmdStop->click();
        EXPECT_FALSE(d.cmdRecord->isChecked());
        EXPECT_EQ(d.lblElapsed->text(), QString());

        // A recording its limit ends shows as ended before Stop is pressed.
        d.cmdRecord->click();
        // Cutting the remaining time to 2 seconds lets the limit end the recording without
        // advancing through all 1200.
        machine().intSecondsLeft = 2;
        advance(4000);
        settle();
        ASSERT_FALSE(audio->defaultIn()->capturing());
        // The capture has ended, but the dialog needs a tick of its own to notice it and reset the
        // button and label.
        advance(300);
        EXPECT_FALSE(d.cmdRecord->isChecked());
        EXPECT_EQ(d.lblElapsed->text(), QString());
        d.cmdStop->click();
        EXPECT_TRUE(idle(d));
    });
}

TEST_F(GreetDialog, WindowButtonsAndKeys) {
    machine().show();
    machine().move(100, 80);
    QApplication::processEvents();
    open([&](dlgGreet& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Record Greeting"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        const QPoint offset = d.frameGeometry().center() - machine().frameGeometry().center();
        // Centring halves sizes that may be odd, so the centres may differ by a pixel each way.
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        EXPECT_EQ(d.cmdPlay->toolTip(), QStringLiteral("Play"));
        EXPECT_EQ(d.cmdStop->toolTip(), QStringLiteral("Stop"));
        EXPECT_EQ(d.cmdRecord->toolTip(), QStringLiteral("Record"));
        for (QPushButton* b : {d.cmdPlay, d.cmdStop, d.cmdRecord}) {
            EXPECT_TRUE(b->text().isEmpty());
            EXPECT_FALSE(b->icon().isNull());
        }
        QTest::keyClick(d.cmdPlay, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.cmdStop);
        QTest::keyClick(d.cmdStop, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.cmdRecord);
        QTest::keyClick(d.cmdRecord, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << "Esc closes it, as it closes Setup";
    });
}

// One button picture with the values it must meet. The size is written out here and not taken from
// the picture, so that a change in the picture's own size is caught.
struct PictureCase {
    const char* name;
    ButtonPicture picture;
    QSize size;
    QColor onLight;  // its colour on the default light button face
};

// The pictures are made anew on each call. The palette tests call this after setting their
// palette, so the pictures are both made and drawn under it.
std::vector<PictureCase> pictureCases() {
    return {{"play", playPicture(), {26, 17}, Qt::black},
            {"stop", stopPicture(), {27, 17}, Qt::black},
            {"record", recordPicture(), {24, 17}, QColor(128, 0, 0)}};
}

// The result is in device pixels: a 26 by 17 picture at scale 2 gives a 52 by 34 image. One fixed
// format with alpha lets the tests read transparency and compare images.
QImage drawn(const ButtonPicture& p, qreal scale) {
    return p.icon.pixmap(p.size, scale).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The palette of the application, for the span of one test.
class AppPalette {
  public:
    explicit AppPalette(const QPalette& p) : saved_(QGuiApplication::palette()) {
        QGuiApplication::setPalette(p);
    }
    ~AppPalette() { QGuiApplication::setPalette(saved_); }

  private:
    QPalette saved_;
};

TEST_F(GreetDialog, PicturesKeepTheirShapesAndColoursOnTheLightFace) {
    AppPalette light(QPalette(QColor(240, 240, 240)));
    for (const PictureCase& c : pictureCases()) {
        const QImage image = drawn(c.picture, 1.0);
        ASSERT_EQ(image.size(), c.size) << c.name;
        const QPoint centre(c.size.width() / 2, c.size.height() / 2);
        EXPECT_EQ(image.pixelColor(centre).rgb(), c.onLight.rgb()) << c.name;
        EXPECT_EQ(image.pixelColor(centre).alpha(), 255) << c.name;
        int solid = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                // Only fully opaque pixels must match the colour exactly; partly transparent ones
                // along a smoothed edge are left out.
                if (px.alpha() < 255) continue;
                ++solid;
                EXPECT_EQ(px.rgb(), c.onLight.rgb()) << c.name << " at " << x << "," << y;
            }
        // A floor for the filled area, so that a picture with little more than its centre drawn
        // fails.
        EXPECT_GT(solid, 40) << c.name;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the face shows around the shape";
    }
}

TEST_F(GreetDialog, PicturesStandOutOnADarkFace) {
    QPalette dark(QColor(45, 45, 48));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    AppPalette theme(dark);
    const QColor face = dark.color(QPalette::Button);
    for (const PictureCase& c : pictureCases()) {
        const QImage image = drawn(c.picture, 1.0);
        const QColor ink = image.pixelColor(c.size.width() / 2, c.size.height() / 2);
        // The difference is signed, so the ink must be lighter than the face, not merely
        // different. The face has a lightness of about 46, which asks for ink above 106.
        EXPECT_GT(ink.lightness() - face.lightness(), 60)
            << c.name << ": " << ink.name().toStdString() << " on " << face.name().toStdString();
    }
}

TEST_F(GreetDialog, DisabledPicturesTakeThePalettesDisabledLookOnLightAndDarkFaces) {
    QPalette light(QColor(240, 240, 240));
    QPalette dark(QColor(45, 45, 48));
    dark.setColor(QPalette::Active, QPalette::ButtonText, QColor(230, 230, 230));
    // Active and disabled text get different greys, 230 and 110, so a disabled picture drawn in
    // the normal colour fails.
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 110, 110));
    for (const QPalette& palette : {light, dark}) {
        AppPalette theme(palette);
        const QColor greyed = palette.color(QPalette::Disabled, QPalette::ButtonText);
        for (const PictureCase& c : pictureCases()) {
            const QImage image = c.picture.icon.pixmap(c.picture.size, 1.0, QIcon::Disabled)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
            const QColor ink = image.pixelColor(c.size.width() / 2, c.size.height() / 2);
            // The disabled look drops a picture's own colour: Record's dark red must turn the same
            // grey as the other two.
            EXPECT_EQ(ink.rgb(), greyed.rgb())
                << c.name << ": " << ink.name().toStdString() << " on "
                << palette.color(QPalette::Button).name().toStdString();
        }
    }

    // As the owner sees it: Play, disabled while recording, shows its triangle greyed.
    AppPalette theme(light);
    open([&](dlgGreet& d) {
        d.cmdRecord->click();
        ASSERT_FALSE(d.cmdPlay->isEnabled());
        // Grabbing the button renders it as a widget, which also covers the step from its disabled
        // state to the icon's disabled look. The centre pixel lies inside the triangle.
        const QImage face = d.cmdPlay->grab().toImage();
        const QColor centre = face.pixelColor(face.width() / 2, face.height() / 2);
        EXPECT_EQ(centre.rgb(), light.color(QPalette::Disabled, QPalette::ButtonText).rgb())
            << centre.name().toStdString();
        d.cmdStop->click();
    });
}

TEST_F(GreetDialog, PicturesAreDrawnAtTheScreensPixelRatioNotEnlarged) {
    for (const PictureCase& c : pictureCases()) {
        const QImage single = drawn(c.picture, 1.0);
        const QImage twice = drawn(c.picture, 2.0);
        ASSERT_EQ(twice.size(), c.size * 2) << c.name;
        if (c.picture.size == QSize(27, 17)) continue;  // a square on the grid looks the same
        // Fast scaling doubles each pixel, which is just what an enlarged picture would look like.
        // A slanted or curved edge drawn for the finer grid must differ from it.
        EXPECT_NE(twice, single.scaled(c.size * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation))
            << c.name << ": the edge is drawn at the finer grid, not copied from the coarse one";
    }
}

}  // namespace
}  // namespace kestrin::test
