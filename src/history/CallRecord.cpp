/*
 * Maps call outcomes to their database names and back through one table, so both directions agree.
 * A new outcome needs a row here, or it is stored under an empty name.
 */
#include "history/CallRecord.h"

#include <array>
#include <utility>

namespace kestrin::history {

namespace {
const std::array<std::pair<Outcome, const char*>, 8> keys{{
    {Outcome::Message, "message"},
    {Outcome::NoMessage, "no-message"},
    {Outcome::Busy, "busy"},
    {Outcome::RefusedOff, "refused-off"},
    {Outcome::Blocked, "blocked"},
    {Outcome::RemotePlayed, "remote-played"},
    {Outcome::RemoteWrongCode, "remote-wrong-code"},
    {Outcome::RemoteLockedOut, "remote-locked-out"},
}};
}  // namespace

QString outcomeKey(Outcome outcome) {
    for (const auto& [o, key] : keys)
        if (o == outcome) return QString::fromLatin1(key);
    return {};
}

// On an unknown name `outcome` keeps its former value, so the result must be checked before it is
// used.
bool outcomeFromKey(const QString& key, Outcome& outcome) {
    for (const auto& [o, k] : keys)
        if (key == QLatin1String(k)) {
            outcome = o;
            return true;
        }
    return false;
}

}  // namespace kestrin::history
