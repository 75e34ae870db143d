#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTranslator>

#include "app/Settings.h"
#include "app/Translations.h"
#include "messages/MessageName.h"
#include "messages/MessageTime.h"
#include "platform/desktop/Settings.h"
#include "speech/Prompts.h"
#include "speech/Speech.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;
using platform::telephony::DC_NORMAL;
using platform::telephony::SimCall;
using Samples = std::vector<int16_t>;

// Outlives the machine, which the fixture holds.
struct SpeechHolder {
    std::unique_ptr<speech::Speech> made = std::make_unique<speech::Speech>();
};

// Remote playback with speech: messages of one second each at a tone of their own, named
// "<time>,Caller<i>,<i>.wav" for calls on a known Friday afternoon.
class Announcements : public SpeechHolder, public MachineFixture {
  protected:
    Announcements() { voice = made.get(); }
    void SetUp() override { useLineWithGreeting(); }

    frmMain& m() { return machine(); }

    // Named as the machine names a call at storedAt(i), in the locale of the moment.
    static QString nameOf(int i) {
        const QLocale locale;
        return MessageFileName(
            ReplaceTimeSeparators(locale.toString(storedAt(i), timeStampFormat(locale))),
            QStringLiteral("Caller%1").arg(i), QString::number(i));
    }
    QString path(int i) const { return messagesDir() + QLatin1Char('/') + nameOf(i); }
    static QDateTime storedAt(int i) { return QDateTime(QDate(2026, 12, 25), QTime(14, 5 + i)); }
    static Samples messageSound(int i) { return tone(1.0, 300 + 200 * i); }

    void store(int n) {
        for (int i = 0; i < n; ++i) {
            writeWav(path(i), messageSound(i));
            QFile f(path(i));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Its file's time is a day later, as for a file copied back in: the announcement
            // tells when the call came.
            ASSERT_TRUE(f.setFileTime(storedAt(i).addDays(1), QFileDevice::FileModificationTime));
        }
    }

    Samples said(const QString& text) {
        const speech::Speech::Sound s = voice->wait(text, 20s);
        EXPECT_EQ(s.state, speech::Speech::State::Ready) << text.toStdString();
        return s.pcm ? Samples(s.pcm->data(), s.pcm->data() + s.pcm->frames()) : Samples();
    }
    Samples countSaid(int n) {
        QString text = speech::prompts::messageCount(n);
        if (n > 0) text += QLatin1Char(' ') + speech::prompts::keys();
        return said(text);
    }
    Samples announced(int i) {
        return said(speech::prompts::announcement(
            i + 1, storedAt(i), QStringLiteral("Caller%1").arg(i), QString::number(i)));
    }

    // A caller who keyed the remote code during the greeting; what the line played before is
    // forgotten.
    std::shared_ptr<SimCall> remoteCaller() {
        setSetting(QStringLiteral("Secret"), QStringLiteral("77"));
        switchOn();
        auto call = ringingCall(5);
        advance(50);
        call->key(QStringLiteral("7"));
        settle();
        EXPECT_TRUE(voice->idle(20s));
        call->key(QStringLiteral("7"));
        settle();
        line->waveOutDevice()->clearPlayed();
        return call;
    }

    // Plays on in ticks, each once the speech asked for meanwhile is made.
    void play(int ms) {
        for (int t = 0; t < ms; t += 50) {
            ASSERT_TRUE(voice->idle(20s));
            advance(50);
        }
    }
    void playToTheHangUp(const std::shared_ptr<SimCall>& call) {
        for (int t = 0; t < 60000 && !call->disconnectCode(); t += 50) play(50);
        EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
    }
    const Samples& heard() const { return line->waveOutDevice()->played(); }
};

Samples joined(std::initializer_list<Samples> parts) {
    Samples all;
    for (const Samples& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(Announcements, TheCountEachMessageWithItsAnnouncementAndTheEndInOrder) {
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        store(n);
        auto call = remoteCaller();
        playToTheHangUp(call);
        Samples expected = countSaid(n);
        for (int i = 0; i < n; ++i) expected = joined({expected, announced(i), messageSound(i)});
        if (n > 0) expected = joined({expected, said(speech::prompts::endOfMessages())});
        // Sample for sample: nothing left out, added, doubled or out of place.
        EXPECT_TRUE(heard() == expected)
            << "heard " << heard().size() << ", expected " << expected.size();
        EXPECT_TRUE(messages().isEmpty());
        m().cmdOn->click();
    }
}

// A key during an announcement (or, for 9, during a message) acts within 100 ms: what follows
// it has begun by then.
TEST_F(Announcements, KeysCutInWithin100MsAndNineKeepsTheMessage) {
    enum Sound { Count, Announcement0, Message0 };
    struct Case {
        const char* key;
        Sound during;
        int next;  // what begins: -1 the count again, 0/1 the announcement of message 0/1,
                   // 10 message 0 itself, 99 nothing (the call ends)
        QStringList kept;
    } cases[] = {
        {"1", Count, 0, {}},
        {"2", Count, -1, {}},
        {"3", Count, 99, {nameOf(0), nameOf(1), nameOf(2)}},
        {"1", Announcement0, 10, {}},
        {"2", Announcement0, 0, {}},
        {"9", Announcement0, 1, {nameOf(0)}},
        {"9", Message0, 1, {nameOf(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " during " + std::to_string(c.during));
        QDir(messagesDir()).removeRecursively();
        QDir().mkpath(messagesDir());
        store(3);
        QSignalSpy keptSignal(&m(), &frmMain::messageKept);
        auto call = remoteCaller();
        size_t into = 300 * 8;  // samples into the sound the key cuts
        if (c.during >= Announcement0) into += countSaid(3).size();
        if (c.during == Message0) into += announced(0).size();
        for (int t = 0; heard().size() < into && t < 20000; t += 50) play(50);
        ASSERT_GE(heard().size(), into) << "the call ended before the key";
        const size_t cut = heard().size();

        call->key(QLatin1String(c.key));
        settle();
        ASSERT_TRUE(voice->idle(20s));
        advance(100);

        if (c.next == 99) {
            EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
            EXPECT_EQ(heard().size(), cut);
        } else {
            const Samples next = c.next == -1   ? countSaid(3)
                                 : c.next == 10 ? messageSound(0)
                                                : announced(c.next);
            ASSERT_GT(heard().size(), cut) << "nothing new within 100 ms";
            const Samples begun(heard().begin() + static_cast<ptrdiff_t>(cut), heard().end());
            ASSERT_LE(begun.size(), next.size());
            EXPECT_TRUE(std::equal(begun.begin(), begun.end(), next.begin()));
            playToTheHangUp(call);
        }
        EXPECT_EQ(messages(), c.kept);
        // The hook for heard marks hears of a message kept after it was heard, not before.
        EXPECT_EQ(keptSignal.size(), c.during == Message0 ? 1 : 0);
        if (!keptSignal.isEmpty()) {
            EXPECT_EQ(keptSignal[0][0].toString(), nameOf(0));
        }
        m().cmdOn->click();
    }
}

TEST_F(Announcements, AnnounceOffIsTheSilentPlaybackWithoutKeyNine) {
    platform::desktop::SaveSetting(settings::application, settings::additions,
                                   QStringLiteral("Announce"), QStringLiteral("0"));
    store(2);
    auto call = remoteCaller();
    play(500);
    call->key(QStringLiteral("9"));
    settle();
    playToTheHangUp(call);
    const Samples expected = joined({messageSound(0), messageSound(1)});
    EXPECT_TRUE(heard() == expected)
        << "heard " << heard().size() << ", expected " << expected.size();
    EXPECT_TRUE(messages().isEmpty()) << "9 is no key with announcements off";
}

// The texts a German owner hears, compared before they are made into sound.
// The program's German texts and formats while it lives.
struct German {
    German() {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        installTranslations();
    }
    ~German() {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QLocale::setDefault(saved);
    }
    const QLocale saved;
};

TEST_F(Announcements, AGermanOwnerHearsGerman) {
    const German german;
    store(1);
    auto call = remoteCaller();
    playToTheHangUp(call);
    const Samples expected = joined(
        {said(QStringLiteral("Sie haben eine Nachricht. Drücken Sie 1 für die nächste "
                             "Nachricht, 2 zum Wiederholen, 9 zum Behalten, 3 zum Beenden.")),
         said(QStringLiteral("Nachricht 1. Freitag, 25. Dezember, 14:05 Uhr, von Caller0, 0.")),
         messageSound(0), said(QStringLiteral("Ende der Nachrichten. Auf Wiederhören."))});
    EXPECT_TRUE(heard() == expected)
        << "heard " << heard().size() << ", expected " << expected.size();
}

// Without a voice, remote playback is today's silent order, and no message is lost.
class AnnouncementsUnavailable : public Announcements {
  protected:
    AnnouncementsUnavailable() {
        made = std::make_unique<speech::Speech>(speech::Speech::Options{8000, "no-such-voice"});
        voice = made.get();
    }
};

TEST_F(AnnouncementsUnavailable, PlaybackIsSilentAndComplete) {
    store(2);
    auto call = remoteCaller();
    playToTheHangUp(call);
    EXPECT_FALSE(voice->available());
    EXPECT_TRUE(heard() == joined({messageSound(0), messageSound(1)}));
    EXPECT_TRUE(messages().isEmpty());
}

}  // namespace
}  // namespace kestrin::test
