#pragma once

#include <QString>

namespace platform::telephony {

// A call that the telephony service turned away before any application saw it.
struct RefusedCall {
    enum class Reason {
        Blocked,         // the gate refuses the caller
        NotTakingCalls,  // no application was registered for the line's calls
    };
    QString line;
    QString name;    // the caller-ID as the line delivered it ("" where none came)
    QString number;  // "" where the caller withheld it
    Reason reason = Reason::NotTakingCalls;
};

// The owner's say in which calls reach the machine at all: asked for each new call, before it
// is offered to anyone, and told of each call refused. A blocked call is answered as refused by
// the line itself (603 Decline on a SIP line), so the machine never sees it.
//
// Any thread (the providers ask from their own): blocks() answers from memory at once, and
// refused() only hands the report on.
class CallGate {
  public:
    virtual ~CallGate() = default;
    // `number` is "" for a caller who withheld it.
    virtual bool blocks(const QString& number) const = 0;
    // Whether any caller may be blocked at all: a line whose caller-ID comes only after its
    // first ring (a landline) offers its calls late, after the caller-ID, only while it is.
    virtual bool screens() const { return true; }
    virtual void refused(const RefusedCall& call) = 0;
};

}  // namespace platform::telephony
