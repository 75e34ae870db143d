#include <QCoreApplication>
#include <QElapsedTimer>
#include <limits>
#include <optional>

#include "app/Conversions.h"
#include "app/frmMain.h"
#include "calls/BufferStatus.h"
#include "messages/MessageName.h"
#include "messages/MessageStore.h"

namespace kestrin {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::TapiEvents)
};
}  // namespace

using namespace platform::telephony;

namespace {

// Before access is granted the trace shows that a digit came, never which one.
const QString maskCharacter = QString(QChar(0x2022));

// How long the remote-code match waits for the greeting to report that it stopped. A buffer
// stops at once on every device we know; the bound only keeps a device that never reports
// it from freezing the window.
constexpr qint64 stopWaitMs = 500;

bool sameCall(const std::shared_ptr<platform::telephony::Call>& call,
              const std::shared_ptr<ITCallInfo>& current) {
    return call && current && std::static_pointer_cast<ITCallInfo>(call) == current;
}

struct NamedCaller {
    QString name, number;
};

// The caller as the line names them, shown inert; nothing from a line without caller-ID (or
// none yet). Both texts or neither, so that labels never show half of one caller.
std::optional<NamedCaller> namedCaller(ITCallInfo& call) {
    try {
        const QString number = call.CallInfoString(CIS_CALLERIDNUMBER);
        const QString name = call.CallInfoString(CIS_CALLERIDNAME);
        return NamedCaller{InertCallerText(name), InertCallerText(number)};
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

void onRinging(frmMain& m, const ITAddressEvent& e) {
    if (e.Event() != AE_RINGING) return;
    // Only the current call's own rings bring its answer nearer: rings of other calls (a
    // rejected second caller, a flood of INVITEs) must not make the machine pick up early.
    if (!sameCall(e.Call(), m.objCall) || m.objCall->CallState() != CS_OFFERING) return;
    m.ShowCallerInfo(m.objCall);
    if (m.intRings < std::numeric_limits<int16_t>::max()) ++m.intRings;
    // Toll saver: with a message waiting the machine answers early, so that an owner calling
    // in knows from a late answer that nothing is waiting and can hang up before it costs.
    // The store follows the folder, so no ring lists it again; a call that comes before its
    // first listing is in looks at the folder only up to its first message.
    MessageStore& store = m.messageStore();
    if (store.listed()) store.sync();
    const int16_t threshold = store.anyWaiting() ? m.intTollSaver : m.intNumRings;
    if (m.intRings >= threshold) {
        m.blnAnswer = true;
        m.tmrUpdate->setEnabled(true);
    }
}

void onNewCall(frmMain& m, const ITCallNotificationEvent& e) {
    const std::shared_ptr<Call> call = e.Call();
    if (!call) return;
    if (m.objCall) {
        // The labels name the current call's message: a rejected caller never changes them.
        try {
            call->Disconnect(DC_REJECTED);
        } catch (const platform::Error&) {
            // A second call that is already gone needs no rejecting.
        }
        m.CallNotServed(call, history::Outcome::Busy, QStringLiteral("turned away busy"));
        return;
    }
    // A caller who hung up before we got here leaves nothing to serve, only a row of the history;
    // taking the dead call as current would make the machine reject every later call.
    if (call->CallState() == CS_DISCONNECTED) {
        m.CallNotServed(call, history::Outcome::NoMessage, QStringLiteral("not answered"));
        return;
    }
    // Current before the yield below: a call whose notification runs during the yield finds
    // this one serving and is the one rejected, so the first caller to arrive is served.
    m.objCall = call;
    m.objMediaControl = call;
    m.CallOffered(call);
    // The yield delivers what came meanwhile; the labels are painted with the window's next
    // frame, not in it. A line that names its caller with the offer (SIP) has them shown at
    // once, so they are painted once; one whose caller-ID comes later (a modem's, between the
    // rings) shows UNKNOWN until it comes.
    const std::optional<NamedCaller> caller = namedCaller(*call);
    m.lblName->setText(caller ? caller->name : QStringLiteral("UNKNOWN"));
    m.lblNumber->setText(caller ? caller->number : QStringLiteral("UNKNOWN"));
    m.lblTime->setText(m.GetTimeStamp());
    DoEvents();
    // Its disconnect, if it came during the yield, has hung it up already.
    if (!sameCall(call, m.objCall)) return;
    if (call->CallState() == CS_DISCONNECTED) {
        m.HangUp();
        return;
    }
    m.ShowCallerInfo(call);
}

void onCallState(frmMain& m, const ITCallStateEvent& e) {
    // The trace's last word, set once: a text set and replaced at once would still repaint the
    // trace and what it overlaps (the Setup button and the frame) for nothing shown.
    const bool disconnected = e.State() == CS_DISCONNECTED;
    m.lblTest->setText(disconnected ? QStringLiteral("CS_DISCONNECTED")
                                    : QStringLiteral("TE_CALLSTATE"));
    if (!disconnected) return;
    // Only the current call's end ends what the machine does; the disconnect of a rejected
    // second call must leave the first call and its recording alone.
    if (!sameCall(e.Call(), m.objCall)) return;
    if (!m.stream.dsCapture)
        m.HangUp();
    else
        m.StopRecording();
}

void onCallInfoChange(frmMain& m, const ITCallInfoChangeEvent& e) {
    // Late caller-ID of a rejected call must not rename the current call's message.
    if (e.Cause() == CIC_CALLERID && sameCall(e.Call(), m.objCall)) m.ShowCallerInfo(m.objCall);
}

void grantAccess(frmMain& m) {
    m.blnRemote = true;
    if (m.dsBuffer) {
        try {
            m.dsBuffer->Stop();
        } catch (const platform::Error&) {
            // The wait below finds out whether it stopped anyway.
        }
        QElapsedTimer waited;
        waited.start();
        while (bufferPlaying(m.dsBuffer) && waited.elapsed() < stopWaitMs) DoEvents();
        // The caller may have hung up while we waited: then there is nobody to play to.
        if (!m.blnRemote) return;
    }
    m.cmdPlay_Click();
}

void onDigit(frmMain& m, const ITDigitDetectionEvent& e) {
    const QString s = QString(QChar::fromLatin1(static_cast<char>(e.Digit())));
    m.lblTest->setText(Text::tr("DTMF Event: ") + (m.blnRemote ? s : maskCharacter));
    if (m.blnRemote) {
        m.RemoteKey(s);
        return;
    }
    if (!m.intSecret) return;
    // The first texts of the playback are made while the rest of the code is keyed.
    if (m.intKeyed == 0) m.PrepareAnnouncements();
    if (m.KeyRemoteDigit(s)) grantAccess(m);
}

}  // namespace

void frmMain::Event(TAPI_EVENT tapiEvent, std::shared_ptr<ITTapiEventObject> event) {
    gobjTapiWithEvents_Event(tapiEvent, std::move(event));
    emit stateChanged();
}

void frmMain::gobjTapiWithEvents_Event(TAPI_EVENT tapiEvent,
                                       std::shared_ptr<ITTapiEventObject> event) {
    // Held for the whole handler: the yields inside may let the provider drop its own reference.
    const std::shared_ptr<ITTapiEventObject> held = std::move(event);
    switch (tapiEvent) {
        case TE_ADDRESS:
            if (auto e = std::dynamic_pointer_cast<ITAddressEvent>(held)) {
                if (e->Event() == AE_STATE)
                    AddressStateChanged(e->Address());
                else
                    onRinging(*this, *e);
            }
            break;
        case TE_CALLNOTIFICATION:
            if (auto e = std::dynamic_pointer_cast<ITCallNotificationEvent>(held))
                onNewCall(*this, *e);
            break;
        case TE_CALLSTATE:
            if (auto e = std::dynamic_pointer_cast<ITCallStateEvent>(held)) onCallState(*this, *e);
            break;
        case TE_CALLINFOCHANGE:
            if (auto e = std::dynamic_pointer_cast<ITCallInfoChangeEvent>(held))
                onCallInfoChange(*this, *e);
            break;
        case TE_DIGITEVENT:
            if (auto e = std::dynamic_pointer_cast<ITDigitDetectionEvent>(held)) onDigit(*this, *e);
            break;
        default:
            break;
    }
}

void frmMain::ShowCallerInfo(const std::shared_ptr<ITCallInfo>& call) {
    if (!call) return;
    // A line without caller-ID leaves the labels as they were.
    if (const std::optional<NamedCaller> caller = namedCaller(*call)) {
        lblNumber->setText(caller->number);
        lblName->setText(caller->name);
    }
}

}  // namespace kestrin
