/*
 * Asks a modem what it can do by sending AT commands one at a time and waiting for a final answer.
 * Dialogue keeps the bytes received and cuts them into lines; ask() gathers those before OK or
 * ERROR as the reply, or returns nothing at the deadline. probeModem goes from reset and echo off
 * through identity, voice mode and caller ID to the compressions, and notes in the report what
 * rules the modem out. Trouble with the port arrives as an Error and ends up there too.
 */
#include "platform/telephony/modem/ModemProbe.h"

#include <poll.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/Error.h"
#include "platform/telephony/modem/SerialPort.h"
#include "platform/telephony/modem/VoiceFormat.h"

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::ModemProbe)
};

using Clock = std::chrono::steady_clock;

struct Reply {
    QString final;
    QStringList info;
    bool ok() const { return final == QLatin1String("OK"); }
};

// One question and its answer at a time, as a terminal program asks.
class Dialogue {
  public:
    Dialogue(SerialPort& port, int timeoutMs) : port_(port), timeoutMs_(timeoutMs) {}

    // Nothing when the modem gives no final answer in time.
    std::optional<Reply> ask(const QString& command) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
        port_.write(command.toStdString() + "\r", deadline);
        Reply reply;
        for (;;) {
            // "\r\nOK\r\n" gives two blank lines, then OK; the last "\n" stays in in_ and the next
            // question skips it as blank.
            for (size_t end; (end = in_.find_first_of("\r\n")) != std::string::npos;) {
                const QString l =
                    QString::fromLatin1(in_.data(), static_cast<qsizetype>(end)).trimmed();
                in_.erase(0, end + 1);
                // The command itself may come back until ATE0 takes effect, and RING may come in
                // between when someone calls.
                if (l.isEmpty() || l == command || l == QLatin1String("RING")) continue;
                if (l == QLatin1String("OK") || l == QLatin1String("ERROR")) {
                    reply.final = l;
                    return reply;
                }
                reply.info << l;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            struct pollfd p {
                port_.fd(), POLLIN, 0
            };
            // A poll that times out or is interrupted goes round to the deadline test above.
            if (::poll(&p, 1, static_cast<int>(left.count())) > 0 && !port_.read(in_))
                throw Error(Text::tr("the modem went away"));
        }
    }

  private:
    SerialPort& port_;
    int timeoutMs_;
    std::string in_;
};

// "0,1,8" splits into 0, 1 and 8, so class 8 is found, while 80 or 1.8 does not count.
bool listsVoice(const QStringList& info) {
    static const QRegularExpression separators(QStringLiteral("[^0-9.]+"));
    for (const QString& l : info)
        for (const QString& c : l.split(separators, Qt::SkipEmptyParts))
            if (c == QLatin1String("8") || c == QLatin1String("8.0")) return true;
    return false;
}

}  // namespace

ModemReport probeModem(const QString& device, int answerTimeoutMs) {
    ModemReport r;
    std::unique_ptr<SerialPort> port;
    try {
        port = std::make_unique<SerialPort>(device);
        Dialogue d(*port, answerTimeoutMs);
        const auto noAnswer = [&] {
            return Text::tr("the modem at %1 does not answer").arg(device);
        };
        // ERROR counts as an answer here; ask() comes back empty on silence alone.
        if (!d.ask(QStringLiteral("ATZ")) || !d.ask(QStringLiteral("ATE0"))) {
            r.problem = noAnswer();
            return r;
        }
        QStringList identity;
        for (const char* c : {"AT+GMI", "AT+GMM"})
            if (auto a = d.ask(QLatin1String(c)); a && a->ok()) identity << a->info;
        r.model = identity.join(QLatin1Char(' '));
        const auto classes = d.ask(QStringLiteral("AT+FCLASS=?"));
        r.voice = classes && classes->ok() && listsVoice(classes->info);
        if (r.voice) {
            // Being listed is not enough: the modem must also enter class 8, and the questions on
            // caller ID and compressions are asked there.
            const auto eight = d.ask(QStringLiteral("AT+FCLASS=8"));
            r.voice = eight && eight->ok();
        }
        if (!r.voice) {
            r.problem = Text::tr("the modem at %1 has no voice mode").arg(device);
            return r;
        }
        // Either command will do: the first one answered with OK settles it.
        for (const char* c : {"AT+VCID=1", "AT#CID=1"})
            if (auto a = d.ask(QLatin1String(c)); a && a->ok()) {
                r.callerId = true;
                break;
            }
        // No list, or none that chooseCompression takes, leaves the name empty, which is the
        // problem reported below.
        if (auto list = d.ask(QStringLiteral("AT+VSM=?")); list && list->ok()) {
            r.compressions = list->info;
            if (auto chosen = chooseCompression(list->info)) r.compression = chosen->name;
        }
        if (r.compression.isEmpty())
            r.problem = Text::tr(
                            "the modem at %1 offers no voice compression at 8000 Hz that "
                            "Kestrin can use")
                            .arg(device);
        // Back to data mode, as the next program expects to find it.
        d.ask(QStringLiteral("AT+FCLASS=0"));
    } catch (const Error& e) {
        r.problem = e.description();
    }
    return r;
}

// absoluteFilePath keeps the by-id links as they are, so a modem may be listed by its link and
// again by its node. QDir::System is what lets device nodes through; a missing folder adds
// nothing.
QStringList modemDevices() {
    QStringList out;
    for (const QFileInfo& f : QDir(QStringLiteral("/dev/serial/by-id")).entryInfoList(QDir::System))
        out << f.absoluteFilePath();
    for (const QFileInfo& f :
         QDir(QStringLiteral("/dev"))
             .entryInfoList({QStringLiteral("ttyACM*"), QStringLiteral("ttyUSB*")}, QDir::System,
                            QDir::Name))
        out << f.absoluteFilePath();
    return out;
}

}  // namespace platform::telephony::modem
