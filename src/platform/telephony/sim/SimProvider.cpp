/*
 * Simulates telephone lines and calls in memory, with failures a test can switch on. SimProvider
 * hands its event sink to every line, and calls raise their events through their line, so nothing
 * is reported before initialize() or after shutdown(). offerCall() asks the sink's gate first,
 * then lists and announces the call; the call stays listed until either side ends it. State is
 * changed before the matching event is raised, so a handler sees the new values. Calls hold a
 * plain reference to their line, which must outlive them.
 */
#include "platform/telephony/sim/SimProvider.h"

#include "platform/Error.h"
#include "platform/sound/virtual/VirtualBackend.h"
#include "platform/telephony/NotInService.h"

namespace platform::telephony {

namespace {
class SimTerminalSupport : public ITTerminalSupport {};

class SimCapabilities : public ITAddressCapabilities {
  public:
    explicit SimCapabilities(bool terminals) : terminals_(terminals) {}
    // Missing support is reported by throwing, not by a null result.
    std::shared_ptr<ITTerminalSupport> QueryTerminalSupport() override {
        if (!terminals_) throw Error(QStringLiteral("No such interface supported"));
        return std::make_shared<SimTerminalSupport>();
    }

  private:
    bool terminals_;
};
}  // namespace

// --- SimCall ---------------------------------------------------------------------------------

SimCall::SimCall(SimLine& line, std::optional<CallerId> id) : line_(line), id_(std::move(id)) {}

// Anything but CIS_CALLERIDNAME yields the number. A withheld caller-ID throws, while one
// delivered with empty fields returns them.
QString SimCall::CallInfoString(CALLINFO_STRING which) {
    if (!id_) throw Error(QStringLiteral("The line delivered no caller-ID for this call."));
    return which == CIS_CALLERIDNAME ? id_->name : id_->number;
}

std::shared_ptr<ITAddress> SimCall::Address() {
    return line_.shared_from_this();
}

void SimCall::Answer() {
    // The text is not cleared here, so Answer() keeps failing until the test empties it.
    if (!failAnswer.isEmpty()) throw Error(failAnswer);
    if (state_ != CS_OFFERING) throw Error(QStringLiteral("The call is not offering."));
    answered_ = true;
    setState(CS_CONNECTED);
}

// The code is stored before setState() raises the event. A second Disconnect() throws, unlike a
// second hangUp().
void SimCall::Disconnect(DISCONNECT_CODE code) {
    if (state_ == CS_DISCONNECTED) throw Error(QStringLiteral("The call is already gone."));
    disconnectCode_ = code;
    setState(CS_DISCONNECTED);
}

// Sets the state directly instead of through setState(), because a refused call was never listed
// and must raise no event.
void SimCall::refuse(DISCONNECT_CODE code) {
    refused_ = true;
    disconnectCode_ = code;
    state_ = CS_DISCONNECTED;
}

// Stores the mode for key() to compare; nothing is replayed from before detection was on.
void SimCall::DetectDigits(int32_t digitMode) {
    if (!failDetect.isEmpty()) throw Error(failDetect);
    if (state_ == CS_DISCONNECTED) throw Error(QStringLiteral("The call is already gone."));
    detectMode_ = digitMode;
}

void SimCall::GenerateDigits(const QString& digits, int32_t /*digitMode*/) {
    if (!failGenerate.isEmpty()) throw Error(failGenerate);
    if (state_ == CS_DISCONNECTED) throw Error(QStringLiteral("The call is already gone."));
    generated_ += digits;
}

// Replaces the whole caller-ID before raising the change, so a handler that asks CallInfoString()
// gets the new one.
void SimCall::deliverCallerId(const CallerId& id) {
    id_ = id;
    line_.raise(TE_CALLINFOCHANGE,
                std::make_shared<ITCallInfoChangeEvent>(shared_from_this(), CIC_CALLERID));
}

// Raises one event per character. The mode must equal LINEDIGITMODE_DTMF exactly, and digits
// pressed while detection is off are lost.
void SimCall::key(const QString& digits) {
    if (detectMode_ != LINEDIGITMODE_DTMF || state_ == CS_DISCONNECTED) return;
    for (QChar c : digits)
        line_.raise(TE_DIGITEVENT,
                    std::make_shared<ITDigitDetectionEvent>(
                        shared_from_this(), static_cast<unsigned char>(c.toLatin1())));
}

void SimCall::speak(std::vector<int16_t> samples) {
    if (auto in = line_.waveInDevice()) in->setSamples(std::move(samples));
}

// Leaves disconnectCode_ unset, which lets a test tell the caller's hang-up from the machine's
// Disconnect().
void SimCall::hangUp() {
    if (state_ == CS_DISCONNECTED) return;
    setState(CS_DISCONNECTED);
}

std::vector<int16_t> SimCall::heard() const {
    auto out = line_.waveOutDevice();
    return out ? out->played() : std::vector<int16_t>{};
}

void SimCall::setState(CALL_STATE s) {
    state_ = s;
    // Keeps the call alive to the end of this method, since removeCall() drops the line's own
    // reference. The event is raised while the call is still listed.
    auto self = shared_from_this();
    line_.raise(TE_CALLSTATE, std::make_shared<ITCallStateEvent>(self, s));
    if (s == CS_DISCONNECTED) line_.removeCall(this);
}

// --- SimLine ---------------------------------------------------------------------------------

SimLine::SimLine(SimLineConfig config, sound::VirtualBackend* audio)
    : config_(std::move(config)), audio_(audio) {
    // An id of 258 gives "WaveIn 2", as 258 & 0xFF is 2; waveDeviceId() still returns the full
    // 258.
    if (audio_ && config_.waveIn)
        in_ = audio_->addInput(QStringLiteral("WaveIn %1").arg(*config_.waveIn & 0xFF));
    if (audio_ && config_.waveOut)
        out_ = audio_->addOutput(QStringLiteral("WaveOut %1").arg(*config_.waveOut & 0xFF));
}

// The backend is held by plain pointer and used here, so it must outlive the line.
SimLine::~SimLine() {
    if (audio_ && in_) audio_->removeInput(in_);
    if (audio_ && out_) audio_->removeOutput(out_);
}

// Returns a snapshot: calls added or removed later do not change it.
std::shared_ptr<ITCollection<ITCallInfo>> SimLine::Calls() {
    std::vector<std::shared_ptr<ITCallInfo>> list(calls_.begin(), calls_.end());
    return std::make_shared<ITCollection<ITCallInfo>>(std::move(list));
}

std::shared_ptr<ITAddressCapabilities> SimLine::QueryAddressCapabilities() {
    if (config_.capabilitiesFail) throw Error(QStringLiteral("No such interface supported"));
    return std::make_shared<SimCapabilities>(config_.terminalSupport);
}

// A registration that fails outright is neither counted nor stored. One made while out of service
// is both before NotInService is thrown, so a caller that catches it is still registered.
void SimLine::setNotificationsRegistered(bool registered) {
    if (registered && config_.registrationFails)
        throw Error(QStringLiteral("The line cannot take voice calls."));
    ++(registered ? registrations_ : unregistrations_);
    registered_ = registered;
    if (registered && !outOfService_.isEmpty())
        throw NotInService(QStringLiteral("The line is not registered: %1").arg(outOfService_));
}

void SimLine::openLegacyLine() {
    if (config_.openFails) throw Error(QStringLiteral("The line cannot be opened."));
}

// The class name is matched without regard to case. A class whose id is not configured ends in the
// same error as an unknown one.
uint32_t SimLine::waveDeviceId(const QString& deviceClass) {
    const QString c = deviceClass.toLower();
    if (c == QLatin1String("wave/in") && config_.waveIn) return *config_.waveIn;
    if (c == QLatin1String("wave/out") && config_.waveOut) return *config_.waveOut;
    throw Error(QStringLiteral("No device of the class %1.").arg(deviceClass));
}

std::shared_ptr<SimCall> SimLine::offerCall(std::optional<CallerId> id) {
    // Copied out first, because `id` is moved into the call below. A withheld caller reaches the
    // gate with an empty number.
    const QString name = id ? id->name : QString();
    const QString number = id ? id->number : QString();
    auto call = std::make_shared<SimCall>(*this, std::move(id));
    if (sink_ && sink_->blocks(number)) {
        call->refuse(DC_REJECTED);
        sink_->refused({config_.name, name, number, RefusedCall::Reason::Blocked});
        return call;
    }
    // The call is reported as not taken, yet it is still listed and announced below.
    if (sink_ && !registered_)
        sink_->refused({config_.name, name, number, RefusedCall::Reason::NotTakingCalls});
    calls_.push_back(call);
    // heard() reads the line's one output, shared by successive calls, so it is cleared before the
    // call is announced.
    if (out_) out_->clearPlayed();
    raise(TE_CALLNOTIFICATION, std::make_shared<ITCallNotificationEvent>(call));
    return call;
}

void SimLine::setOutOfService(const QString& reason) {
    outOfService_ = reason;
    raise(TE_ADDRESS, std::make_shared<ITAddressEvent>(AE_STATE, shared_from_this()));
}

void SimLine::ring() {
    // Iterates over a copy, because a handler may end a call and so change calls_ through
    // removeCall().
    const std::vector<std::shared_ptr<SimCall>> calls = calls_;
    for (const auto& call : calls)
        if (call->CallState() == CS_OFFERING) ring(call);
}

void SimLine::ring(const std::shared_ptr<SimCall>& call) {
    raise(TE_ADDRESS, std::make_shared<ITAddressEvent>(AE_RINGING, shared_from_this(), call));
}

// Without a sink the event is dropped, not queued.
void SimLine::raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event) {
    if (sink_) sink_->raise(kind, std::move(event), shared_from_this());
}

void SimLine::removeCall(const SimCall* call) {
    std::erase_if(calls_, [call](const auto& c) { return c.get() == call; });
}

// --- SimProvider -----------------------------------------------------------------------------

std::shared_ptr<SimLine> SimProvider::addLine(SimLineConfig config) {
    auto line = std::make_shared<SimLine>(std::move(config), audio_);
    // The sink is null before initialize(), which attaches it later; a line added afterwards gets
    // it at once.
    line->attach(sink_);
    lines_.push_back(line);
    return line;
}

// Only the sink's address is kept, so it must live until shutdown().
void SimProvider::initialize(EventSink& sink) {
    sink_ = &sink;
    for (auto& l : lines_) l->attach(sink_);
}

// Lines and their calls are kept, only detached, so a later initialize() connects them again.
void SimProvider::shutdown() {
    for (auto& l : lines_) l->attach(nullptr);
    sink_ = nullptr;
}

std::vector<std::shared_ptr<ITAddress>> SimProvider::addresses() {
    return {lines_.begin(), lines_.end()};
}

}  // namespace platform::telephony
